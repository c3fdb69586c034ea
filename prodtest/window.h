#pragma once
// The Test window's handlers: RUN (one complete test of the chosen unit
// type), STOP, the lock-up watchdog, and the File, Options and Help menus.
#include <cstdint>
#include <string_view>

namespace skytally {
struct Program;
}

namespace skytally::prodtest {

// One complete test. A click that comes while a receive pass or a receive
// timer tick is under way (delivered in one of their yields) is taken up once
// they have returned, so the test's own polls read the port; one that comes
// while a test runs is ignored.
void TstRun_Click(Program& p);
// Asks the running test to stop: the banner turns grey "Stopped" and the
// test ends with the halt banner (at its next check, for a test that runs
// inline on the window).
void TstStop_Click(Program& p);
// Every 25 s while a test runs: a test time that has not moved since the last
// tick halts the test as locked up.
void Watchdog_Timer(Program& p);

void mnuTestFileType_Click(Program& p, int index);
void mnuTestOptionsType_Click(Program& p, int index);
void mnuTestHelpType_Click(Program& p, int index);
// Closing the window ends the program (after closing the USB link).
void Form_QueryUnload(Program& p);

// The answer to the number-of-loops box as LoopCount: the answer read whole
// as one number, rounded half to even, within the 16-bit range; any other
// text ("3 loops", "12abc", "") gives 0, so that nothing runs.
std::int16_t LoopCountOf(std::string_view answer);

}  // namespace skytally::prodtest
