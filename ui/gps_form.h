#pragma once
// The port window's handlers: the serial port chosen, opened and closed with
// the Running flag, and the flag kept in the per-user settings.
#include "windows/gps.h"

namespace skytally {
struct Program;
}

namespace skytally::ui {

// Installs the handlers on the window's events.
void AttachGPS(Program& p, GPS& f);

// Selects port `index` and leaves it open (as far as it opens).
void Port_Click(Program& p, int index);
// Sets port 1 to 4 and opens it. When that fails, the previous port is set
// and opened again, and a beep and a box say the port is not available.
// Returns whether the port asked for is open.
bool SelectPort(Program& p, int port);
// "9600,N,8,1", and the port opened or closed to match the Running flag.
void ApplyPortState(Program& p);
// The lamp's and the menu item's toggle of the Running flag.
void ToggleRunFlag(Program& p);

}  // namespace skytally::ui
