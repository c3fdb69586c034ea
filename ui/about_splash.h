#pragma once
// The handlers of the About box and the splash window, and the system
// information tool the About box starts.
#include <string>
#include <string_view>

#include "platform/system_keys.h"
#include "windows/about.h"
#include "windows/splash.h"

namespace skytally {
struct Program;
}

namespace skytally::ui {

// Install the handlers on each window's events.
void AttachAbout(Program& p, frmAbout& f);
void AttachSplash(Program& p, frmSplash& f);

// Starts the system-information tool named in the system keys, or says that
// there is none.
void StartSysInfo(Program& p);

// One value of the system keys as text: a string without its terminating
// zero byte, a 32-bit number in decimal. False (and an empty text) when the
// value is missing; other types leave `value` as it was.
bool GetKeyValue(Program& p, platform::KeyRoot root, std::string_view key, std::string_view name,
                 std::string& value);

// Where the About box finds the tool: the program file itself.
void SetSystemInfoTool(Program& p, std::string_view programPath);

}  // namespace skytally::ui
