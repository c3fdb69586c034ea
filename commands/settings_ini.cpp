#include "commands/settings_ini.h"

#include "app/program.h"
#include "platform/profile.h"

namespace skytally::commands {

namespace {
constexpr std::size_t kBufferLength = 32;
}

std::string ReadIniValue(Program& p, std::string_view section, std::string_view key) {
  return platform::readProfileString(p.paths.settingsIni(), section, key, "", kBufferLength);
}

void WriteIniValue(Program& p, std::string_view section, std::string_view key, std::string_view value) {
  (void)platform::writeProfileString(p.paths.settingsIni(), section, key, value);
}

}  // namespace skytally::commands
