#pragma once
// The production test's shared state: written by the test and, while a test
// runs, by the dispatchers and decoders (answer flags, failures, report values).
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace skytally::prodtest {

struct TestState {
  std::int16_t TestRunning = 0;  // 1 while a test runs (2: the speed window of message 1000 too)
  std::int16_t TestStep = 0;     // current step, 1 to 11
  std::chrono::system_clock::time_point TestStartTime{};
  std::int16_t TestFailed = 0;
  std::int16_t TestHalted = 0;
  std::string TestFailList;
  std::array<std::string, 21> TestReport{};  // report values 0 to 20

  // The unit failed or the test was stopped: nothing more is asked of it.
  bool failedOrHalted() const { return TestFailed == 1 || TestHalted == 1; }

  // Answer flags: set to 1 by the receive path, cleared by the test.
  std::int16_t TestGotNav = 0;
  std::int16_t TestGotCNo = 0;
  std::int16_t TestGotGsv1 = 0;
  std::int16_t TestGotGsv2 = 0;
  std::int16_t TestGotGsv3 = 0;
  std::int16_t TestGotGsa3D = 0;
  std::int16_t TestGotRmc = 0;
  std::int16_t TestGotBit = 0;
  std::int16_t TestGotRid = 0;
  std::int16_t TestGotEpochDate = 0;
  std::int16_t TestGotEpochYear = 0;
  std::int16_t TestGot3DNav = 0;
  std::int16_t TestGotPosition = 0;
  std::int16_t TestGotOem = 0;
  std::int16_t TestGotFreqStat = 0;

  // Receive-timer ticks spent at the USB test's first two steps.
  std::int16_t UsbTestTicks = 0;
  std::int16_t UsbOemTicks = 0;

  // The serial test's and the USB test's steps.
  std::chrono::system_clock::time_point NavStartTime{};
  std::int16_t RetryCount = 0;
  std::string ProgressDots;

  // 1 while the test log (data file 3) is open.
  std::int16_t ReportToFile = 0;
  // File > Run Test repetitions.
  std::int16_t LoopCount = 0;

  // A unit's test has run since its report row was last written (only such a
  // unit gets a row).
  bool unitTested = false;
  // Procedures that run a test inline on the Test window (the serial test,
  // the front half of RUN, the power-up run) and end it themselves: STOP
  // only asks them to.
  int inlineRuns = 0;
  // The elapsed seconds the Test window's watchdog saw at its last tick (0
  // at RUN and in a new window).
  long WatchdogLastSeconds = 0;
  // RUN is under way (a second click waits for no one: it is ignored).
  bool runActive = false;
  // STOP or the watchdog asked the current pass to stop (File > Run Test's
  // loop reads it after the pass, whose end clears TestHalted).
  bool stopAsked = false;
  // The USB test's place in the step table (-1: no USB test; 0 waiting for
  // the unit to talk, then 1 + the step's index), the start of its current
  // round, and whether a data event is being handled (its waits let more in).
  int usbStep = -1;
  std::uint32_t usbRoundStartMs = 0;
  bool usbBusy = false;
  // EndTest is running (its wait lets the timers in).
  bool ending = false;
  // Why a device of the bench (relays, meter, USB receiver) could not be used
  // in the current run, the first reason only; told once the run has ended.
  std::string benchTrouble;
};

// Report values every end of a test writes.
inline constexpr std::size_t kVerdictSlot = 19;
inline constexpr std::size_t kTimeSlot = 20;
// The time to first fix that the USB test measured.
inline constexpr std::size_t kTtffSlot = 13;

}  // namespace skytally::prodtest
