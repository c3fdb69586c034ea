#pragma once
// The main window's handlers: its start-up, its settings load, the data lamp
// and the menus, entries and timer it hands on to their handlers.
#include "windows/navigation_fm.h"

namespace skytally {
struct Program;
}

namespace skytally::ui {

// Installs the handlers on the window's events (and the USB control's data
// event, the control being hosted on this window).
void AttachNavigationFm(Program& p, NavigationFm& f);

}  // namespace skytally::ui
