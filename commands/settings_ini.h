#pragma once
// The settings file, with the profile functions' rules (at most 31
// characters come back; a missing file, section or key reads ""). There is no
// copy in memory: the windows' controls are the live settings and the file is
// their mirror, written by whoever changes one.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"
#include "state/settings_file_state.h"

namespace skytally {
struct Program;
}

namespace skytally::commands {

struct IniKey {
  std::string_view section;
  std::string_view key;
};

// Every key of the settings file.
namespace ini {
inline constexpr IniKey InitUtcOffset{"GPS", "INIT_UTC_OF"};
inline constexpr IniKey InitUtcMinute{"GPS", "INIT_UTC_MI"};
inline constexpr IniKey InitUtcHour{"GPS", "INIT_UTC_HR"};
inline constexpr IniKey InitUtcDay{"GPS", "INIT_UTC_DY"};
inline constexpr IniKey InitUtcMonth{"GPS", "INIT_UTC_MO"};
inline constexpr IniKey InitUtcYear{"GPS", "INIT_UTC_YR"};
inline constexpr IniKey LatLon{"UNITS", "LATLON"};           // "1", "2" or "3"
inline constexpr IniKey InitLat{"GPS", "INIT_LAT"};
inline constexpr IniKey InitLon{"GPS", "INIT_LON"};
inline constexpr IniKey InitAlt{"GPS", "INIT_ALT"};
inline constexpr IniKey InitSpd{"GPS", "INIT_SPD"};
inline constexpr IniKey InitDir{"GPS", "INIT_DIR"};
inline constexpr IniKey ComPort{"COM", "PORT"};              // " 1" .. " 4"
inline constexpr IniKey BaudRate{"BAUD", "RATE"};            // "4800,n,8,1", "9600,n,8,1", "19200,n,8,1"
inline constexpr IniKey DataType{"DATA", "TYPE"};            // "NMEA" or "BINARY"
inline constexpr IniKey SerialMode{"SERIAL", "MODE"};        // "RS232" or "USB"
inline constexpr IniKey SatMaskAngle{"GPS", "SAT_MASK_ANG"};
inline constexpr IniKey ErrEhpe{"GPS", "ERR_EHPE"};
inline constexpr IniKey ErrEvpe{"GPS", "ERR_EVPE"};
inline constexpr IniKey TestAt{"LOCATION", "TEST_AT"};       // "DUNMORE" or "KLT"; the test window's
}  // namespace ini

// The order in which the main window reads its settings at load; each value
// is applied before the next is read (the test site is the test window's).
inline constexpr std::array<IniKey, 19> kMainWindowLoadOrder{
    ini::InitUtcOffset, ini::InitUtcMinute, ini::InitUtcHour, ini::InitUtcDay, ini::InitUtcMonth,
    ini::InitUtcYear,   ini::LatLon,        ini::InitLat,     ini::InitLon,    ini::InitAlt,
    ini::InitSpd,       ini::InitDir,       ini::ComPort,     ini::BaudRate,   ini::DataType,
    ini::SerialMode,    ini::SatMaskAngle,  ini::ErrEhpe,     ini::ErrEvpe};

std::string ReadIniValue(Program& p, std::string_view section, std::string_view key);
std::string ReadIniValue(Program& p, IniKey key);
// Several keys from one read of the file, in the order given, each as
// ReadIniValue gives it (a load reads a large file once, not once a key).
std::vector<std::string> ReadIniValues(Program& p, std::span<const IniKey> keys);
// The user's settings of these keys, as ReadIniValues gives them, but a
// value whose write failed this run as it was written: the program goes on
// with it for the run.
std::vector<std::string> UsersSettings(Program& p, std::span<const IniKey> keys);
// A write that fails tells the user once (a box naming the file and the
// reason); further failures stay quiet until a write succeeds again. The
// caller goes on either way: the control keeps the value for this run (and
// UsersSettings gives it). Every setting the user chooses is written here,
// a replay or not (see UserChoseSetting).
void WriteIniValue(Program& p, std::string_view section, std::string_view key, std::string_view value);
void WriteIniValue(Program& p, IniKey key, std::string_view value);

// The port settings text of speed 0, 1 or 2 ("4800,n,8,1", "9600,n,8,1",
// "19200,n,8,1"); the last for any other number.
const char* SpeedSettings(int speed);
// The speed (0, 1 or 2) of a settings file's [BAUD] RATE as the load reads
// it: 4800 or 9600 in the text, else 19200.
int SpeedOfRate(std::string_view rate);

// The speed in force is the serial port's: the Com menu checks its item and
// the polling follows it (100 ms on USB, 350 ms at 19200 baud, otherwise
// 700 ms). Called wherever the port's speed or the bus changes.
void ShowSpeedInForce(Program& p);

// The speed, data type and bus of the settings file's [BAUD] RATE, [DATA]
// TYPE and [SERIAL] MODE in force, as the main window's load puts them:
// the port's settings, the buttons, the Com and Set Rcvr checks, the
// polling, the Messages menu and the entries of the binary protocol. The
// bus's own click always runs, so that USB brings 4800 baud and its polling
// whatever was selected before.
void ApplyLinkSettings(Program& p, std::string_view rate, std::string_view type, std::string_view mode);

// The outcome of a save to a store, told as WriteIniValue tells it: the first
// failure in a box naming the file and the reason, then nothing until a save
// to that store works again.
void TellSettingsSave(Program& p, SettingsFileState& store, const platform::Status& st);

// Makes sure the settings file's folder exists, so that the first write on a
// new machine is kept. Start-up calls it once, before the main window loads.
platform::Status EnsureSettingsFolder(Program& p);

}  // namespace skytally::commands
