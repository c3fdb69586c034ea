#pragma once
// The hidden window that owns the receiver's serial port and the Running flag.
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

  forms::MenuItem& mnuSettings = menu(nullptr, "mnuSettings", "&Settings");
  forms::ControlArray<forms::MenuItem>& Port = menuArray("Port");
  // Its check mark is the program's Running flag.
  forms::MenuItem& RunFlag = menu(&mnuSettings, "RunFlag", "&Running");
  // Status lamp: red stopped, green running.
  forms::TextBox& LED = make<forms::TextBox>("LED");

 private:
  [[maybe_unused]] Program& p_;
};

}  // namespace skytally::ui
