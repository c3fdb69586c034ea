#pragma once
// The main window's Set Rcvr menu: switches the receiver between NMEA and the
// native binary protocol and brings the program along, or sets the
// receiver's serial speed.

namespace skytally {
struct Program;
}

namespace skytally::ui {

// 0 to NMEA, 1 to binary, 2 to 4 the receiver's speed 4800, 9600, 19200
// (refused in NMEA; the program's own port keeps its speed). Refused with a
// box while stopped. On USB it ends inside the control's polling when the
// control is open.
void MnuSetRcvr_Click(Program& p, int index);

}  // namespace skytally::ui
