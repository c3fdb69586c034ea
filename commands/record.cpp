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

// Writes the recording's 17 settings from the windows into ini, in one
// write of the file (a new file holds them whole from its first byte).
platform::Status writeRecordSettings(Program& p, const std::string& ini) {
  std::vector<std::string> texts;
  texts.reserve(kSettings.size());
  for (const RecordSetting& s : kSettings) texts.push_back(s.current(p));
  std::vector<platform::ProfileValue> values;
  values.reserve(kSettings.size());
  for (std::size_t i = 0; i < kSettings.size(); ++i) values.push_back({kSettings[i].key, texts[i]});
  return platform::writeProfileStrings(ini, kSection, values);
}

// A fresh settings file, whole before the recording's first line: a
// recording that is cut off (the program killed) still replays. A failure
// names the file.
platform::Status createSettingsFile(Program& p, const std::string& ini) {
  if (platform::Status st = platform::removeFile(ini); !st) {
    return platform::Status::fail(st.code, ini + ": " + st.message);
  }
  return writeRecordSettings(p, ini);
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
  // A name with a three-letter extension (run1.gps) has it replaced; any
  // other name keeps all of it, so that no two recordings share the file.
  const std::size_t slash = recordPath.find_last_of('/');
  const std::size_t dot = recordPath.find_last_of('.');
  const bool threeLetters = dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash) &&
                            recordPath.size() - dot - 1 == 3;
  std::string ini(threeLetters ? recordPath.substr(0, dot) : recordPath);
  return ini.append(".ini");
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
  if (ini == path) {
    // Its settings would overwrite the recording.
    recordingStopped(p, failed("Could not create", path, "the name is kept for its settings file"));
    return;
  }
  if (isProgramSettingsFile(p, ini)) {
    recordingStopped(p, failed("Could not create", ini, "the name is kept for the program's settings"));
    return;
  }
  if (platform::Status st = createSettingsFile(p, ini); !st) {
    recordingStopped(p, "Could not create " + st.message);
    return;
  }
  // An earlier recording of that name is replaced, never appended to.
  platform::Status st = platform::removeFile(path);
  if (st) st = p.files.openAppend(kRecordFile, path);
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
  if (const platform::Status st = writeRecordSettings(p, p.rec.RecordSettingsIni()); !st) {
    p.prompts.messageBox("Could not write the recording's settings: " + st.message, platform::MsgButtons::Ok,
                         platform::MsgIcon::Exclamation, kErrorTitle);
  }
}

void RecordItem(Program& p, std::string_view item) {
  // A message begins a line of its own: a sentence after a binary message
  // (a receiver switched to NMEA) would otherwise end that message's line
  // and never be read again.
  appendItem(p, item, startsLine(item) || (item.starts_with('$') && p.rec.recordLineOpen));
}

void RecordLineStart(Program& p, std::string_view item) { appendItem(p, item, p.rec.recordLineOpen); }

void RecordLine(Program& p, std::string_view item) {
  if (p.rec.replaying()) return;
  RecordItem(p, item);
  if (startsLine(item)) return;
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
