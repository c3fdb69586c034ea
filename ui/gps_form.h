#pragma once
// The hidden window that owns the receiver's serial port and the Running flag.
// Never shown; loaded by the first reference to it and kept to the end.
#include <string_view>

#include "platform/forms/form.h"
#include "platform/serial_port.h"

namespace skytally {
struct Program;
}

namespace skytally::ui {

class GPS : public forms::Form {
 public:
  static constexpr std::string_view kName = "GPS";
  GPS(forms::Registry& r, Program& p);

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

  // Selects port `index` and leaves it open (as far as it opens).
  void Port_Click(int index);
  // Sets port 1 to 4 and opens it. When that fails, the previous port is set
  // and opened again, and a beep and a box say the port is not available.
  // Returns whether the port asked for is open.
  bool SelectPort(int port);
  // "9600,N,8,1", and the port opened or closed to match the Running flag.
  void ApplyPortState();
  // The lamp's and the menu item's toggle of the Running flag.
  void ToggleRunFlag();

 private:
  forms::ControlArray<forms::MenuItem>& makePortMenu();
  void Form_Load();
  void Form_Unload();
  // The check mark on the open port's item only.
  void checkPortItem(int port);

  Program& p_;
};

}  // namespace skytally::ui
