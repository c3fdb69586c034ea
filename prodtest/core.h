#pragma once
// The production test's core: the status banner and elapsed time of the Test
// window, the end of a test, the test log, and the USB test's step machine.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/forms/control.h"
#include "platform/status.h"
#include "windows/prodtest_window.h"

namespace skytally {
struct Program;
}

namespace skytally::prodtest {

inline constexpr std::string_view kFailedPrefix = "TEST FAILED!! - ";
inline constexpr std::string_view kHalted = "TEST HALTED!! - Stop Selected by User";
inline constexpr std::string_view kPassed = "TEST PASSED!! - Load Next UUT";

// A unit's test begins: the displays reset, the failure state and the
// built-in test's flag cleared, the clock started.
void StartOfTest(Program& p);

// The Test window's status caption, and with a back colour.
void SetStatus(Program& p, std::string_view text);
void SetStatus(Program& p, std::string_view text, forms::Color back);

// Whole seconds since the test started (each time taken to its second first).
std::int64_t ElapsedSeconds(const Program& p);
// "Test Time = " and the seconds as a signed number text (" 25"), " sec".
void ShowTestTime(Program& p);

// The time to first fix: the whole seconds since NavStartTime, shown as
// "245 s" and returned. A unit fails past the limit (1000 s passes).
std::int64_t ShowTtff(Program& p);
inline constexpr std::int64_t kTtffLimitSeconds = 1000;

// The verdict on the banner: failed (with the failure list), halted, or
// passed, in that order. Returns the banner's text.
std::string ShowVerdict(Program& p);

// Ends the running test: relays off, 100 ms, the verdict, the receive timer
// and the USB control's loop stopped, the USB link closed, the test time
// shown, the flags cleared and, while the log is open, one report row (for
// a unit tested since the last row). Runs once at a time: a call made during
// its own wait (the receive timer's halt watch, say) does nothing.
void EndTest(Program& p);

// --- what kept the bench from working ---
// Keeps `what` and the reason in words, unless a trouble is kept already.
void NoteBenchTrouble(Program& p, std::string_view what, const platform::Status& st);
// Shows the trouble kept in a box, once, and forgets it.
void ShowBenchTrouble(Program& p);

// --- the test log (file 3) ---
// Asks for a file, opens it for appending and writes the header; true when
// open. A file that cannot be opened gets a box.
bool OpenTestLog(Program& p);
// One row of the current unit's report values; a failed write gets a box.
void WriteTestLogRow(Program& p);
void CloseTestLog(Program& p);
// The row of report values as written (without the line end).
std::string TestLogRow(const Program& p);
std::string TestLogHeader();

// --- the USB test ---
// Opens the USB link and runs the USB test in the control's polling loop;
// returns when the test has ended. A Run of the main window that polls the
// receiver is stopped first; a receiver that goes away leaves the test to
// end as a silent unit's does (the watchdog).
void GetUSBGoing(Program& p);
// One data event of the USB control while the test runs: the sentence or
// packet text, its message ID and word count.
void UsbTestStep(Program& p, std::string& text, std::int16_t& id, std::int16_t& count);

}  // namespace skytally::prodtest
