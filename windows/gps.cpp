/*
 * Sets up a form that holds its serial port by reference, so the port must outlive it.
 */
#include "windows/gps.h"

#include <string>

namespace skytally::ui {

GPS::GPS(forms::Registry& r, platform::SerialPort& comm1) : forms::Form(r, std::string(kName)), Comm1(comm1) {
  setCaption("GPS");
  LED.setBackColor(forms::color::kRed);
  LED.setLocked(true);
  lblLat.setCaption("Latitude:");
  lblLon.setCaption("Longitude:");
  lblAlt.setCaption("Altitude:");
}

// Runs from Port's initializer, before the constructor body, so mnuSettings must be declared ahead
// of Port.
forms::ControlArray<forms::MenuItem>& GPS::makePortMenu() {
  auto& ports = menuArray("Port");
  for (int i = kFirstPort; i <= kLastPort; ++i) menuItem(ports, mnuSettings, i, "Com&" + std::to_string(i));
  ports[1].setChecked(true);
  return ports;
}

}  // namespace skytally::ui
