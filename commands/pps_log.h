#pragma once
// 1PPS logging with the counter board: the board's set-up for a time-interval
// measurement, its error box, and the 1PPS log file, which is the program's
// data file 1 (the record file's slot) while it is open. The log lines
// themselves are written by the "@@" decoder on every Ea message.
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "commands/counter_board.h"

namespace skytally {
struct Program;
}

namespace skytally::commands {

struct PpsLogState {
  CounterLibrary counter;
  // The 1PPS log's own file and its path, open from Log1PpsFile to the stop.
  std::ofstream file;
  std::string path;
};

// The counter board set up for a time-interval measurement: opens board 0 at
// the base port and initialises it; any error is shown with ShowCounterError
// (a library that cannot be loaded with a box of its own). -1 when an error
// was shown, 0 when the board is ready.
std::int16_t InitCounter(Program& p);

// Asks the library for the board's error; when there is one, shows "Counter
// Error #" n ": " and its text. -1 when there was an error, else 0. A library
// that cannot be reached shows nothing and gives 0.
std::int16_t ShowCounterError(Program& p);

// Asks for the log file ("Log 1PPS Data to File"), replaces it with the
// header line and an empty line, and starts logging (PpsLogging 1, "LOGGING
// 1PPS"). Recording and 1PPS logging share data file 1: while a recording
// is open the log is refused with a box. False when logging did not start.
bool Log1PpsFile(Program& p);

// Ends 1PPS logging: PpsLogging 0 and the log file closed. A recording is
// never touched.
void StopPpsLog(Program& p);

// One line of the log, CR LF added, written through at once. False when no
// log is open or the write failed.
bool AppendPpsLogLine(Program& p, std::string_view line);

}  // namespace skytally::commands
