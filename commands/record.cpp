#include "commands/record.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

#include "commands/file_dialog.h"
#include "commands/pps_log.h"
#include "commands/run_choice.h"
#include "platform/data_file.h"
#include "platform/file_slots.h"
#include "platform/numtext.h"
#include "platform/profile.h"
#include "state/program.h"
#include "windows/error_fm.h"
#include "windows/navigation_fm.h"
#include "windows/options.h"
#include "windows/satellite_fm.h"

namespace skytally::commands {

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kErrorTitle = "Skytally - Error";
constexpr std::string_view kSection = "GPS";

// --- the settings a recording keeps ---

// A UTC entry label takes the value, and its up-down control the number it shows.
void restoreUtc(forms::Label& label, forms::UpDown& updown, const std::string& value) {
  label.setCaption(value);
  constexpr double kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  const double n = static_cast<double>(numtext::roundHalfEven(numtext::leadingNumber(value)));
  updown.setValue(static_cast<int>(n < kMin ? kMin : n > kMax ? kMax : n));
}

// An option pair is kept as "0" (its first button) or "1"; any other value
// than "0" selects the second.
std::string choiceOf(forms::ControlArray<forms::OptionButton>& buttons) { return buttons[0].value() ? "0" : "1"; }
void choose(forms::ControlArray<forms::OptionButton>& buttons, const std::string& value) {
  buttons[value == "0" ? 0 : 1].setValue(true);
}

using P = Program&;
using V = const std::string&;
const std::array<RecordSetting, 17> kSettings{{
    {"INIT_UTC_OF", [](P p) { return p.nav().NavUTCOffset.caption(); },
     [](P p, V v) { restoreUtc(p.nav().NavUTCOffset, p.nav().NavUTCOffsetUpDown, v); }},
    {"INIT_UTC_MI", [](P p) { return p.nav().NavUTCMin.caption(); },
     [](P p, V v) { restoreUtc(p.nav().NavUTCMin, p.nav().NavUTCMinUpDown, v); }},
    {"INIT_UTC_HR", [](P p) { return p.nav().NavUTCHr.caption(); },
     [](P p, V v) { restoreUtc(p.nav().NavUTCHr, p.nav().NavUTCHrUpDown, v); }},
    {"INIT_UTC_DY", [](P p) { return p.nav().NavUTCDay.caption(); },
     [](P p, V v) { restoreUtc(p.nav().NavUTCDay, p.nav().NavUTCDayUpDown, v); }},
    {"INIT_UTC_MO", [](P p) { return p.nav().NavUTCMonth.caption(); },
     [](P p, V v) { restoreUtc(p.nav().NavUTCMonth, p.nav().NavUTCMonthUpDown, v); }},
    {"INIT_UTC_YR", [](P p) { return p.nav().NavUTCYear.caption(); },
     [](P p, V v) { restoreUtc(p.nav().NavUTCYear, p.nav().NavUTCYearUpDown, v); }},
    {"INIT_LAT", [](P p) { return p.nav().NavInitPosLAT.text(); }, [](P p, V v) { p.nav().NavInitPosLAT.setText(v); }},
    {"INIT_LON", [](P p) { return p.nav().NavInitPosLON.text(); }, [](P p, V v) { p.nav().NavInitPosLON.setText(v); }},
    {"INIT_ALT", [](P p) { return p.nav().NavInitPosALT.text(); }, [](P p, V v) { p.nav().NavInitPosALT.setText(v); }},
    {"INIT_SPD", [](P p) { return p.nav().NavInitVelSpd.text(); }, [](P p, V v) { p.nav().NavInitVelSpd.setText(v); }},
    {"INIT_DIR", [](P p) { return p.nav().NavInitVelDir.text(); }, [](P p, V v) { p.nav().NavInitVelDir.setText(v); }},
    {"SAT_MASK_ANG", [](P p) { return p.satellites().SatMaskAngEntry.text(); },
     [](P p, V v) { p.satellites().SatMaskAngEntry.setText(v); }},
    {"ERR_EHPE", [](P p) { return p.errors().ErrEHPE_Entry.text(); }, [](P p, V v) { p.errors().ErrEHPE_Entry.setText(v); }},
    {"ERR_EVPE", [](P p) { return p.errors().ErrEVPE_Entry.text(); }, [](P p, V v) { p.errors().ErrEVPE_Entry.setText(v); }},
    {"NMEA_BINARY", [](P p) { return choiceOf(p.options().GPSDataType); },
     [](P p, V v) { choose(p.options().GPSDataType, v); }},
    // An open recording names the bus its lines came on.
    {"RS232_USB",
     [](P p) {
       if (p.rec.RecordActive() == 1) return std::string(p.rec.recordUsb() ? "1" : "0");
       return choiceOf(p.options().IO_Mode);
     },
     [](P p, V v) { choose(p.options().IO_Mode, v); }},
    {"BAUD", [](P p) { return choiceOf(p.options().BaudRate); }, [](P p, V v) { choose(p.options().BaudRate, v); }},
}};

// --- failures ---

// The recording cannot go on: the slot is closed, the status says so and a
// box tells why. The live view is left running.
void recordingStopped(Program& p, const std::string& why) {
  RecordingFailed(p);
  p.prompts.messageBox(why + "\r\rRecording stopped.", platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                       kErrorTitle);
}

// "Could not create /data/run.gps: Is a directory".
std::string failed(std::string_view what, const std::filesystem::path& file, std::string_view reason) {
  return std::string(what) + " " + file.string() + ": " + std::string(reason);
}

// Writes the settings into ini in one write of the file: into the file it
// holds, or (fresh) into a file of its own that holds them whole from its
// first byte. A value that cannot be written fails the whole write, naming
// the file and the key.
platform::Status writeRecordSettings(Program& p, const std::string& ini, bool fresh) {
  std::vector<std::string> texts;
  texts.reserve(kSettings.size());
  for (const RecordSetting& s : kSettings) texts.push_back(s.current(p));
  std::vector<platform::ProfileValue> values;
  values.reserve(kSettings.size());
  for (std::size_t i = 0; i < kSettings.size(); ++i) values.push_back({kSettings[i].key, texts[i]});
  return fresh ? platform::writeProfileFile(ini, kSection, values)
               : platform::writeProfileStrings(ini, kSection, values);
}

namespace fs = std::filesystem;

bool isPlainFile(const fs::path& f) {
  std::error_code ec;
  return fs::is_regular_file(f, ec);
}

// Why a recording may not write `file`: a name that is there but no plain
// file (a symbolic link counts as the file it names); nullopt when it may.
std::optional<std::string> notWritable(const fs::path& file) {
  std::error_code ec;
  const fs::file_status own = fs::symlink_status(file, ec);
  if (ec || own.type() == fs::file_type::not_found) return std::nullopt;
  const fs::file_status named = fs::status(file, ec);
  if (named.type() == fs::file_type::not_found) return std::string("link to a missing file");
  if (ec || named.type() != fs::file_type::regular) return std::string("not a plain file");
  return std::nullopt;
}

// Whether the file reads as a settings file (a section or a comment first),
// not as a recording (whose first line names its settings file) or other data.
bool holdsSettings(const fs::path& file) {
  const std::optional<std::string> head = platform::readHead(file, 256);
  std::string_view text = head ? std::string_view(*head) : std::string_view();
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  return first == std::string_view::npos || text[first] == '[' || text[first] == ';';
}

// A recording's first line is a path, well within this.
constexpr std::size_t kMaxFirstLine = 4096;

// Whether the name ends in ".ini", in any case: the names recordings give
// their settings files.
bool endsWithIni(std::string_view name) {
  if (name.size() < 4) return false;
  std::string suffix(name.substr(name.size() - 4));
  std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return suffix == ".ini";
}

// The settings file a recording names on its first line; nullopt when the
// file is no recording (no first line naming a ".ini" file).
std::optional<std::string> namedSettingsFile(const fs::path& file) {
  const std::optional<std::string> head = platform::readHead(file, kMaxFirstLine + 1);
  if (!head) return std::nullopt;
  // One pass for either line end (a folder's worth of files is read so).
  const auto lineEnd = std::find_if(head->begin(), head->end(), [](char c) { return c == '\r' || c == '\n'; });
  if (lineEnd == head->end() && head->size() > kMaxFirstLine) return std::nullopt;
  std::string line(head->begin(), lineEnd);
  if (line.size() <= 4 || !endsWithIni(line) || line.find('\0') != std::string::npos) return std::nullopt;
  return line;
}

bool isThere(const fs::path& f) {
  std::error_code ec;
  return fs::exists(f, ec);
}

// Whether the replay of `recording`, whose first line names `named`, reads
// `ini`: the file it names, else the first there of its settings file by
// the newer naming rule and by the earlier one.
bool readsSettingsFile(const std::string& recording, const std::string& named, const std::string& ini) {
  if (platform::sameFile(named, ini)) return true;
  if (isThere(named)) return false;
  for (const std::string& beside : {RecordSettingsPath(recording), EarlierRecordSettingsPath(recording)}) {
    if (beside == ini) return true;
    if (isThere(beside)) return false;
  }
  return false;
}

// Whether either naming rule gives the recording of this file name the
// settings file of the name `ini` (which ends in ".ini"): run1.gps and run1
// for run1.ini, and run1 with any other extension of three letters
// (run1.dat).
bool ruleNameFor(const std::string& name, const std::string& ini) {
  const std::string base = ini.substr(0, ini.size() - 4);
  if (name == base + ".gps" || name == base) return true;
  return name.size() == base.size() + 4 && name.starts_with(base) && name[base.size()] == '.' &&
         EarlierRecordSettingsPath(name) == ini;
}

}  // namespace

std::optional<std::string> SettingsFileOwner(const std::filesystem::path& file,
                                             const std::filesystem::path& recording) {
  std::error_code ec;
  // By its name, and by the name of the file a link makes it.
  std::vector<fs::path> names{file};
  if (fs::path target = fs::weakly_canonical(file, ec); !ec && target != file) names.push_back(std::move(target));
  for (const fs::path& name : names) {
    const std::string ini = name.string();
    if (!endsWithIni(ini)) continue;
    const std::string iniName = name.filename().string();
    // Every plain file of its folder that is a recording (its first line
    // names a settings file) and names it, whatever its own name (renamed or
    // copied); of the names either rule gives it, also one whose replay
    // falls back to it.
    const fs::path folder = name.parent_path();
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
      std::error_code typeEc;
      if (!it->is_regular_file(typeEc)) continue;
      const std::string ownerName = it->path().filename().string();
      const std::optional<std::string> named = namedSettingsFile(it->path());
      if (!named) continue;
      const std::string owner = (folder / ownerName).string();
      const bool owns = ruleNameFor(ownerName, iniName) ? readsSettingsFile(owner, *named, ini)
                                                        : platform::sameFile(*named, name);
      if (owns && !platform::sameFile(owner, recording)) return owner;
    }
  }
  return std::nullopt;
}

bool IsProgramSettingsFile(const Program& p, const std::filesystem::path& file) {
  // A recording named tallysky.gps in the settings folder would replace them.
  return platform::sameFile(file, p.paths.settingsIni()) || platform::sameFile(file, p.paths.userSettingsIni());
}

namespace {

// Whether the name, links and ".." followed, is that of one of the
// program's own settings files.
bool namesProgramSettingsFile(const Program& p, const fs::path& file) {
  std::error_code ec;
  const fs::path named = fs::weakly_canonical(file, ec);
  if (ec) return false;
  for (const fs::path& own : {p.paths.settingsIni(), p.paths.userSettingsIni()}) {
    if (fs::weakly_canonical(own, ec) == named && !ec) return true;
  }
  return false;
}

// Why the recording `path` with its settings file `ini` may not be made, as
// the box says it; nullopt when it may. Nothing is touched either way: a
// recording never replaces what is not a plain file, the program's settings,
// or another recording's data or settings.
std::optional<std::string> refusal(Program& p, const std::string& path, const std::string& ini) {
  for (const std::string& file : {path, ini}) {
    if (auto why = notWritable(file)) return failed("Could not create", file, *why);
  }
  for (const std::string& file : {path, ini}) {
    if (!IsProgramSettingsFile(p, file)) continue;
    // By its name, or as another name of the same file (a hard link).
    return failed("Could not create", file,
                  namesProgramSettingsFile(p, file) ? "the name is kept for the program's settings"
                                                    : "it is one of the program's own settings files");
  }
  for (const std::string& file : {path, ini}) {
    if (auto owner = SettingsFileOwner(file, path)) {
      return failed("Could not create", file, "it is the settings file of " + *owner);
    }
  }
  if (isPlainFile(ini) && !holdsSettings(ini)) {
    return failed("Could not create", ini, "it holds data, not settings");
  }
  return std::nullopt;
}

// An item onto the record file's last line, or (newLine) onto a line of its
// own. A recording is of live data: a recording chosen while a replayed line
// was being read gets nothing of that line.
void appendItem(Program& p, std::string_view item, bool newLine) {
  if (p.rec.replaying()) return;
  if (newLine) p.files.write(kRecordFile, kCrLf);
  p.files.write(kRecordFile, item);
  p.rec.recordLineOpen = true;
  p.rec.recordHoldsData = true;
}

}  // namespace

std::string RecordSettingsPath(std::string_view recordPath) {
  // A ".gps" recording keeps the name its settings always had (run1.gps:
  // run1.ini); any other name keeps all of itself (r.dat: r.dat.ini), so that
  // r.dat and r.gps never share one.
  std::string ini(recordPath.ends_with(".gps") ? recordPath.substr(0, recordPath.size() - 4) : recordPath);
  return ini.append(".ini");
}

std::string EarlierRecordSettingsPath(std::string_view recordPath) {
  const std::size_t slash = recordPath.find_last_of('/');
  const std::size_t dot = recordPath.find_last_of('.');
  const bool threeLetters = dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash) &&
                            recordPath.size() - dot - 1 == 3;
  // (A recording named ".ini" had none: its settings would have replaced it.)
  if (!threeLetters || recordPath.ends_with(".ini")) return RecordSettingsPath(recordPath);
  return std::string(recordPath.substr(0, dot)).append(".ini");
}

std::span<const RecordSetting> RecordSettings() { return kSettings; }

void RecordLiveData(Program& p) {
  // Whatever recording ran ends here, properly, whether or not a new one starts.
  EndRecording(p);
  // A recording goes to a new file as readily as to an old one, which it
  // replaces without asking; a name typed without an extension gets ".gps"
  // (the replay dialog shows only those).
  platform::FileDialogRequest request;
  request.mode = platform::FileDialogRequest::Mode::Save;
  request.confirmReplace = false;
  request.title = "Record Live Data to File";
  request.filter = "GPS Files (*.gps)|*.gps";
  request.defaultSuffix = "gps";
  const std::optional<std::string> chosen = ChooseFile(p, request, FileKind::Recording);
  if (!chosen || chosen->empty()) {
    ClearFileChoice(p);
    return;
  }
  const std::string& path = *chosen;
  // The file is the recording's now: a 1PPS log ends, a replay chosen or
  // playing gives way (a recording is of live data).
  ReleaseRecordSlot(p);
  ClearFileChoice(p);
  p.nav().LogFileName.setText(path);

  const std::string ini = RecordSettingsPath(path);
  if (const auto why = refusal(p, path, ini)) {
    recordingStopped(p, *why);
    return;
  }
  // A fresh settings file, whole before the recording's first line: a
  // recording that is cut off (the program killed) still replays.
  if (platform::Status st = writeRecordSettings(p, ini, true); !st) {
    recordingStopped(p, "Could not create " + st.message);
    return;
  }
  // An earlier recording of that name is replaced, never appended to; a
  // symbolic link keeps naming the file it named, which is written.
  platform::Status st = p.files.openAppend(kRecordFile, path, platform::AppendFile::Start::Emptied);
  if (!st) {
    recordingStopped(p, failed("Could not create", path, st.message));
    return;
  }
  RecordingOpened(p, path, ini);
  p.files.write(kRecordFile, ini);
  p.files.write(kRecordFile, kCrLf);
  p.rec.recordLineOpen = false;
  p.rec.recordHoldsData = false;
  if (st = p.files.flush(kRecordFile); !st) recordingStopped(p, failed("Could not write", path, st.message));
}

void SaveRecordSettings(Program& p) {
  if (p.rec.RecordActive() != 1 || p.rec.RecordSettingsIni().empty()) return;
  if (const platform::Status st = writeRecordSettings(p, p.rec.RecordSettingsIni(), false); !st) {
    p.prompts.messageBox("Could not write the recording's settings: " + st.message, platform::MsgButtons::Ok,
                         platform::MsgIcon::Exclamation, kErrorTitle);
  }
}

// Only the readers know where a message starts: a data word may read
// "81FF" as well as a header does.
void RecordItem(Program& p, std::string_view item) { appendItem(p, item, false); }

void RecordLineStart(Program& p, std::string_view item) { appendItem(p, item, p.rec.recordLineOpen); }

void RecordLine(Program& p, std::string_view item) {
  if (p.rec.replaying()) return;
  RecordItem(p, item);
  p.files.write(kRecordFile, kCrLf);
  p.rec.recordLineOpen = false;
}

void FlushRecordFile(Program& p) {
  if (p.rec.RecordActive() != 1) return;
  if (platform::Status st = p.files.flush(kRecordFile); !st) {
    recordingStopped(p, failed("Could not write", p.files.pathOf(kRecordFile), st.message));
  }
}

void CloseDataFile(Program& p, int fileNumber) {
  if (!p.files.isOpen(fileNumber)) return;
  const std::filesystem::path file = p.files.pathOf(fileNumber);
  if (platform::Status st = p.files.close(fileNumber); !st) {
    p.prompts.messageBox("Could not write " + file.string() + ": " + st.message, platform::MsgButtons::Ok,
                         platform::MsgIcon::Exclamation, kErrorTitle);
  }
}

void ReleaseRecordSlot(Program& p) {
  EndRecording(p);
  if (p.rec.PpsLogging == 1) StopPpsLog(p);
  CloseDataFile(p, kRecordFile);
}

}  // namespace skytally::commands
