/*
 * Carries a test from click to verdict and serves the Test window's menus. A RUN click and the
 * File menu's loop both go through runOnce, which resets p.test, starts the watchdog and picks the
 * serial test or, for the USB unit, the fixture's front half followed by the USB step machine.
 * STOP and the watchdog raise flags in p.test, which the front half checks after its steps; STOP
 * also calls EndTest when no inline run is under way.
 */
#include "prodtest/window.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "commands/settings_ini.h"
#include "link/delay.h"
#include "platform/numtext.h"
#include "platform/scoped_flag.h"
#include "prodtest/core.h"
#include "prodtest/fixture.h"
#include "prodtest/forms.h"
#include "prodtest/inline_run.h"
#include "prodtest/meter.h"
#include "prodtest/serial_run.h"
#include "state/program.h"
#include "ui/about_splash.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/receive_timer.h"

namespace skytally::prodtest {

namespace {

constexpr std::string_view kPartNumber = "ZR41-M300-007";
constexpr std::size_t kPartNumberSlot = 0;
constexpr int kEndBeeps = 20;
constexpr std::int32_t kLoopPauseMs = 6000;
constexpr std::string_view kTimePrefix = "Test Time = ";

constexpr std::string_view kHowToRun =
    "Connect the UUT's USB Cable to the Test Adapter\r\r"
    "Place the UUT on top of the Re-Rad Antenna Adapter\r\r"
    "Click the 'RUN' Command Button\r\r"
    "=================================\r"
    "NOTE: HP34401A DMM IEEE ADDR=22\r"
    "=================================";
constexpr std::string_view kHowToRunTitle = "Velmira USB Test - How To Run";

// The serial port, menus and settings file for a serial unit type.
struct SerialUnit {
  // Index 1 is the button Program::binaryData() reads, so the Ombrel is set to binary and the
  // serial Velmira is not.
  int dataType;  // GPSDataType index
  std::string_view settings;
  int speedItem;  // MnuComSpeed index checked
};
constexpr SerialUnit kOmbrel{1, "9600,n,8,1", 5};
constexpr SerialUnit kSerialVelmira{0, "4800,n,8,1", 4};

void prepareSerialPort(Program& p, const SerialUnit& unit) {
  p.options().IO_Mode[0].setValue(true);
  p.options().GPSDataType[unit.dataType].setValue(true);
  ReopenSerialPort(p, unit.settings, unit.speedItem);
}

std::string timeText(std::int64_t seconds) {
  std::string text(kTimePrefix);
  text.append(std::to_string(seconds)).append(" sec");
  return text;
}

// The end of a front half that failed or was stopped.
void frontHalfEnd(Program& p) {
  TestState& t = p.test;
  (void)WritePort(p, FixturePort::kRelays, FixturePort::kAllOff);
  link::Delay(p, 100);
  t.TestReport[kVerdictSlot] = ShowVerdict(p);
  (void)ui::CloseUsbPort(p);
  // Read once, so that window and report agree: 42 seconds give "Test Time = 42 sec" in the
  // caption and "42" in the time slot.
  const std::int64_t seconds = ElapsedSeconds(p);
  p.testForm().TstTimeLog.setCaption(timeText(seconds));
  t.TestReport[kTimeSlot] = std::to_string(seconds);
  // Cleared only after ShowVerdict, so a halt still stands while the verdict is made. TestFailed
  // keeps its value until the next run resets it.
  t.TestHalted = 0;
  t.TestRunning = 0;
  for (int i = 0; i < kEndBeeps; ++i) p.prompts.beep();
  WriteTestLogRow(p);
  p.testForm().setMousePointer(forms::MousePointer::Default);
}


void setProgress(Program& p, int value) { p.testForm().TstProgress.setValue(value); }

// Power-up and supply current through the fixture, then the USB test.
void usbFrontHalf(Program& p) {
  TestState& t = p.test;
  {
    // While this object lives the run counts as inline: STOP only raises flags, and frontHalfEnd
    // does the closing work. The block must end before GetUSBGoing, where STOP has to call EndTest
    // itself.
    InlineRun inline_(t);
    ui::frmOptions& options = p.options();
    options.IO_Mode[1].setValue(true);
    options.GPSDataType[0].setValue(true);
    StartOfTest(p);
    t.TestReport[kPartNumberSlot] = kPartNumber;

    SetStatus(p, "Test Status: Power Up External Supply...", banner::kUnderWay);
    setProgress(p, 2);
    PowerUpExt(p);
    // Set before the check, so that on a failure the list names the step just done.
    t.TestFailList = "Power Up External";
    if (p.test.failedOrHalted()) return frontHalfEnd(p);

    SetStatus(p, "Test Status: Measure UUT Current...");
    setProgress(p, 4);
    p.testForm().TstTimeLog.setCaption(timeText(ElapsedSeconds(p)));
    CurrentTest(p);
    t.TestFailList = "PS Current Test";
    if (p.test.failedOrHalted()) return frontHalfEnd(p);

    SetStatus(p, "Test Status: Starting UUT...");
    setProgress(p, 6);
    (void)PowerUpUsb(p);  // a failed write shows at the USB test's start
    t.TestFailList = "USB Power Up";
    if (p.test.failedOrHalted()) return frontHalfEnd(p);

    SetStatus(p, "Test Status: Initializing USB...");
    link::Delay(p, 1000);
    if (p.test.failedOrHalted()) return frontHalfEnd(p);
    t.TestStep = 1;
    setProgress(p, 8);
  }
  // From here STOP ends the test itself.
  GetUSBGoing(p);
}

void runOnce(Program& p) {
  TestState& t = p.test;
  // Use this reference only before the test: the window may be closed during it, so the end looks
  // the window up again with find.
  Test& window = p.testForm();
  t.TestRunning = 1;
  t.UsbTestTicks = 0;
  p.test.WatchdogLastSeconds = 0;
  window.Watchdog.setEnabled(true);
  t.TestFailed = 0;
  t.TestHalted = 0;
  t.stopAsked = false;
  t.unitTested = true;
  t.benchTrouble.clear();
  p.nav();  // loaded hidden while the test runs

  TestOptions& options = p.testOptions();
  const bool ombrel = options.OpUutType[2].value();
  if (ombrel || options.OpUutType[0].value()) {
    prepareSerialPort(p, ombrel ? kOmbrel : kSerialVelmira);
    Run232Test(p);
    // The serial test leaves the end of the run to its caller; it writes no
    // report row.
    t.TestRunning = 0;
    t.unitTested = false;
  } else {
    usbFrontHalf(p);
  }
  // The window may have been closed meanwhile.
  if (Test* still = p.forms.find<Test>()) still->Watchdog.setEnabled(false);
  // The verdict is up: now why the bench let the unit down, if it did.
  ShowBenchTrouble(p);
}

// A handler delivered inside a receive pass or timer tick waits for them.
bool deferredFromReceive(Program& p, void (*handler)(Program&, int), int index) {
  // The posted call enters the handler from the top and so meets this test again, and is posted
  // once more if a receive pass or tick is then under way. Handlers must therefore call this
  // first, before they change any state.
  if (!p.rx.receiving && !p.ui.inTimerTick) return false;
  p.loop.post([&p, handler, index] { handler(p, index); });
  return true;
}

void runClick(Program& p, int) {
  if (deferredFromReceive(p, runClick, 0)) return;
  if (p.test.runActive) return;
  platform::ScopedFlag active(p.test.runActive);
  runOnce(p);
}

void runLoops(Program& p, int) {
  if (deferredFromReceive(p, runLoops, 0)) return;
  if (p.test.runActive) return;
  TestState& t = p.test;
  // A LoopCount of 3 gives three passes with two pauses of 6 s between them; 0 or a negative count
  // gives no pass. STOP is looked for both after the pass and after the pause, since it can come
  // in either.
  for (int i = 1; i <= t.LoopCount; ++i) {
    {
      platform::ScopedFlag active(t.runActive);
      runOnce(p);
    }
    // The end of a test clears the halt flag: what counts is a stop asked
    // for during the pass.
    if (t.stopAsked || p.loop.ended()) break;
    if (i < t.LoopCount) link::Delay(p, kLoopPauseMs);
    if (t.stopAsked) break;
  }
  if (t.ReportToFile == 1) CloseTestLog(p);
}

}  // namespace

void TstRun_Click(Program& p) { runClick(p, 0); }

void TstStop_Click(Program& p) {
  TestState& t = p.test;
  t.TestHalted = 1;
  // Kept apart from TestHalted, which the end of a test clears: runLoops reads this one afterwards
  // to know that no further pass is wanted.
  t.stopAsked = true;
  Test& window = p.testForm();
  window.TstProgress.setValue(0);
  SetStatus(p, "Test Status: Stopped", banner::kStopped);
  // A test running inline ends at its next check, with its own banner.
  if (t.inlineRuns == 0) EndTest(p);
}

// Judges progress by the caption, not the clock, because the caption stands still once the test
// stops updating it. With 20 stored, "Test Time = 45 sec" reads as 45, is stored and passes; if
// the next tick reads 45 again, the test is halted. Text written to this caption must keep
// kTimePrefix, or no seconds are found in it. Only flags are set here; ending the run is left to
// the code that checks them.
void Watchdog_Timer(Program& p) {
  Test& window = p.testForm();
  const std::string& shown = window.TstTimeLog.caption();
  const std::string_view rest =
      shown.starts_with(kTimePrefix) ? std::string_view(shown).substr(kTimePrefix.size()) : std::string_view();
  const auto seconds = static_cast<long>(numtext::leadingNumber(rest));
  if (seconds > p.test.WatchdogLastSeconds) {
    p.test.WatchdogLastSeconds = seconds;
    return;
  }
  TestState& t = p.test;
  t.TestFailList = "Program Locked Up";
  window.TstStatus.setBackColor(banner::kStopped);
  t.TestFailed = 1;
  t.TestHalted = 1;
  t.stopAsked = true;
}

std::int16_t LoopCountOf(std::string_view answer) {
  // "2.5" gives 2 and "3.5" gives 4. The clamp has to come before the cast: 40000 becomes 32767,
  // where a bare cast would wrap it to -25536.
  const std::int64_t n = numtext::roundHalfEven(numtext::wholeNumber(answer).value_or(0));
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(n, std::numeric_limits<std::int16_t>::min(),
                                                             std::numeric_limits<std::int16_t>::max()));
}

void mnuTestFileType_Click(Program& p, int index) {
  switch (index) {
    case 0:
      runLoops(p, 0);
      break;
    case 1:
      p.forms.get<ui::frmSplash>().show();
      break;
    case 2:
      // The test is ended before the log is closed, so a row written by that end still finds the
      // file open.
      EndTest(p);
      CloseTestLog(p);
      p.loop.endProgram(0);
    default:
      break;
  }
}

void mnuTestOptionsType_Click(Program& p, int index) {
  switch (index) {
    case 0:
      p.testOptions().show();
      break;
    case 1:
      // Only the first reason is kept, so one left from an earlier run would hide what this
      // power-up meets.
      p.test.benchTrouble.clear();
      (void)PowerUpInitUsb(p);
      ShowBenchTrouble(p);
      break;
    case 2:
      // Puts the program in its test state without a USB test: usbStep stays -1, and UsbTestStep
      // then hands data to the usual dispatchers.
      p.test.TestRunning = 1;
      (void)OpenTestLog(p);
      break;
    case 3: {
      const auto answer = p.prompts.inputBox("How many Loops would you like the Test to Run?", "Test Loops", "1");
      p.test.LoopCount = answer ? LoopCountOf(*answer) : 0;
      break;
    }
    default:
      break;
  }
}

void mnuTestHelpType_Click(Program& p, int index) {
  switch (index) {
    case 0:
      p.prompts.messageBox(kHowToRun, platform::MsgButtons::Ok, platform::MsgIcon::Question, kHowToRunTitle);
      break;
    case 1:
      p.forms.get<ui::frmAbout>().show();
      break;
    default:
      break;
  }
}

void Form_QueryUnload(Program& p) {
  (void)ui::CloseUsbPort(p);
  CloseTestLog(p);
  p.loop.endProgram(0);
}

}  // namespace skytally::prodtest
