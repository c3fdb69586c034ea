#include "commands/record.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include "commands/file_dialog.h"
#include "commands/pps_log.h"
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
constexpr std::string_view kLogging = "LOGGING";
constexpr std::string_view kStopped = "RECORDING STOPPED";
constexpr std::string_view kSection = "GPS";
constexpr std::string_view kDataTypeKey = "NMEA_BINARY";

bool startsLine(std::string_view item) { return item.starts_with("81FF"); }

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
    {kDataTypeKey, [](P p) { return choiceOf(p.options().GPSDataType); },
     [](P p, V v) { choose(p.options().GPSDataType, v); }},
    {"RS232_USB", [](P p) { return choiceOf(p.options().IO_Mode); }, [](P p, V v) { choose(p.options().IO_Mode, v); }},
    {"BAUD", [](P p) { return choiceOf(p.options().BaudRate); }, [](P p, V v) { choose(p.options().BaudRate, v); }},
}};

// --- failures ---

// The recording cannot go on: the slot is closed, the status says so and a
// box tells why. The live view is left running.
void recordingStopped(Program& p, std::string_view what, const std::filesystem::path& file,
                      const platform::Status& st) {
  p.rec.RecordActive = 0;
  (void)p.files.close(kRecordFile);
  p.nav().LogFileNameStatus.setCaption(std::string(kStopped));
  p.prompts.messageBox(std::string(what) + " " + file.string() + ": " + st.message + "\r\rRecording stopped.",
                       platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, kErrorTitle);
}

// A fresh settings file holding only its section line, until a run starts.
platform::Status createSettingsFile(const std::string& ini) {
  if (platform::Status st = platform::removeFile(ini); !st) return st;
  platform::AppendFile f;
  if (platform::Status st = f.open(ini); !st) return st;
  f.write("[GPS]");
  f.write(kCrLf);
  return f.close();
}

// Whether ini names one of the program's own settings files (a recording
// named tallysky.gps in the settings folder would replace them).
bool isProgramSettingsFile(Program& p, const std::string& ini) {
  std::error_code ec;
  const std::filesystem::path named = std::filesystem::weakly_canonical(ini, ec);
  if (ec) return false;
  for (const std::filesystem::path& own : {p.paths.settingsIni(), p.paths.userSettingsIni()}) {
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(own, ec);
    if (!ec && canonical == named) return true;
  }
  return false;
}

// Whichever control asked for the recording, File > Run is to run live now,
// not replay a file chosen before (a playing replay ends by its own flag).
void endReplayChoice(Program& p) {
  if (p.rec.ReplayMode == 1) p.rec.ReplayMode = 0;
  p.nav().NavReplayControl.setVisible(false);
}

}  // namespace

std::string RecordSettingsPath(std::string_view recordPath) {
  std::string ini(recordPath.substr(0, recordPath.size() < 3 ? 0 : recordPath.size() - 3));
  return ini.append("ini");
}

std::span<const RecordSetting> RecordSettings() { return kSettings; }

void RecordLiveData(Program& p) {
  // Whatever recording ran ends here, properly, whether or not a new one starts.
  if (p.rec.RecordActive == 1) {
    SaveRecordSettings(p);
    p.rec.RecordActive = 0;
    CloseDataFile(p, kRecordFile);
  }
  // A recording goes to a new file as readily as to an old one, which it
  // replaces without asking.
  platform::FileDialogRequest request;
  request.mode = platform::FileDialogRequest::Mode::Save;
  request.confirmReplace = false;
  request.title = "Record Live Data to File";
  request.filter = "GPS Files (*.gps)|*.gps";
  const std::optional<std::string> chosen = ChooseFile(p, request, FileKind::Recording);
  if (!chosen) {
    p.rec.FileDialogCancelled = 1;
    p.nav().LogFileNameStatus.setCaption("");
    // The file box names nothing now, so nothing is left to replay either.
    p.nav().LogFileName.setText("");
    endReplayChoice(p);
    return;
  }
  if (chosen->empty()) {
    p.rec.FileDialogCancelled = 1;
    p.nav().LogFileNameStatus.setCaption("");
    return;
  }
  const std::string& path = *chosen;
  // The file is the recording's now: a 1PPS log ends, and a replay that
  // plays gives way (a recording is of live data).
  ReleaseRecordSlot(p);
  if (p.rec.replayActive) p.rec.replayEnd = ReplayEnd::NewChoice;
  endReplayChoice(p);
  p.nav().LogFileName.setText(path);

  const std::string ini = RecordSettingsPath(path);
  if (ini == path) {
    // Its settings would overwrite the recording.
    recordingStopped(p, "Could not create", path,
                     platform::Status::fail(platform::err::kFileError, "the name is kept for its settings file"));
    return;
  }
  if (isProgramSettingsFile(p, ini)) {
    recordingStopped(p, "Could not create", ini,
                     platform::Status::fail(platform::err::kFileError, "the name is kept for the program's settings"));
    return;
  }
  if (platform::Status st = createSettingsFile(ini); !st) {
    recordingStopped(p, "Could not create", ini, st);
    return;
  }
  // An earlier recording of that name is replaced, never appended to.
  platform::Status st = platform::removeFile(path);
  if (st) st = p.files.openAppend(kRecordFile, path);
  if (!st) {
    recordingStopped(p, "Could not create", path, st);
    return;
  }
  p.rec.recordPath = path;
  p.rec.RecordSettingsIni = ini;
  p.rec.recordSettingsSaved = false;
  p.rec.RecordActive = 1;
  p.files.write(kRecordFile, ini);
  p.files.write(kRecordFile, kCrLf);
  if (st = p.files.flush(kRecordFile); !st) {
    recordingStopped(p, "Could not write", path, st);
    return;
  }
  p.nav().LogFileNameStatus.setCaption(std::string(kLogging));
}

namespace {

// Writes these of the recording's settings from the windows, in one write
// of the file; a failure is told in a box (the first one).
void writeRecordSettings(Program& p, std::span<const RecordSetting> settings) {
  std::vector<std::string> texts;
  texts.reserve(settings.size());
  for (const RecordSetting& s : settings) texts.push_back(s.current(p));
  std::vector<platform::ProfileValue> values;
  values.reserve(settings.size());
  for (std::size_t i = 0; i < settings.size(); ++i) values.push_back({settings[i].key, texts[i]});
  const platform::Status failed = platform::writeProfileStrings(p.rec.RecordSettingsIni, kSection, values);
  if (!failed.isOk()) {
    p.prompts.messageBox("Could not write the recording's settings: " + failed.message, platform::MsgButtons::Ok,
                         platform::MsgIcon::Exclamation, kErrorTitle);
  }
}

}  // namespace

void SaveRecordSettings(Program& p) {
  if (p.rec.RecordActive != 1 || p.rec.recordSettingsSaved || p.rec.RecordSettingsIni.empty()) return;
  p.rec.recordSettingsSaved = true;
  writeRecordSettings(p, kSettings);
}

void RecordFollowsDataType(Program& p) {
  // Settings not written yet get the type when they are.
  if (p.rec.RecordActive != 1 || !p.rec.recordSettingsSaved) return;
  const auto dataType = std::find_if(kSettings.begin(), kSettings.end(),
                                     [](const RecordSetting& s) { return s.key == kDataTypeKey; });
  writeRecordSettings(p, std::span(dataType, 1));
}

void RecordItem(Program& p, std::string_view item) {
  // A recording is of live data: a recording chosen while a replayed line was
  // being read gets nothing of that line.
  if (p.rec.replayActive) return;
  if (startsLine(item)) p.files.write(kRecordFile, kCrLf);
  p.files.write(kRecordFile, item);
}

void RecordLine(Program& p, std::string_view item) {
  if (p.rec.replayActive) return;
  RecordItem(p, item);
  if (!startsLine(item)) p.files.write(kRecordFile, kCrLf);
}

void FlushRecordFile(Program& p) {
  if (p.rec.RecordActive != 1) return;
  if (platform::Status st = p.files.flush(kRecordFile); !st) {
    recordingStopped(p, "Could not write", p.files.pathOf(kRecordFile), st);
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
  if (p.rec.RecordActive == 1) {
    SaveRecordSettings(p);
    p.rec.RecordActive = 0;
  }
  if (p.rec.PpsLogging == 1) StopPpsLog(p);
  CloseDataFile(p, kRecordFile);
}

bool ResumeRecording(Program& p) {
  if (p.rec.recordPath.empty()) return false;
  ReleaseRecordSlot(p);
  if (platform::Status st = p.files.openAppend(kRecordFile, p.rec.recordPath); !st) {
    recordingStopped(p, "Could not open", p.rec.recordPath, st);
    return false;
  }
  p.rec.RecordActive = 1;
  p.nav().LogFileNameStatus.setCaption(std::string(kLogging));
  return true;
}

}  // namespace skytally::commands
