#include "commands/pps_log.h"

#include "commands/file_dialog.h"
#include "commands/record.h"
#include "counterlib/kvcnt.h"
#include "state/program.h"
#include "windows/navigation_fm.h"

namespace skytally::commands {

namespace {

using counterlib::CounterBasePort;
using counterlib::CounterLibrary;

constexpr std::string_view kLogHeader = "DATE\tTIME\t1PPS(nS)\r\n\r\n";
constexpr std::string_view kErrorTitle = "Skytally - Error";
constexpr std::string_view kLogStopped = "1PPS LOG STOPPED";

// Data file 1 as the 1PPS log, its header written: an existing plain file
// of the name is emptied (through a link, the file it names); a pipe, a
// device or a folder is refused untouched, without waiting.
platform::Status openLogFile(Program& p, const std::string& path) {
  PpsLogState& s = p.pps;
  (void)s.file.close();
  if (platform::Status st = s.file.open(path, platform::AppendFile::Start::Emptied); !st) return st;
  s.path = path;
  s.file.write(kLogHeader);
  return s.file.flush();
}

void closeLogFile(Program& p) {
  PpsLogState& s = p.pps;
  (void)s.file.close();
  s.path.clear();
}

// A library that cannot be loaded, or lacks a function, is said so once.
void showLibraryFailure(Program& p, const platform::Status& st) {
  p.prompts.messageBox("The counter library could not be used: " + st.message, platform::MsgButtons::Ok,
                       platform::MsgIcon::Exclamation);
}

}  // namespace

std::int16_t ShowCounterError(Program& p) {
  const auto n = p.pps.counter.KVT_CTR_rd_err();
  if (!n || *n == 0) return 0;
  std::string text;
  const auto shown = p.pps.counter.KVT_CTR_err_to_str(*n, text);
  if (shown && *shown != 0) p.prompts.messageBox("Counter Error #" + std::to_string(*n) + ": " + text);
  return -1;
}

std::int16_t InitCounter(Program& p) {
  // The board times the receiver's 1PPS: the reference pulse on input A
  // starts the interval, the receiver's pulse on input B ends it.
  using Step = platform::Result<std::int16_t> (*)(CounterLibrary&);
  static constexpr Step kSetUp[] = {
      [](CounterLibrary& c) { return c.KVT_CTR_init_drv(CounterBasePort(), 1); },
      [](CounterLibrary& c) { return c.KVT_CTR_init(); },
      // The board's own time base: no reference oscillator needs to be there.
      [](CounterLibrary& c) { return c.KVT_CTR_osc(KVT_OSC_INTERNAL); },
      // One measurement armed every cycle (a second, below): every pulse is
      // timed and the newest result waits when the Ea message comes.
      [](CounterLibrary& c) { return c.KVT_CTR_pace(KVT_PACE_CYCLE); },
      // Both inputs 1 Mohm, so the receiver's logic output is not loaded.
      [](CounterLibrary& c) { return c.KVT_CTR_imp(0); },
      [](CounterLibrary& c) { return c.KVT_CTR_gate(KVT_GATE_OPEN); },
      [](CounterLibrary& c) { return c.KVT_CTR_func(KVT_FUNC_TIME_INTERVAL); },
      // The rising edge of a 1PPS pulse marks the second on both inputs.
      [](CounterLibrary& c) { return c.KVT_CTR_slope(0); },
      // The logic threshold, on the steep part of a 3.3 V or 5 V edge.
      [](CounterLibrary& c) { return c.KVT_CTR_trig(1.4, 1.4); },
      [](CounterLibrary& c) { return c.KVT_CTR_cycle(1.0); },
  };
  for (const Step step : kSetUp) {
    const auto word = step(p.pps.counter);
    if (!word) {
      showLibraryFailure(p, word.status());
      return -1;
    }
    // The first error stops the set-up, before a later step clears it.
    if (*word != 0) {
      (void)ShowCounterError(p);
      return -1;
    }
  }
  // A setting the board itself refused shows as its own error.
  return ShowCounterError(p);
}

bool Log1PpsFile(Program& p) {
  platform::FileDialogRequest request;
  request.mode = platform::FileDialogRequest::Mode::Save;
  request.title = "Log 1PPS Data to File";
  request.filter = "PPS Files (*.pps)|*.pps";
  // A name typed without an extension is the .pps file the dialog shows.
  request.defaultSuffix = "pps";
  const auto path = ChooseFile(p, request, FileKind::PpsLog);
  if (!path || path->empty()) return false;
  // Data file 1 is the log's now: a recording in it ends.
  ReleaseRecordSlot(p);
  if (const platform::Status st = openLogFile(p, *path); !st) {
    closeLogFile(p);
    p.prompts.messageBox("Could not open " + *path + " for the 1PPS log: " + st.message, platform::MsgButtons::Ok,
                         platform::MsgIcon::Exclamation, kErrorTitle);
    return false;
  }
  p.rec.PpsLogging = 1;
  p.nav().LogFileNameStatus.setCaption("LOGGING 1PPS");
  return true;
}

void StopPpsLog(Program& p) {
  p.rec.PpsLogging = 0;
  closeLogFile(p);
  // The Keldor menu offers the start again, whatever ended the log.
  if (p.hooks.ShowPpsLogging) p.hooks.ShowPpsLogging(false);
}

bool AppendPpsLogLine(Program& p, std::string_view line) {
  platform::AppendFile& f = p.pps.file;
  if (!f.isOpen()) return false;
  f.write(line);
  f.write("\r\n");
  const platform::Status st = f.flush();
  if (st) return true;
  // Every later line would be lost too: the log ends, and says so.
  const std::string path = p.pps.path;
  StopPpsLog(p);
  p.nav().LogFileNameStatus.setCaption(std::string(kLogStopped));
  p.prompts.messageBox("Could not write " + path + ": " + st.message + "\r\r1PPS logging stopped.",
                       platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, kErrorTitle);
  return false;
}

}  // namespace skytally::commands
