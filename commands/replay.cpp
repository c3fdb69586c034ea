#include "commands/replay.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "commands/file_dialog.h"
#include "commands/record.h"
#include "commands/run_choice.h"
#include "commands/settings_ini.h"
#include "link/binary_framers.h"
#include "link/nmea_dispatch.h"
#include "platform/data_file.h"
#include "platform/file_slots.h"
#include "platform/numtext.h"
#include "platform/profile.h"
#include "platform/scoped_flag.h"
#include "state/program.h"
#include "windows/gps.h"
#include "windows/navigation_fm.h"
#include "windows/options.h"

namespace skytally::commands {

namespace {

constexpr std::string_view kPaused = "PAUSED...";
constexpr std::string_view kErrorTitle = "Skytally - Error";
// A recorded binary line shorter than this is a header without its data.
constexpr std::size_t kHeaderChars = 20;
// The profile read of each setting: a 32-character buffer.
constexpr std::size_t kSettingBuffer = 32;
// A recording's settings file holds 17 short keys.
constexpr std::uintmax_t kMaxSettingsFileBytes = 1024 * 1024;

// Text as a settings file holds it: no NUL and no control character but
// the line ends, tabs, page breaks and an old editor's end-of-file mark.
bool isText(std::string_view bytes) {
  return std::none_of(bytes.begin(), bytes.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 && b != '\t' && b != '\n' && b != '\v' && b != '\f' && b != '\r' && b != 0x1A;
  });
}

// Whether the file's [GPS] section holds any key of a recording's settings.
bool holdsRecordSettings(const std::filesystem::path& file) {
  std::vector<platform::ProfileKey> keys;
  for (const RecordSetting& s : RecordSettings()) keys.push_back({"GPS", s.key});
  const auto values = platform::lookupProfileValues(file, keys);
  return std::any_of(values.begin(), values.end(), [](const auto& v) { return v.has_value(); });
}

bool startsBinaryLine(std::string_view line) { return line.starts_with("81FF"); }

// A first line that is a recorded message rather than a settings path (a
// file written by hand or cut off at its start).
bool isDataLine(std::string_view line) { return line.starts_with('$') || startsBinaryLine(line); }

// A "@@" message as the timing receiver's framer records it, a line of hex
// pairs: its two ID letters ("4561" for Ea), then "@@" ("4040") and the
// letters again, then its body. A binary line is none, whatever its message
// ID ("81FF4040..." is message 0x4040).
bool isKeldorLine(std::string_view line) {
  const auto hexDigits = [](std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
  };
  return !startsBinaryLine(line) && line.size() >= 8 && hexDigits(line.substr(0, 8)) && line.substr(4, 4) == "4040";
}
constexpr std::string_view kKeldorNotReplayed =
    "This recording holds \"@@\" messages of a timing receiver, which are not replayed.";

// The bar's Stop, File > Stop, another file chosen, or the program ending.
bool endRequested(const Program& p) {
  return p.rec.ReplayStop == 1 || p.rec.replayEnd() != ReplayEnd::None || p.loop.ended();
}

// The wait before a line: ms on the millisecond clock with events running,
// cut short when the replay is to end (a long step never holds up a Stop).
void waitStep(Program& p, std::int32_t ms) {
  p.loop.doEvents();
  if (ms <= 0) return;
  const std::uint32_t start = p.loop.nowMs();
  const auto wanted = static_cast<std::uint32_t>(ms);
  p.loop.runUntil(
      [&] { return static_cast<std::uint32_t>(p.loop.nowMs() - start) >= wanted || endRequested(p); }, wanted);
}

// While the bar's Pause holds: "PAUSED..." (written again after a speed
// button showed the replay text) and events running.
void holdWhilePaused(Program& p) {
  while (p.rec.ReplayPause == 1 && !endRequested(p)) {
    p.nav().LogFileNameStatus.setCaption(std::string(kPaused));
    const bool changed = p.loop.runUntil([&p] {
      return p.rec.ReplayPause != 1 || endRequested(p) || p.nav().LogFileNameStatus.caption() != kPaused;
    });
    // Only a test's loop gives up waiting; the pause then ends with it.
    if (!changed) return;
  }
}

using Buttons = forms::ControlArray<forms::OptionButton>;

// The three settings a recording keeps as buttons (the others are entries).
bool isButtons(const RecordSetting& s) { return s.key == "NMEA_BINARY" || s.key == "RS232_USB" || s.key == "BAUD"; }

int selected(const Buttons& buttons) {
  for (const auto& [index, button] : buttons) {
    if (button->value()) return index;
  }
  return -1;
}

bool sameKey(IniKey a, IniKey b) { return a.section == b.section && a.key == b.key; }

// The recording's hold on the setting of this key; null for a key that no
// buttons show.
bool* recordingsHold(Program& p, IniKey key) {
  RecordingHolds& h = p.rec.recordingHolds;
  if (sameKey(key, ini::DataType)) return &h.dataType;
  if (sameKey(key, ini::SerialMode)) return &h.bus;
  if (sameKey(key, ini::BaudRate)) return &h.speed;
  return nullptr;
}

enum class Played { ToTheEnd, Stopped };

// One play of the chosen file: opened afresh (so every replay starts at line
// 1), the recording's settings restored (the user's stay in the settings
// file), then its lines one per step.
Played play(Program& p) {
  const std::string path = p.rec.replayFile();
  if (platform::Status st = p.files.openRead(kReplayFile, path); !st) {
    // The file stays chosen (the end of a stopped replay): it may be back (a
    // medium put in again) for the next Run.
    p.prompts.messageBox("Could not open " + path + ": " + st.message, platform::MsgButtons::Ok,
                         platform::MsgIcon::Exclamation, kErrorTitle);
    return Played::Stopped;
  }
  // A message or a satellite group cut short before is not the recording's
  // (the decoders' tables went with the display reset of the replay start).
  link::ReceiveState& rx = p.rx;
  rx.RxState = 1;
  rx.SyncWindow.clear();
  rx.NmeaGSV1Line.clear();
  rx.NmeaGSV2Line.clear();
  rx.NmeaGSV3Line.clear();

  std::optional<std::string> firstData;
  std::string settingsName;
  if (auto line = p.files.readLine(kReplayFile); line && !line->tail) {
    p.rec.ReplayBuffer = line->text;
    if (isDataLine(line->text)) {
      firstData = std::move(line->text);
    } else {
      settingsName = std::move(line->text);
    }
  }
  const RecordSettingsSource settings = FindRecordSettings(p, settingsName, path);
  RestoreRecordSettings(p, settings.file);
  // The recording's speed is in force as its bus and data type are: the
  // port takes it, and the Com menu shows it.
  (void)p.gps().Comm1.setSettings(SpeedSettings(selected(p.options().BaudRate)));
  ShowSpeedInForce(p);
  // Until the user chooses them, these are the recording's.
  p.rec.recordingHolds = {true, true, true};
  if (!settings.why.empty()) {
    p.prompts.messageBox("The recording's settings file " + settings.refused.string() + " cannot be used: " +
                             settings.why + ".\r\rThe replay runs on default settings.",
                         platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, kErrorTitle);
  }

  bool toldKeldor = false;
  for (;;) {
    p.loop.doEvents();
    if (endRequested(p)) return Played::Stopped;
    std::string text;
    if (firstData) {
      text = std::move(*firstData);
      firstData.reset();
    } else {
      auto line = p.files.readLine(kReplayFile);
      if (!line) return Played::ToTheEnd;
      // The rest of a line cut at the reader's limit: nothing to hand on.
      if (line->tail) continue;
      text = std::move(line->text);
    }
    if (isKeldorLine(text)) {
      // Passed over, and said once: the replay goes on with what it can read.
      if (!toldKeldor) {
        toldKeldor = true;
        p.prompts.messageBox(kKeldorNotReplayed, platform::MsgButtons::Ok, platform::MsgIcon::Information);
      }
      continue;
    }
    p.rec.ReplayBuffer = text;
    waitStep(p, p.rec.ReplayStepDelay);
    if (endRequested(p)) return Played::Stopped;
    FeedReplayLine(p, std::move(text));
    holdWhilePaused(p);
    // A choice made while the line was read owns the status now.
    if (endRequested(p)) return Played::Stopped;
    p.nav().LogFileNameStatus.setCaption(ReplayStatusText(p));
  }
}

}  // namespace

void OpenReplayFile(Program& p) {
  platform::FileDialogRequest request;
  request.title = "Replay a GPS DataFile";
  request.filter = "GPS Files (*.gps)|*.gps";
  const std::optional<std::string> chosen = ChooseFile(p, request, FileKind::Recording);
  // A cancel leaves everything as it was, the choice before included.
  if (!chosen || chosen->empty()) return;
  // A recording ends (with the settings it ran with, before the menu
  // empties the entries for the replay), a replay that plays gives way.
  ReplayChosen(p, *chosen);
}

void PutLiveSettingsBack(Program& p) {
  p.rec.recordingHolds = {};
  // The settings file keeps the entries in its [GPS] section, under the
  // keys a recording's settings have.
  std::vector<IniKey> keys;
  for (const RecordSetting& s : RecordSettings()) {
    if (!isButtons(s)) keys.push_back({ini::InitLat.section, s.key});
  }
  const std::size_t link = keys.size();
  keys.insert(keys.end(), {ini::BaudRate, ini::DataType, ini::SerialMode});
  const std::vector<std::string> stored = UsersSettings(p, keys);
  std::size_t i = 0;
  for (const RecordSetting& s : RecordSettings()) {
    if (!isButtons(s)) s.restore(p, stored[i++]);
  }
  ApplyLinkSettings(p, stored[link], stored[link + 1], stored[link + 2]);
  // A recording chosen meanwhile names the settings in force from here on.
  SaveRecordSettings(p);
}

void UserChoseSetting(Program& p, IniKey key) {
  if (bool* held = recordingsHold(p, key)) *held = false;
}

bool RecordingHoldsSetting(Program& p, IniKey key) {
  const bool* held = recordingsHold(p, key);
  return held != nullptr && *held;
}

void StartReplay(Program& p) {
  RecordReplayState& rec = p.rec;
  if (!rec.replaying()) return;
  rec.ReplayPlay = rec.ReplayPause = rec.ReplayStop = 0;
  p.nav().NavReplayControl.setVisible(true);

  // Nothing is read before Play. The bar's Stop, File > Stop and Exit end
  // the wait too.
  p.loop.runUntil([&] { return rec.ReplayPlay != 0 || endRequested(p); });
  Played played = Played::Stopped;
  if (rec.ReplayPlay != 0 && !endRequested(p)) {
    rec.ReplayPlay = 0;
    played = play(p);
  }
  // However it ended, the user's settings are in force again.
  PutLiveSettingsBack(p);
  rec.ReplayPlay = rec.ReplayPause = rec.ReplayStop = 0;
  (void)p.files.close(kReplayFile);
  ReplayEnded(p, played == Played::ToTheEnd);
  p.loop.doEvents();
}

void StopReplay(Program& p) { RequestReplayEnd(p, ReplayEnd::RunItem); }

void FeedReplayLine(Program& p, std::string line) {
  std::string& rest = p.rec.ReplayBuffer;
  rest = std::move(line);
  if (startsBinaryLine(rest)) {
    if (rest.size() <= kHeaderChars) return;
    p.nav().NavRxData.setText(rest);
    // Each recorded line is one whole message: the framer starts it hunting.
    p.rx.RxState = 1;
    p.rx.SyncWindow.clear();
    for (int k = 1; k <= 5; ++k) {
      const std::string word = rest.substr(0, 4);
      rest.erase(0, word.size());
      // Wire order: "81FF" goes as FF, then 81. The last byte dispatches, and
      // the reader takes the data words from what is left of the line.
      link::ProcessBinaryByte(p, std::string_view(word).substr(2, 2));
      link::ProcessBinaryByte(p, std::string_view(word).substr(0, 2));
    }
    return;
  }
  p.nav().NavRxData.setText(rest);
  const std::string sentence = rest;
  link::DispatchNmeaSentence(p, sentence);
}

RecordSettingsSource FindRecordSettings(Program& p, std::string_view named, const std::filesystem::path& recording) {
  namespace fs = std::filesystem;
  // Why a settings file that is there cannot be read as one: a name that
  // points at a pipe, a device, a folder or a huge file must not hold up the
  // replay, the program's own settings are no recording's, and a file that
  // holds none of a recording's settings gives it none.
  const auto unusable = [&p, &recording](const fs::path& f, const fs::file_status& st) -> std::optional<std::string> {
    if (fs::is_directory(st)) return "it is a folder";
    if (!fs::is_regular_file(st)) return "not a plain file";
    if (IsProgramSettingsFile(p, f)) return "it is one of the program's own settings files";
    if (platform::sameFile(f, recording)) return "it is the recording itself";
    std::error_code ec;
    if (const auto size = fs::file_size(f, ec); !ec && size > kMaxSettingsFileBytes) return "it is larger than 1 MiB";
    if (::access(f.c_str(), R_OK) != 0) return std::strerror(errno);
    // What it holds, however large it says it is (a file of /proc says 0).
    const std::optional<std::string> text = platform::readHead(f, kMaxSettingsFileBytes + 1);
    if (!text) return "it cannot be read";
    if (text->size() > kMaxSettingsFileBytes) return "it is larger than 1 MiB";
    if (!isText(*text)) return "it is not text";
    if (!holdsRecordSettings(f)) return "it holds no settings";
    return std::nullopt;
  };
  // The file the first line names, else (moved, or made on another machine)
  // the one that travelled with it, by the name it has now or had before. The
  // first of them that is there decides.
  std::vector<std::pair<fs::path, bool>> tried;  // the file, and whether the recording names it
  if (!named.empty() && named.find('\0') == std::string_view::npos) tried.emplace_back(fs::path(named), true);
  const std::string name = recording.string();
  for (const std::string& beside : {RecordSettingsPath(name), EarlierRecordSettingsPath(name)}) {
    if (tried.empty() || tried.back().first != beside) tried.emplace_back(beside, false);
  }
  for (const auto& [file, isNamed] : tried) {
    // A name that is not there, or a symbolic link to nothing, is passed
    // over; one that cannot be reached (a loop of links, a folder this user
    // may not search) is there but unusable.
    std::error_code ec;
    const fs::file_status own = fs::symlink_status(file, ec);
    if (own.type() == fs::file_type::not_found) continue;
    if (ec) return {std::nullopt, file, ec.message()};
    const fs::file_status st = fs::status(file, ec);
    if (st.type() == fs::file_type::not_found) continue;
    if (ec) return {std::nullopt, file, ec.message()};
    std::optional<std::string> why = unusable(file, st);
    // A file beside it that another recording reads is that one's.
    if (!why && !isNamed) {
      if (const auto owner = SettingsFileOwner(file, recording)) why = "it is the settings file of " + *owner;
    }
    if (why) return {std::nullopt, file, std::move(*why)};
    return {file, {}, {}};
  }
  return {};
}

void RestoreRecordSettings(Program& p, const std::optional<std::filesystem::path>& ini) {
  for (const RecordSetting& s : RecordSettings()) {
    const std::string value = ini ? platform::readProfileString(*ini, "GPS", s.key, "", kSettingBuffer) : std::string();
    s.restore(p, value);
  }
  NoteReplayOnDefaults(p, !ini.has_value());
}

std::string ReplayStatusText(const Program& p) {
  std::string text = "REPLAY " + numtext::format(p.rec.ReplayStepDelay / 1000.0, "0.0") + "s";
  if (p.rec.replayOnDefaults()) text += " - DEFAULT SETTINGS";
  return text;
}

}  // namespace skytally::commands
