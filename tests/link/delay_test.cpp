/*
 * Checks the program's wait against the test loop's own clock: how long it lasts, that timers and
 * posted events run meanwhile, and that it updates the elapsed time of a running production test.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "link/delay.h"
#include "prodtest/forms.h"
#include "tests/support/program_fixture.h"

namespace {

using skytally::link::Delay;
using namespace std::chrono_literals;

class DelayTest : public testsupport::ProgramTest {};

TEST_F(DelayTest, ZeroOrLessReturnsAfterOneYield) {
  for (int ms : {0, -5}) {
    const auto yields = loop().yields();
    const auto start = loop().elapsed();
    Delay(p, ms);
    EXPECT_EQ(loop().yields(), yields + 1) << ms;
    EXPECT_EQ(loop().elapsed(), start) << ms;
  }
}

// The millisecond clock wraps at 4294967296, which is 296 ms after the start, so a 1000 ms wait
// ends at 704. Comparing clock readings directly would end the wait wrongly.
TEST_F(DelayTest, WaitsAtLeastTheTimeAcrossTheClockWrap) {
  loop().setNowMs(4294967000u);
  Delay(p, 1000);
  EXPECT_EQ(loop().nowMs(), 704u);
  const auto start = loop().elapsed();
  Delay(p, 1);
  EXPECT_GE(loop().elapsed() - start, 1u);
}

TEST_F(DelayTest, TimerTicksAndEventsRunDuringTheWait) {
  int ticks = 0;
  loop().startTimer(100, [&] { ++ticks; });
  bool posted = false;
  loop().post([&] { posted = true; });
  Delay(p, 550);
  EXPECT_EQ(ticks, 5);
  EXPECT_TRUE(posted);
}

TEST_F(DelayTest, ShowsTheWholeSecondsOfARunningTest) {
  loop().setWallClock(std::chrono::sys_days{std::chrono::year{2004} / 3 / 7} + 9h + 500ms);
  p.test.TestRunning = 1;
  p.test.TestStartTime = loop().now() - 95s;
  Delay(p, 0);
  EXPECT_EQ(p.testForm().TstTimeLog.caption(), "Test Time =  95 sec");
  // Each time counts to its whole second: 0.9 s after a start at .6 is a new second.
  p.test.TestStartTime = loop().now() - 100ms;
  Delay(p, 800);
  EXPECT_EQ(p.testForm().TstTimeLog.caption(), "Test Time =  1 sec");
}

// Merely touching the form could load it, so the check is that it stays unloaded.
TEST_F(DelayTest, WithoutATestTheTestWindowIsNotTouched) {
  Delay(p, 10);
  EXPECT_FALSE(p.forms.isLoaded("Test"));
}

}  // namespace
