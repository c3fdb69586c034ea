/*
 * Waits while the event loop keeps handling events, then refreshes the test time label if a
 * production test is running.
 */
#include "link/delay.h"

#include <chrono>

#include "platform/numtext.h"
#include "state/program.h"
#include "windows/prodtest_window.h"

namespace skytally::link {

void Delay(Program& p, std::int32_t ms) {
  p.loop.doEvents();
  if (ms > 0) {
    const std::uint32_t start = p.loop.nowMs();
    const auto wanted = static_cast<std::uint32_t>(ms);
    // Unsigned subtraction carries over the clock's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms. The
    // wait also stops early once the loop has ended.
    p.loop.runUntil([&] { return static_cast<std::uint32_t>(p.loop.nowMs() - start) >= wanted || p.loop.ended(); },
                    wanted);
  }
  if (p.test.TestRunning != 0) {
    // Each time is taken to its whole second before the two are subtracted.
    using std::chrono::floor;
    using std::chrono::seconds;
    // A start at 10.9 s and an end at 12.1 s show 2, although 1.2 s passed.
    const auto elapsed = (floor<seconds>(p.loop.now()) - floor<seconds>(p.test.TestStartTime)).count();
    p.testForm().TstTimeLog.setCaption("Test Time = " + numtext::signColumn(static_cast<std::int64_t>(elapsed)) +
                                       " sec");
  }
}

}  // namespace skytally::link
