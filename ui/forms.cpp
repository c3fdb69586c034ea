/*
 * Constructors that give each window its registry name, a program reference, its title and first
 * captions. Event handlers are installed separately, for the port window by AttachGPS.
 */
#include "app/program.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/views.h"

namespace skytally::ui {

GPS::GPS(forms::Registry& r, Program& p) : forms::Form(r, std::string(kName)), Comm1(p.comm1Port), p_(p) {}

NavigationFm::NavigationFm(forms::Registry& r, Program& p) : forms::Form(r, std::string(kName)), p_(p) {
  setCaption("Skytally - Navigation");
  // Kept off until other code enables it, so no tick arrives while the window is being built.
  Timer1.setEnabled(false);
  Timer1.setInterval(700);
}

frmOptions::frmOptions(forms::Registry& r, Program& p) : forms::Form(r, std::string(kName)), p_(p) {
  setCaption("Skytally - Options");
  // The array index is the choice: 0 is NMEA, 1 is BINARY.
  GPSDataType[0].setCaption("NMEA");
  GPSDataType[1].setCaption("BINARY");
  IO_Mode[0].setCaption("RS232");
  IO_Mode[1].setCaption("USB");
}

SatelliteFm::SatelliteFm(forms::Registry& r, Program& p) : forms::Form(r, std::string(kName)), p_(p) {
  setCaption("Skytally - Satellite List");
}

ChannelFm::ChannelFm(forms::Registry& r, Program& p) : forms::Form(r, std::string(kName)), p_(p) {
  setCaption("Skytally - Channel Status");
  // Replaced when the receiver changes to the Keldor protocol; ShowNativeProtocolMenus sets a
  // heading again on the way back.
  Channel_List_Lbl.setCaption("DGPS   In-Track     Ephemeris-Avail     Used-in-Nav      C/No");
}

ErrorFm::ErrorFm(forms::Registry& r, Program& p) : forms::Form(r, std::string(kName)), p_(p) {
  setCaption("Skytally - Error Terms");
}

}  // namespace skytally::ui
