/*
 * Runs the production test of a unit on the serial port, from opening the port to the verdict.
 * Run232Test prepares the port, lets runSteps walk the kSteps table in order, then cleans up. For
 * a step that awaits an answer, requestAndPoll keeps calling the receive loop until the decoders
 * raise the step's flag. Progress and outcome travel through TestState, not return values:
 * TestStep tells the decoders where the run is, and TestFailed, TestHalted and TestFailList say
 * how it ended.
 */
#include "prodtest/serial_run.h"

#include <array>
#include <string>

#include "commands/builders.h"
#include "commands/nmea_commands.h"
#include "commands/settings_ini.h"
#include "link/delay.h"
#include "link/receive_loop.h"
#include "platform/numtext.h"
#include "prodtest/core.h"
#include "prodtest/fixture.h"
#include "prodtest/forms.h"
#include "prodtest/inline_run.h"
#include "prodtest/steps.h"
#include "state/program.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/receive_timer.h"

namespace skytally::prodtest {

namespace {

constexpr std::size_t kDotsLimit = 35;
constexpr std::string_view kSerialSpeed = "9600,n,8,1";
constexpr int kSerialSpeedItem = 5;  // COM > 9600

// Requests and polls until the answer's flag is up, the run is stopped or
// the rounds run out ("Timeout Error"). An answer in the last round still
// ends the step done.
void requestAndPoll(Program& p, const Step& step, bool wrapDots) {
  TestState& t = p.test;
  // Lowers the flag so that an earlier answer cannot end this step at once. The first step is
  // known by its address, so step must refer to the table entry itself, not a copy.
  if (&step != &kSteps.front()) t.*step.flag = 0;  // the first relies on the clearing at the start
  t.TestFailList.clear();
  t.RetryCount = 0;
  for (;;) {
    if (t.*step.flag == 1) return;
    for (int i = 0; i < step.requests; ++i) step.request(p);
    // The limits multiply: 5 polls of a second over 30 rounds wait about 150 seconds, and the TTFF
    // step's 600 rounds about 3000. An answer or a stop cuts the round short.
    for (int i = 0; i < step.polls; ++i) {
      link::ReceiveLoop(p);
      link::Delay(p, 1000);
      if (t.*step.flag == 1 || t.TestHalted == 1) break;
    }
    if (t.TestHalted == 1) return;
    ++t.RetryCount;
    t.ProgressDots += '.';
    // Only the TTFF step wraps: over 600 rounds its dots would outgrow the status line, so the
    // 36th dot starts again at three. The other steps end by 30 rounds.
    if (wrapDots && t.ProgressDots.size() > kDotsLimit) t.ProgressDots = "...";
    std::string shown(step.status);
    SetStatus(p, shown.append(t.ProgressDots));
    if (t.*step.flag == 1) return;
    if (t.RetryCount >= step.rounds) {
      t.TestFailList = "Timeout Error";
      t.TestFailed = 1;
      return;
    }
  }
}

// Both unit types go on at 9600 baud after the restart.
void switchPortTo9600(Program& p) {
  link::Delay(p, 5000);
  ReopenSerialPort(p, kSerialSpeed, kSerialSpeedItem);
}

void stepsDone(Program& p, int progress) {
  p.testForm().TstProgress.setValue(progress);
  p.test.ProgressDots.clear();
  link::Delay(p, 100);
}

// The stages and steps; returns at the first failure or stop.
void runSteps(Program& p) {
  TestState& t = p.test;
  SetStatus(p, "Test Status: Opening COM Port...");
  t.TestFailList = "Power Up External";
  if (p.test.failedOrHalted()) return;
  ShowTestTime(p);
  t.TestFailList = "PS Current Test";
  if (p.test.failedOrHalted()) return;
  t.TestFailList = "USB Power Up";
  if (p.test.failedOrHalted()) return;
  link::Delay(p, 3000);
  t.TestFailList = "Initializing USB";
  if (p.test.failedOrHalted()) return;
  link::Delay(p, 100);

  SetStatus(p, "Test Status: Setting UUT to Binary Mode...");
  commands::SetBinaryMode(p);
  commands::SendMsg1102(p);
  commands::SendMsg1003(p);
  commands::SendMsg1012(p);
  t.TestFailList = "Unable to Set Binary Mode";
  if (p.test.failedOrHalted()) return;
  p.testForm().TstProgress.setValue(10);
  t.ProgressDots.clear();
  link::Delay(p, 1000);

  for (std::size_t i = 0; i < kSteps.size(); ++i) {
    const Step& step = kSteps[i];
    SetStatus(p, step.status);
    // Set before the request goes out, since the decoders look at it when an answer comes. Numbers
    // repeat, 3 standing at indexes 0 and 2, so the special cases below compare i instead.
    t.TestStep = step.number;
    if (step.flag != nullptr) {
      requestAndPoll(p, step, i == kTtffStep);
    } else {
      step.request(p);
    }
    if (i == kRestartStep) switchPortTo9600(p);
    // A stage name replaces what the wait left: a timeout in step 7 ends as "C/No", while in step
    // 8, which has no stage name, "Timeout Error" stays.
    if (!step.stageAfter.empty()) t.TestFailList = step.stageAfter;
    if (i == kTtffStep) {
      // A stop alone takes effect at the next step's check.
      if (t.TestFailed == 1) return;
      if (ShowTtff(p) > kTtffLimitSeconds) {
        t.TestFailed = 1;
        t.TestFailList = "TTFF";
        return;
      }
    } else if (p.test.failedOrHalted()) {
      return;
    }
    if (i == kRestartStep) {
      p.testForm().TstProgress.setValue(step.progressAfter);
      t.ProgressDots.clear();
      p.testForm().TstNavMode.setCaption("- - -");
      // Taken after the five-second wait and the reopening, so neither counts in a time measured
      // from here.
      t.NavStartTime = p.loop.now();
      link::Delay(p, 100);
      continue;
    }
    stepsDone(p, step.progressAfter);
  }
  SetStatus(p, "Test Status: Return UUT to NMEA mode...");
  p.testForm().TstProgress.setValue(100);
  t.ProgressDots.clear();
}

}  // namespace

void ReopenSerialPort(Program& p, std::string_view settings, int speedItem) {
  platform::SerialPort& comm = p.gps().Comm1;
  (void)comm.setPortOpen(false);
  (void)comm.setSettings(settings);
  ui::NavigationFm& nav = p.nav();
  for (int item = 4; item <= 6; ++item) nav.MnuComSpeed[item].setChecked(item == speedItem);
  (void)comm.setPortOpen(true);
  commands::WriteIniValue(p, commands::ini::BaudRate, comm.settings());
}

void Run232Test(Program& p) {
  TestState& t = p.test;
  InlineRun inline_(t);
  StartOfTest(p);
  p.testForm().TstStatus.setBackColor(banner::kUnderWay);

  platform::SerialPort& comm = p.gps().Comm1;
  platform::Status opened = comm.setPortOpen(true);
  if (opened.code == platform::err::kPortAlreadyOpen) {
    (void)comm.setPortOpen(false);
    link::Delay(p, 200);
    (void)p.gps().Comm1.setPortOpen(true);
  } else if (!opened) {
    p.prompts.messageBox("Could not open port.");
    p.gps().RunFlag.setChecked(false);
    p.gps().LED.setBackColor(forms::color::kRed);
    return;
  }
  (void)p.gps().Comm1.setInputMode(p.binaryData() ? platform::InputMode::Binary : platform::InputMode::Text);

  // The lines below run alike after a pass, a failure or a stop, so the relays are switched off in
  // each case.
  runSteps(p);

  (void)WritePort(p, FixturePort::kRelays, FixturePort::kAllOff);
  link::Delay(p, 100);
  (void)ShowVerdict(p);
  (void)ui::CloseUsbPort(p);
  ShowTestTime(p);
  // Cleared last, so that a stop is still on record while the verdict is shown.
  t.TestHalted = 0;
}

}  // namespace skytally::prodtest
