#pragma once
// The main window's data entry: the initial position and velocity ("Set
// Pos+Vel") and the initial UTC date and time ("Set UTC") with its up-downs.

namespace skytally {
struct Program;
}

namespace skytally::ui {

class NavigationFm;

// Sends the entered position and velocity: message 1200 in binary mode, the
// $PKZVINIT sentence in NMEA mode; refuses an angle not typed as degrees,
// minutes and seconds with a box, and a value that is not one number or out
// of range with its box and the focus on the field; keeps the five texts.
void NavInitPosCmd_Click(Program& p);

// Sends the UTC labels' date and time: message 1200 in binary mode, the
// $PKZVINIT sentence in NMEA mode; refuses a date or time that does not
// exist; keeps the six labels (the offset is kept, never sent).
void NavUTCCmd_Click(Program& p);

// Each UTC up-down's arrows write its value into its label (" 2001", "-3").
void WireUtcUpDowns(NavigationFm& nav);

}  // namespace skytally::ui
