/*
 * Drives a VirtualEventLoop by hand and checks which callbacks run, in what order and at what
 * time. The tests move the clock themselves with advance, runFor and runUntil, so the expected
 * times are exact numbers. Callbacks write to logs or counters captured by reference, and the
 * checks read those once the loop call returns. Each test has its own loop, so nothing carries
 * over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/virtual_event_loop.h"

namespace {

using platform::VirtualEventLoop;

TEST(VirtualEventLoop, TimersFireInDueOrderOnTheirIntervals) {
  VirtualEventLoop loop;
  std::vector<std::string> log;
  loop.startTimer(700, [&] { log.push_back("a" + std::to_string(loop.elapsed())); });
  loop.startTimer(350, [&] { log.push_back("b" + std::to_string(loop.elapsed())); });
  loop.advance(1400);
  // Both timers are due at 700 and at 1400, and a, started first, comes before b each time.
  EXPECT_EQ(log, (std::vector<std::string>{"b350", "a700", "b700", "b1050", "a1400", "b1400"}));
}

TEST(VirtualEventLoop, ATimerNeverFiresInsideItsOwnTick) {
  VirtualEventLoop loop;
  int depth = 0, maxDepth = 0, ticks = 0;
  loop.startTimer(100, [&] {
    ++ticks;
    maxDepth = std::max(maxDepth, ++depth);
    // This wait spans ten of the timer's own 100 ms intervals; a tick fired inside it would raise
    // depth to 2, and maxDepth would keep that.
    loop.runFor(1000);  // a long wait that yields
    --depth;
  });
  loop.advance(3000);
  EXPECT_EQ(maxDepth, 1);
  EXPECT_GE(ticks, 2);
}

TEST(VirtualEventLoop, NestedYieldsRunOtherTimersToAnyDepth) {
  VirtualEventLoop loop;
  std::vector<int> order;
  loop.startTimer(10, [&] {
    order.push_back(1);
    loop.runFor(50);
  });
  loop.startTimer(20, [&] {
    order.push_back(2);
    loop.runFor(50);
  });
  loop.startTimer(30, [&] { order.push_back(3); });
  // The timers fire at 10, 20 and 30, the second inside the first one's wait and the third inside
  // both waits.
  loop.advance(40);
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order[0], 1);
  EXPECT_EQ(order[1], 2);
  EXPECT_EQ(order[2], 3);
}

TEST(VirtualEventLoop, ClockWrapsFromMaxToZero) {
  VirtualEventLoop loop;
  loop.setNowMs(4294967295u);
  EXPECT_EQ(loop.nowMs(), 4294967295u);
  loop.advance(1);
  EXPECT_EQ(loop.nowMs(), 0u);
  loop.setNowMs(4294967000u);
  const std::uint32_t start = loop.nowMs();
  // The wrap is 296 ms away, so 1000 ms later the clock reads 1000 - 296 = 704; the unsigned
  // 32-bit difference stays right across it.
  loop.runUntil([&] { return static_cast<std::uint32_t>(loop.nowMs() - start) >= 1000; });
  EXPECT_EQ(loop.nowMs(), 704u);
}

TEST(VirtualEventLoop, TimersAndPostedEventsWaitWhileAModalBoxIsOpen) {
  VirtualEventLoop loop;
  int ticks = 0, posted = 0;
  loop.startTimer(100, [&] { ++ticks; });
  loop.beginModal();
  loop.post([&] { ++posted; });
  loop.advance(1000);
  loop.doEvents();
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(posted, 0);
  loop.endModal();
  loop.doEvents();
  EXPECT_EQ(ticks, 1);  // the held ticks come as one
  EXPECT_EQ(posted, 1);
}

TEST(VirtualEventLoop, ExternalEventsHappenOnTimeEvenDuringAModalBox) {
  VirtualEventLoop loop;
  bool arrived = false;
  loop.callAfter(50, [&] { arrived = true; });
  loop.beginModal();
  loop.advance(49);
  EXPECT_FALSE(arrived);
  loop.advance(1);
  EXPECT_TRUE(arrived);
  loop.endModal();
}

TEST(VirtualEventLoop, RunUntilStopsAtTheTimeoutOrWhenThePredicateHolds) {
  VirtualEventLoop loop;
  bool flag = false;
  loop.callAfter(250, [&] { flag = true; });
  EXPECT_FALSE(loop.runUntil([&] { return flag; }, 100));
  EXPECT_EQ(loop.elapsed(), 100u);
  EXPECT_TRUE(loop.runUntil([&] { return flag; }, 1000));
  EXPECT_EQ(loop.elapsed(), 250u);
}

TEST(VirtualEventLoop, RunUntilWithNothingLeftToHappenReportsAStall) {
  VirtualEventLoop loop;
  EXPECT_FALSE(loop.runUntil([] { return false; }));
  EXPECT_TRUE(loop.stalled());
}

TEST(VirtualEventLoop, StoppingATimerInsideItsTickEndsIt) {
  VirtualEventLoop loop;
  int ticks = 0;
  // Declared before the timer so that the callback can capture it by reference and find the
  // assigned id when it ticks.
  platform::TimerId id = 0;
  id = loop.startTimer(10, [&] {
    if (++ticks == 2) loop.stopTimer(id);
  });
  loop.advance(100);
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(loop.activeTimers(), 0u);
}

TEST(VirtualEventLoop, EndProgramRunsHooksOnceAndUnwinds) {
  VirtualEventLoop loop;
  int hooks = 0;
  loop.addEndHook([&] { ++hooks; });
  bool after = false;
  EXPECT_THROW(
      {
        loop.endProgram(3);
        after = true;
      },
      platform::ProgramEnded);
  EXPECT_FALSE(after);
  EXPECT_EQ(hooks, 1);
  EXPECT_TRUE(loop.ended());
}

}  // namespace
