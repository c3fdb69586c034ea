#include "commands/settings_ini.h"

#include "platform/profile.h"
#include "state/program.h"

namespace skytally::commands {

namespace {
// The profile read's buffer: its last place takes the terminating zero.
constexpr std::size_t kBufferLength = 32;
}  // namespace

std::string ReadIniValue(Program& p, std::string_view section, std::string_view key) {
  return platform::readProfileString(p.paths.settingsIni(), section, key, "", kBufferLength);
}

std::string ReadIniValue(Program& p, IniKey key) { return ReadIniValue(p, key.section, key.key); }

std::vector<std::string> ReadIniValues(Program& p, std::span<const IniKey> keys) {
  std::vector<platform::ProfileKey> wanted;
  wanted.reserve(keys.size());
  for (const IniKey& k : keys) wanted.push_back({k.section, k.key});
  return platform::readProfileStrings(p.paths.settingsIni(), wanted, "", kBufferLength);
}

void WriteIniValue(Program& p, std::string_view section, std::string_view key, std::string_view value) {
  TellSettingsSave(p, p.settingsFile, platform::writeProfileString(p.paths.settingsIni(), section, key, value));
}

void TellSettingsSave(Program& p, SettingsFileState& store, const platform::Status& st) {
  if (st) {
    store.failureShown = false;
    return;
  }
  if (store.failureShown) return;
  store.failureShown = true;
  p.prompts.messageBox("The settings were not saved.\r\r" + st.message, platform::MsgButtons::Ok,
                       platform::MsgIcon::Exclamation, "Skytally - Error");
}

void WriteIniValue(Program& p, IniKey key, std::string_view value) { WriteIniValue(p, key.section, key.key, value); }

platform::Status EnsureSettingsFolder(Program& p) { return p.paths.ensureConfigDir(); }

}  // namespace skytally::commands
