/*
 * Reads and writes the user's settings file and puts link settings into force on the port, the
 * option buttons, the menus and the poll timer. A write that fails is kept in memory, where
 * UsersSettings prefers it to the file's text, so a choice holds for the rest of the run even when
 * it cannot be saved. ApplyLinkSettings takes three stored texts, sets the port first, then the
 * controls, and finishes with ShowSpeedInForce, which reads back the port and the bus button.
 */
#include "commands/settings_ini.h"

#include "commands/replay.h"
#include "platform/profile.h"
#include "platform/serial_port.h"
#include "state/program.h"
#include "windows/gps.h"
#include "windows/navigation_fm.h"
#include "windows/options.h"

namespace skytally::commands {

namespace {
// The profile read's buffer: its last place takes the terminating zero.
constexpr std::size_t kBufferLength = 32;
// Indexed by speed number, the same order as the baud buttons and the speed menu items;
// SpeedOfRate returns these indices.
constexpr const char* kSpeeds[] = {"4800,n,8,1", "9600,n,8,1", "19200,n,8,1"};

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The value of a write that failed this run, if any.
const std::string* unsaved(Program& p, std::string_view section, std::string_view key) {
  const auto& values = p.settingsFile.unsaved;
  const auto at = values.find({std::string(section), std::string(key)});
  return at == values.end() ? nullptr : &at->second;
}

}  // namespace

// A missing key reads as an empty string, and this read does not look at values whose write
// failed; UsersSettings does.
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

std::vector<std::string> UsersSettings(Program& p, std::span<const IniKey> keys) {
  std::vector<std::string> values = ReadIniValues(p, keys);
  // Values match keys by position, and the second bound guards against a shorter result. An
  // unsaved value replaces what was read, even when that is not empty.
  for (std::size_t i = 0; i < keys.size() && i < values.size(); ++i) {
    if (const std::string* v = unsaved(p, keys[i].section, keys[i].key)) values[i] = *v;
  }
  return values;
}

void WriteIniValue(Program& p, std::string_view section, std::string_view key, std::string_view value) {
  const platform::Status st = platform::writeProfileString(p.paths.settingsIni(), section, key, value);
  auto& values = p.settingsFile.unsaved;
  if (st) {
    // A successful write removes the remembered value; otherwise an older failed one would keep
    // hiding what the file now holds.
    values.erase({std::string(section), std::string(key)});
  } else {
    values[{std::string(section), std::string(key)}] = std::string(value);
  }
  // Called whether or not the write succeeded, because the user made the choice either way.
  UserChoseSetting(p, IniKey{section, key});
  TellSettingsSave(p, p.settingsFile, st);
}

void TellSettingsSave(Program& p, SettingsFileState& store, const platform::Status& st) {
  if (st) {
    // One box per run of failures: with fail, fail, success, fail, only the first and the last are
    // shown.
    store.failureShown = false;
    return;
  }
  if (store.failureShown) return;
  // Set before the box opens, so a further failure while it is up does not open another.
  store.failureShown = true;
  p.prompts.messageBox("The settings were not saved.\r\r" + st.message, platform::MsgButtons::Ok,
                       platform::MsgIcon::Exclamation, "Skytally - Error");
}

void WriteIniValue(Program& p, IniKey key, std::string_view value) { WriteIniValue(p, key.section, key.key, value); }

platform::Status EnsureSettingsFolder(Program& p) { return p.paths.ensureConfigDir(); }

const char* SpeedSettings(int speed) {
  const int last = static_cast<int>(std::size(kSpeeds)) - 1;
  // Anything outside 0 and 1 gives the last entry: 2, 7 and -1 all yield "19200,n,8,1".
  return kSpeeds[speed >= 0 && speed < last ? speed : last];
}

// Looks for the digits anywhere in the text; an empty or unknown rate counts as speed 2.
int SpeedOfRate(std::string_view rate) { return contains(rate, "4800") ? 0 : contains(rate, "9600") ? 1 : 2; }

void ShowSpeedInForce(Program& p) {
  const int baud = platform::baudOfSettings(p.gps().Comm1.settings());
  ui::NavigationFm& nav = p.nav();
  for (int i = 0; i < 3; ++i) {
    // Compares baud numbers, not texts. A port at none of the three speeds leaves all three items
    // unchecked.
    nav.MnuComSpeed[4 + i].setChecked(platform::baudOfSettings(SpeedSettings(i)) == baud);
  }
  const bool usb = p.options().IO_Mode[1].value();
  // On USB the baud rate has no effect on polling; otherwise 19200 polls fast and every other rate
  // slowly.
  nav.Timer1.setInterval(usb           ? ui::NavigationFm::kUsbPollMs
                         : baud == 19200 ? ui::NavigationFm::kFastPollMs
                                         : ui::NavigationFm::kSlowPollMs);
}

void ApplyLinkSettings(Program& p, std::string_view rate, std::string_view type, std::string_view mode) {
  (void)p.gps().Comm1.setSettings(std::string(rate));
  // For "38400,n,8,1" this gives 2, so a port that accepted 38400 is set to "19200,n,8,1" below,
  // matching the button and menu item.
  const int speed = SpeedOfRate(rate);
  // One speed for the port, the menus and the poll interval: a stored text
  // the port refuses (or of another speed) gives way to the menus' speed.
  if (platform::baudOfSettings(p.gps().Comm1.settings()) != platform::baudOfSettings(SpeedSettings(speed))) {
    (void)p.gps().Comm1.setSettings(SpeedSettings(speed));
  }
  p.options().BaudRate[speed].setValue(true);
  for (int i = 0; i < 3; ++i) p.nav().MnuSetRcvr[2 + i].setChecked(i == speed);

  // Only "NMEA" in the text selects NMEA; an empty type therefore means binary, just as an empty
  // mode selects USB below.
  const bool nmea = contains(type, "NMEA");
  p.options().GPSDataType[nmea ? 0 : 1].setValue(true);
  if (p.hooks.ShowNativeEntries) p.hooks.ShowNativeEntries();
  {
    ui::NavigationFm& nav = p.nav();
    nav.MnuSetRcvr[0].setChecked(nmea);
    nav.MnuSetRcvr[1].setChecked(!nmea);
    // Binary commands only for a run that goes on.
    nav.mnuMessage.setEnabled(!nmea && nav.Timer1.enabled());
  }

  // The bus is read from these buttons wherever it is needed.
  auto& bus = p.options().IO_Mode;
  // All bus buttons are cleared first, so exactly one is on afterwards.
  for (const auto& [index, button] : bus) button->setValue(false);
  bus[contains(mode, "RS232") ? 0 : 1].setValue(true);
  // Has to come last: it picks the poll interval from the bus button and port speed set above.
  ShowSpeedInForce(p);
}

}  // namespace skytally::commands
