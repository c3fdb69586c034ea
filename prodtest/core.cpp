/*
 * Starts and ends a unit's test, shows its verdict on the status banner and keeps the
 * tab-separated test log. StartOfTest clears the failure state and takes the start time; the steps
 * of the test then leave flags and report values in p.test, which EndTest turns into a verdict, a
 * shut-down bench and, through WriteTestLogRow, a row of the log. ReportToFile says whether a log
 * is open, unitTested whether a unit still waits for its row. Bench troubles are kept apart from
 * the verdict until ShowBenchTrouble puts them in a box.
 */
#include "prodtest/core.h"

#include <array>
#include <chrono>

#include "commands/file_dialog.h"
#include "link/delay.h"
#include "platform/file_slots.h"
#include "platform/numtext.h"
#include "platform/scoped_flag.h"
#include "prodtest/fixture.h"
#include "prodtest/forms.h"
#include "state/program.h"
#include "ui/navigation_fm.h"
#include "ui/receive_timer.h"

namespace skytally::prodtest {

namespace {


// Column i takes its value from slot kLogSlots[i], so the two arrays change together: column 10,
// CURRENT, reads slot 8, and column 17, ALTITUDE, reads slot 12. Slot 18 has no column.
constexpr std::array<std::string_view, 20> kLogColumns{
    "PN",     "SN",     "PASS/FAIL", "TEST-TIME", "BIT-RAM", "BIT-ROM",  "BIT-EE",    "BIT-DPR",  "BIT-DSP", "BIT-SW",
    "CURRENT", "FW-DATE", "FW-VER",  "EPOCH",     "TTFF",    "LATITUDE", "LONGITUDE", "ALTITUDE", "SPEED",   "NAV DATE"};
// The report slots of the row, in column order.
constexpr std::array<std::size_t, 20> kLogSlots{0, 1, 19, 20, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 12, 16, 17};
constexpr std::string_view kLogDialogTitle = "Log Test Data to a File";
constexpr std::string_view kLogFilter = "LOG Files (*.log)|*.log";
// Rows end as the report's readers expect them.
constexpr std::string_view kLineEnd = "\r\n";

template <std::size_t N, class Item>
std::string joinedByTabs(const std::array<Item, N>& items) {
  std::string out;
  for (std::size_t i = 0; i < N; ++i) {
    // The tab depends on the position, not on the text, so an empty value keeps its column: 20
    // items give 19 tabs.
    if (i > 0) out += '\t';
    out += items[i];
  }
  return out;
}

// One row, on the disk at once.
void writeLine(Program& p, std::string_view line) {
  std::string row(line);
  p.files.write(commands::kTestLogFile, row.append(kLineEnd));
  if (p.files.flush(commands::kTestLogFile)) return;
  std::string text = "Could not write the test log ";
  p.prompts.messageBox(text.append(p.files.pathOf(commands::kTestLogFile).string()).append("."));
}

}  // namespace

void StartOfTest(Program& p) {
  TestState& t = p.test;
  if (p.hooks.ResetDisplays) p.hooks.ResetDisplays();
  t.TestGotBit = 0;
  t.RetryCount = 0;
  t.TestFailList.clear();
  t.TestFailed = 0;
  t.TestHalted = 0;
  t.TestStartTime = p.loop.now();
}

void SetStatus(Program& p, std::string_view text) { p.testForm().TstStatus.setCaption(std::string(text)); }

void SetStatus(Program& p, std::string_view text, forms::Color back) {
  forms::Label& status = p.testForm().TstStatus;
  status.setCaption(std::string(text));
  status.setBackColor(back);
}

std::int64_t ElapsedSeconds(const Program& p) {
  using std::chrono::floor;
  using std::chrono::seconds;
  // Whole clock seconds are subtracted, not the exact span: from 10:00:00.9 to 10:00:02.1 gives 2,
  // though 1.2 s passed. Both times come from the wall clock, so setting it back during a test can
  // make the result negative.
  return (floor<seconds>(p.loop.now()) - floor<seconds>(p.test.TestStartTime)).count();
}

void ShowTestTime(Program& p) {
  p.testForm().TstTimeLog.setCaption("Test Time = " + numtext::signColumn(ElapsedSeconds(p)) + " sec");
}

std::int64_t ShowTtff(Program& p) {
  using std::chrono::floor;
  using std::chrono::seconds;
  const std::int64_t ttff = (floor<seconds>(p.loop.now()) - floor<seconds>(p.test.NavStartTime)).count();
  p.testForm().TstTTFF.setCaption(std::to_string(ttff) + " s");
  return ttff;
}

std::string ShowVerdict(Program& p) {
  std::string text;
  if (p.test.TestFailed == 1) {
    text = std::string(kFailedPrefix) + p.test.TestFailList;
  } else if (p.test.TestHalted == 1) {
    text = kHalted;
  } else {
    text = kPassed;
  }
  SetStatus(p, text, p.test.failedOrHalted() ? banner::kFailed : banner::kPassed);
  return text;
}

void EndTest(Program& p) {
  TestState& t = p.test;
  // The wait below lets events run, and one of them may call EndTest again; the flag turns that
  // call away until this one returns.
  if (t.ending) return;
  platform::ScopedFlag ending(t.ending);
  (void)WritePort(p, FixturePort::kRelays, FixturePort::kAllOff);
  link::Delay(p, 100);
  // Judged after the wait, so that a failure or halt raised during it still counts, and before
  // TestHalted is cleared below. The slot must be filled before the log row is written.
  t.TestReport[kVerdictSlot] = ShowVerdict(p);
  p.nav().Timer1.setEnabled(false);
  (void)p.USB_IO1.setEnabled(false);
  (void)ui::CloseUsbPort(p);
  ShowTestTime(p);
  t.TestReport[kTimeSlot] = std::to_string(ElapsedSeconds(p));
  t.TestHalted = 0;
  t.TestRunning = 0;
  if (t.ReportToFile == 1) WriteTestLogRow(p);
}

void NoteBenchTrouble(Program& p, std::string_view what, const platform::Status& st) {
  std::string& kept = p.test.benchTrouble;
  if (!kept.empty() || st) return;
  kept.assign(what).append("\r\n\r\n").append(st.message);
}

void ShowBenchTrouble(Program& p) {
  if (p.test.benchTrouble.empty()) return;
  // Taken out and cleared before the box opens, so a trouble noted while the box is up is kept for
  // the next call. The clear is needed because a moved-from string may hold anything.
  const std::string text = std::move(p.test.benchTrouble);
  p.test.benchTrouble.clear();
  p.prompts.messageBox(text, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
}

std::string TestLogHeader() { return joinedByTabs(kLogColumns); }

std::string TestLogRow(const Program& p) {
  std::array<std::string_view, kLogSlots.size()> values;
  for (std::size_t i = 0; i < kLogSlots.size(); ++i) values[i] = p.test.TestReport[kLogSlots[i]];
  return joinedByTabs(values);
}

bool OpenTestLog(Program& p) {
  // An existing log is added to, not replaced: nothing to ask about it. A
  // name typed without an extension gets ".log" (the dialog shows only those).
  platform::FileDialogRequest request;
  request.mode = platform::FileDialogRequest::Mode::Save;
  request.confirmReplace = false;
  request.title = kLogDialogTitle;
  request.filter = kLogFilter;
  request.defaultSuffix = "log";
  const std::optional<std::string> path = commands::ChooseFile(p, request, commands::FileKind::TestLog);
  // A cancelled dialog changes nothing: a log that was open stays open, and the answer is still
  // true.
  if (!path) return p.test.ReportToFile == 1;
  // The old log gives up its file slot first. If the new file then fails to open, no log is open
  // and ReportToFile stays 0.
  CloseTestLog(p);
  // Added to without waiting: a pipe, a device or a folder is refused.
  if (const platform::Status st = p.files.openAppend(commands::kTestLogFile, *path); !st) {
    std::string text = "Could not open the test log ";
    p.prompts.messageBox(text.append(*path).append(": ").append(st.message).append("."));
    return false;
  }
  p.test.ReportToFile = 1;
  writeLine(p, TestLogHeader());
  return true;
}

void WriteTestLogRow(Program& p) {
  TestState& t = p.test;
  if (t.ReportToFile != 1 || !t.unitTested) return;
  // Cleared before the write, so a second call adds no second row for the unit. With no log open
  // the line above returns first, and the unit keeps its claim to a row.
  t.unitTested = false;
  writeLine(p, TestLogRow(p));
}

void CloseTestLog(Program& p) {
  (void)p.files.close(commands::kTestLogFile);
  p.test.ReportToFile = 0;
}

}  // namespace skytally::prodtest
