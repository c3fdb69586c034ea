#pragma once
// The 1PPS step of the Ea message while 1PPS logging is on: one reading of
// the counter board, shown on the main window and appended to the 1PPS log
// with the message's UTC date and time.
namespace skytally {
struct Program;
}

namespace skytally::decode {

// Polls the board at most twice, 100 ms apart, and reads it once when a
// result waits: the interval folded into -0.5 s .. +0.5 s, in nanoseconds
// ("###,##0.00"), or "-- - --" when the board had none or the read failed.
// The board's error, if any, is shown after a read. The text and " nS" go to
// the status label, and NavText(15) TAB NavText(7) TAB the text to the log.
void LogPpsInterval(Program& p);

inline constexpr const char* kNoPpsReading = "-- - --";

}  // namespace skytally::decode
