#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_prompts.h"
#include "platform/termios_serial_port.h"
#include "qt_test_util.h"
#include "tests/support/pty_pair.h"

namespace {

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;
using platform::qt::QtEventLoop;
using platform::qt::QtPrompts;

TEST(QtEventLoop, TimersAndPostedEventsWaitWhileAModalBoxIsOpenThenTheHeldTickFiresOnce) {
  QtEventLoop loop;
  QtPrompts prompts(loop);
  int ticks = 0;
  int posted = 0;
  loop.startTimer(200, [&] { ++ticks; });
  loop.post([&] { ++posted; });
  int ticksWhileOpen = -1, postedWhileOpen = -1, depthWhileOpen = -1;
  // Open long enough for two ticks to fall due (at 200 and 400 ms).
  const auto watch = qttest::whenModal<QMessageBox>(
      [&](QMessageBox* box) {
        ticksWhileOpen = ticks;
        postedWhileOpen = posted;
        depthWhileOpen = loop.modalDepth();
        box->button(QMessageBox::Ok)->click();
      },
      450);
  EXPECT_EQ(prompts.messageBox("Hold on", MsgButtons::Ok, MsgIcon::Information, "Skytally - Test"), MsgAnswer::Ok);
  EXPECT_EQ(ticksWhileOpen, 0);
  EXPECT_EQ(postedWhileOpen, 0);
  EXPECT_EQ(depthWhileOpen, 1);
  EXPECT_EQ(loop.modalDepth(), 0);
  loop.doEvents();
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(ticks, 1);  // the held ticks come as one
}

TEST(QtEventLoop, ATimerNeverFiresInsideItsOwnTick) {
  QtEventLoop loop;
  int depth = 0, maxDepth = 0, ticks = 0, otherTicks = 0;
  const auto id = loop.startTimer(5, [&] {
    ++ticks;
    maxDepth = std::max(maxDepth, ++depth);
    loop.runFor(60);  // a long wait that lets other events run
    --depth;
  });
  loop.startTimer(7, [&] { ++otherTicks; });
  loop.runFor(400);
  loop.stopTimer(id);
  EXPECT_EQ(maxDepth, 1);
  EXPECT_GE(ticks, 2);
  EXPECT_GT(otherTicks, ticks);  // other timers do run inside the long tick
}

TEST(QtEventLoop, ATimerStoppedInsideItsOwnTickFiresNoMore) {
  QtEventLoop loop;
  int ticks = 0;
  platform::TimerId id = 0;
  id = loop.startTimer(5, [&] {
    ++ticks;
    loop.stopTimer(id);
  });
  loop.runFor(100);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(loop.activeTimers(), 0u);
}

TEST(QtEventLoop, PostedEventsRunInOrderAtTheNextYieldNotInsidePost) {
  QtEventLoop loop;
  std::vector<std::string> log;
  loop.post([&] { log.push_back("a"); });
  loop.post([&] { log.push_back("b"); });
  EXPECT_TRUE(log.empty());
  loop.doEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  // Without any yield, Qt's own loop runs them too.
  loop.post([&] { log.push_back("c"); });
  QCoreApplication::processEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
}

struct WaitCase {
  const char* name;
  bool nearWrap;
};

class QtEventLoopWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(QtEventLoopWait, RunUntilReturnsFalseAtItsTimeout) {
  QtEventLoop loop;
  if (GetParam().nearWrap) {
    // 30 ms before the clock wraps to 0.
    loop.setNowMsOffset(std::numeric_limits<std::uint32_t>::max() - loop.nowMs() - 30);
  }
  const std::uint32_t start = loop.nowMs();
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(loop.runUntil([] { return false; }, 120));
  // The millisecond clock truncates, so its 120 ms may be 119.x ms of real time.
  const auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(waited, std::chrono::milliseconds(119));
  EXPECT_GE(static_cast<std::uint32_t>(loop.nowMs() - start), 120u);
  if (GetParam().nearWrap) {
    EXPECT_LT(loop.nowMs(), start);
  }
}

INSTANTIATE_TEST_SUITE_P(Clock, QtEventLoopWait,
                         ::testing::Values(WaitCase{"Plain", false}, WaitCase{"AcrossTheWrap", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QtEventLoop, RunUntilReturnsTrueAsSoonAsThePredicateHolds) {
  QtEventLoop loop;
  bool byQt = false;
  QTimer::singleShot(30, [&] { byQt = true; });
  EXPECT_TRUE(loop.runUntil([&] { return byQt; }, 5000));
  bool byModel = false;
  loop.startTimer(10, [&] { byModel = true; });
  EXPECT_TRUE(loop.runUntil([&] { return byModel; }, 5000));
  // A predicate on the clock alone, with no events coming.
  const std::uint32_t start = loop.nowMs();
  EXPECT_TRUE(loop.runUntil([&] { return loop.nowMs() - start >= 25; }, 5000));
}

// A wait on a descriptor sleeps until input comes, instead of looking every
// few milliseconds (the live receive path waits like this for each late byte).
TEST(QtEventLoop, AWaitOnADescriptorWakesWhenItsInputComesAndSleepsMeanwhile) {
  QtEventLoop loop;
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    (void)!::write(fds[1], "x", 1);
  });
  int looks = 0;
  char byte = 0;
  const bool got = loop.runUntilReadable(
      fds[0], [&] { ++looks; return ::read(fds[0], &byte, 1) == 1; }, 5000);
  writer.join();
  EXPECT_TRUE(got);
  EXPECT_EQ(byte, 'x');
  // Looking every 2 ms would be some 150 looks in 300 ms; the descriptor wait
  // looks at most every 20 ms, so a loaded machine gives fewer, never more.
  EXPECT_LT(looks, 40);
  // Nested waits on one descriptor share its watch, and a wait without input
  // still ends at its time-out.
  bool inner = true;
  loop.post([&] { inner = loop.runUntilReadable(fds[0], [&] { return ::read(fds[0], &byte, 1) == 1; }, 30); });
  EXPECT_FALSE(loop.runUntilReadable(fds[0], [&] { return ::read(fds[0], &byte, 1) == 1; }, 80));
  EXPECT_FALSE(inner);
  ::close(fds[0]);
  ::close(fds[1]);
}

// A handler run inside a wait on the serial port's input (a menu item chosen
// while the receive path waits for a late byte) closes the port, waits itself
// and opens it again, as a protocol switch does. Qt is never left watching a
// closed descriptor (it would say "QSocketNotifier: Invalid socket ..." and
// drop the watch), and the outer wait still wakes on the reopened port's
// bytes. A line that hangs up does not keep the wait awake either.
TEST(QtEventLoop, AWaitOnAPortOutlivesItsCloseAndReopenInsideTheWait) {
  testsupport::Pty pty;
  ASSERT_TRUE(pty.ok());
  testsupport::ScopedComEnv com(1, pty.slavePath());
  QtEventLoop loop;
  platform::TermiosSerialPort port;
  ASSERT_TRUE(port.setPortOpen(true).isOk());
  const int handle = port.readyHandle();
  ASSERT_GE(handle, 0);
  qttest::QtLog qtLog;

  bool reopened = false;
  loop.post([&] {
    (void)port.setPortOpen(false);
    loop.runFor(60);
    reopened = port.setPortOpen(true).isOk();
    loop.runFor(20);
    pty.send({0x41});
  });
  EXPECT_TRUE(loop.runUntilReadable(handle, [&] { return port.inBufferCount().valueOr(0) > 0; }, 5000));
  EXPECT_TRUE(reopened);
  EXPECT_EQ(port.readyHandle(), handle);
  EXPECT_EQ(port.readByte(), std::optional<std::uint8_t>(0x41));
  EXPECT_EQ(qtLog.lines(), std::vector<std::string>{});

  // The far end goes: the port is gone, and the wait sleeps to its time-out.
  pty.closeMaster();
  int looks = 0;
  EXPECT_FALSE(loop.runUntilReadable(
      handle, [&] { ++looks; return port.inBufferCount().valueOr(0) > 0; }, 300));
  EXPECT_EQ(port.commEvent(), platform::comm_event::kDeviceLost);
  EXPECT_LT(looks, 40);
  EXPECT_EQ(qtLog.lines(), std::vector<std::string>{});
}

TEST(QtEventLoopDeathTest, EndProgramInATickRunsTheEndHooksAndEndsTheProcessWithItsCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        QtEventLoop loop;
        loop.addEndHook([] { std::fputs("end hook ran\n", stderr); });
        loop.startTimer(5, [&] { loop.endProgram(3); });
        loop.runFor(5000);
        std::fputs("still running\n", stderr);
        std::exit(99);
      },
      ::testing::ExitedWithCode(3), "end hook ran");
}

}  // namespace
