#pragma once
// 1PPS logging with the counter board: the board's set-up for a time-interval
// measurement, its error box, and the 1PPS log file. The log is the
// program's data file 1 while it is open: it keeps a file of its own, and it
// and a recording exclude each other (the one started last ends the other).
// The log lines themselves are written by the "@@" decoder on every Ea
// message.
#include <cstdint>
#include <string>
#include <string_view>

#include "state/pps_log_state.h"

namespace skytally {
struct Program;
}

namespace skytally::commands {

// The counter board set up to time the receiver's 1PPS edge: board 0 opened
// at the base port and initialised, then its oscillator, pacing, impedance,
// gate, function (time interval), slopes, trigger levels and cycle time set.
// The first error stops the set-up and is shown with ShowCounterError (a
// library that cannot be loaded with a box of its own); so is an error the
// board reports afterwards. -1 when an error was shown, 0 when the board is
// ready.
std::int16_t InitCounter(Program& p);

// Asks the library for the board's error; when there is one, shows "Counter
// Error #" n ": " and its text. -1 when there was an error, else 0. A library
// that cannot be reached shows nothing and gives 0.
std::int16_t ShowCounterError(Program& p);

// Asks for the log file ("Log 1PPS Data to File"), ends a recording that
// holds data file 1, replaces the file with the header line and an empty
// line, and starts logging (PpsLogging 1, "LOGGING 1PPS"). False when
// logging did not start: the dialog cancelled (FileDialogCancelled 1), or
// the file could not be replaced or written (a box says why).
bool Log1PpsFile(Program& p);

// Ends 1PPS logging: PpsLogging 0, the log file closed, and the Keldor
// menu's "Log 1PPS to File" offered again instead of "Stop Logging". A
// recording is never touched.
void StopPpsLog(Program& p);

// One line of the log, CR LF added, written through at once. False when no
// log is open or the write failed; a failed write ends the log, says why in
// a box and shows "1PPS LOG STOPPED".
bool AppendPpsLogLine(Program& p, std::string_view line);

}  // namespace skytally::commands
