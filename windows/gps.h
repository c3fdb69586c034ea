#pragma once
// The hidden window that owns the receiver's serial port and the Running flag.
// Never shown; loaded by the first reference to it and kept to the end.
#include <string_view>

#include "platform/forms/form.h"
#include "platform/serial_port.h"

namespace skytally::ui {

class GPS : public forms::Form {
 public:
  static constexpr std::string_view kName = "GPS";
  // The window hosts the receiver's serial control.
  GPS(forms::Registry& r, platform::SerialPort& comm1);

  // The receiver's serial control.
  platform::SerialPort& Comm1;

  // Menu bar: "E&xit"; "&Settings" with the ports, a separator and
  // "&Running"; "&About".
  forms::MenuItem& ExitGP = menu(nullptr, "ExitGP", "E&xit");
  forms::MenuItem& mnuSettings = menu(nullptr, "mnuSettings", "&Settings");
  // Ports 1 to 4 (the indexes are the port numbers).
  forms::ControlArray<forms::MenuItem>& Port = makePortMenu();
  forms::MenuItem& mnuSettingsSep = menu(&mnuSettings, "mnuSettingsSep", "-");
  // Its check mark is the program's Running flag.
  forms::MenuItem& RunFlag = menu(&mnuSettings, "RunFlag", "&Running");
  forms::MenuItem& About = menu(nullptr, "About", "&About");

  // Status lamp: red stopped, green running.
  forms::TextBox& LED = make<forms::TextBox>("LED");
  // Position labels of the design; nothing writes them.
  forms::Label& lblLat = make<forms::Label>("lblLat");
  forms::Label& lblLon = make<forms::Label>("lblLon");
  forms::Label& lblAlt = make<forms::Label>("lblAlt");

  // The port menu's first and last port.
  static constexpr int kFirstPort = 1;
  static constexpr int kLastPort = 4;

 private:
  forms::ControlArray<forms::MenuItem>& makePortMenu();
};

}  // namespace skytally::ui
