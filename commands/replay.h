#pragma once
// Replay of a recorded file: a link like the serial port. Each recorded line
// goes, one per step, through the same framer, dispatchers and readers that
// live data takes, so every window shows what it showed when recorded.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace skytally {
struct Program;
}

namespace skytally::commands {

// Options > "Replay a Datalog": asks for the file; a chosen one waits for
// File > Run ("Click FILE-RUN", replay mode 1). A running replay gives way.
void OpenReplayFile(Program& p);

// The replay engine, run by File > Run with replay mode 2. Shows the replay
// bar and waits for Play (or Stop, File > Stop, Exit); then opens the file
// named in the file box, restores the recording's settings from the file its
// first line names and plays the lines, one each ReplayStepDelay, pausing
// and ending as the bar says. Returns when the replay has ended: "EOF" (mode
// 0) at the end of the file, "Click FILE-RUN" (mode 1, the file still chosen)
// after the bar's Stop, "IDLE" (mode 0) after File > Stop. The replay file is
// closed on every way out.
void StartReplay(Program& p);

// While a replay is chosen or plays, the user's settings (entries, data
// type, bus and speed, and with them the port's speed, the polling and the
// menu checks) are the settings file's: every setting the user chooses
// meanwhile is written there as ever. When the replay ends, however it
// ends, or a choice is dropped unplayed, they are put back from there as
// the next start will apply them: a replay never leaves the recording's
// settings in force, and what the user chose stays.
void PutLiveSettingsBack(Program& p);

// The user chose the setting of this key (a click of its buttons, or a
// write of it to the settings file): a replay's recording no longer holds
// it, and the put-back leaves it as chosen. The settings file's writer calls
// it for every key it writes, so that no handler can change a setting a
// replay undoes.
struct IniKey;
void UserChoseSetting(Program& p, IniKey key);

// Whether the recording being replayed put this setting (data type, bus or
// speed) on show and the user has not chosen it since: it is the
// recording's, not the user's, and the options dialog's OK leaves it out of
// the settings file.
bool RecordingHoldsSetting(Program& p, IniKey key);

// File > Stop while a replay runs: it ends at its next step.
void StopReplay(Program& p);

// One recorded line through the receive path, as the engine hands it on: a
// line beginning "81FF" of more than 20 characters is shown and its five
// header words go to the push framer in wire order (whose reader then takes
// the data words from the rest of the line); a shorter "81FF" line is
// skipped; any other line is shown and goes to the NMEA dispatcher.
void FeedReplayLine(Program& p, std::string line);

// Where a replay takes the recording's settings from: the file its first
// line names, else the file beside it named as a recording's settings file
// is named now, or was before (see RecordSettingsPath). The first of them
// that is there decides (a symbolic link to nothing is not): it is read when
// it is a plain file of at most 1 MiB, text that holds at least one of a
// recording's settings in its [GPS] section, not the recording itself, not
// one of the program's own settings files and (beside it) no other
// recording's (SettingsFileOwner); otherwise, and when it cannot be reached
// (a loop of links, a folder that may not be searched), the replay runs on
// the defaults, and `refused` and `why` say which file and why.
struct RecordSettingsSource {
  std::optional<std::filesystem::path> file;  // nullopt: the defaults
  std::filesystem::path refused;
  std::string why;
};
RecordSettingsSource FindRecordSettings(Program& p, std::string_view named, const std::filesystem::path& recording);

// Puts the recording's settings back into the windows (every key of its
// [GPS] section, as a 32-character profile read); with no file, every value
// reads empty: empty entries, BINARY, USB and 9600 baud.
void RestoreRecordSettings(Program& p, const std::optional<std::filesystem::path>& ini);

// "REPLAY 0.5s": the step delay in seconds; noted when the replay runs on
// default settings.
std::string ReplayStatusText(const Program& p);

}  // namespace skytally::commands
