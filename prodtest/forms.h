#pragma once
// The handlers of the production test's windows: the Test window's set-up
// and load, its buttons, watchdog and menus, and the test options.
#include "windows/prodtest_options.h"
#include "windows/prodtest_window.h"

namespace skytally {
struct Program;
}

namespace skytally::prodtest {

// Install the handlers on each window's events.
void AttachTest(Program& p, Test& f);
void AttachTestOptions(Program& p, TestOptions& f);

}  // namespace skytally::prodtest
