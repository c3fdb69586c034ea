#pragma once
// The settings file: one key at a time, with the profile functions' rules
// (at most 31 characters come back; a missing file, section or key reads "").
#include <string>
#include <string_view>

namespace skytally {
struct Program;
}

namespace skytally::commands {

std::string ReadIniValue(Program& p, std::string_view section, std::string_view key);
// The result is ignored; a failed write is silent, as the program expects.
void WriteIniValue(Program& p, std::string_view section, std::string_view key, std::string_view value);

}  // namespace skytally::commands
