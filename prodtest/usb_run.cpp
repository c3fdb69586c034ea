// The USB test: event-driven, inside the USB control's polling loop. Each
// data event advances the step machine; the receive timer watches the first
// steps and ends a halted test, the watchdog a silent one.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "commands/builders.h"
#include "commands/nmea_commands.h"
#include "link/binary_dispatch.h"
#include "link/nmea_dispatch.h"
#include "link/word.h"
#include "platform/scoped_flag.h"
#include "prodtest/core.h"
#include "prodtest/forms.h"
#include "prodtest/steps.h"
#include "state/program.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/receive_timer.h"
#include "ui/run_stop.h"

namespace skytally::prodtest {

namespace {

constexpr int kWaitingForUnit = 0;
constexpr std::int16_t kUsbProductId = 1000;

const Step* current(const Program& p) {
  const int i = p.test.usbStep - 1;
  return i >= 0 && i < static_cast<int>(kSteps.size()) ? &kSteps[static_cast<std::size_t>(i)] : nullptr;
}

// Message ID and word count from a packet's text as the control delivers it:
// the header words in conventional order, "81FF" first.
std::optional<std::pair<std::int16_t, std::int16_t>> packetHeader(std::string_view text) {
  constexpr std::size_t kHeaderDigits = 12;
  if (text.size() < kHeaderDigits || !text.starts_with("81FF")) return std::nullopt;
  const link::Word id = link::wordOfText(text.substr(4, 4));
  const link::Word count = link::wordOfText(text.substr(8, 4));
  if (!id.valid || !count.valid) return std::nullopt;
  return std::make_pair(static_cast<std::int16_t>(id.value), static_cast<std::int16_t>(count.value));
}

void sendRequests(Program& p, const Step& step) {
  for (int i = 0; i < step.requests; ++i) step.request(p);
  p.test.usbRoundStartMs = p.loop.nowMs();
}

void enter(Program& p, std::size_t index);

// The unit has passed the steps.
void finish(Program& p) {
  p.test.usbStep = -1;
  SetStatus(p, "Test Status: Return UUT to NMEA mode...");
  p.testForm().TstProgress.setValue(100);
  p.test.ProgressDots.clear();
  EndTest(p);
}

// After a step: its stage name, its check (the TTFF limit for that step),
// its progress; then the next step.
void completed(Program& p, std::size_t index) {
  TestState& t = p.test;
  const Step& step = kSteps[index];
  if (!step.stageAfter.empty()) t.TestFailList = step.stageAfter;
  if (index == kTtffStep) {
    const std::int64_t ttff = ShowTtff(p);
    t.TestReport[kTtffSlot] = std::to_string(ttff);
    if (ttff > kTtffLimitSeconds) {
      t.TestFailed = 1;
      t.TestFailList = "TTFF";
    }
  }
  if (t.failedOrHalted()) {
    t.usbStep = -1;
    EndTest(p);
    return;
  }
  p.testForm().TstProgress.setValue(step.progressAfter);
  t.ProgressDots.clear();
  if (index == kRestartStep) {
    // The time to first fix counts from the restart (the USB link keeps its
    // speed: no port switch).
    p.testForm().TstNavMode.setCaption("- - -");
    t.NavStartTime = p.loop.now();
  }
  const std::size_t next = index + 1;
  if (next >= kSteps.size()) return finish(p);
  enter(p, next);
}

void enter(Program& p, std::size_t index) {
  TestState& t = p.test;
  const Step& step = kSteps[index];
  t.usbStep = static_cast<int>(index) + 1;
  SetStatus(p, step.status);
  t.TestStep = step.number;
  if (step.flag == nullptr) {
    step.request(p);
    return completed(p, index);
  }
  t.*step.flag = 0;
  t.TestFailList.clear();
  t.RetryCount = 0;
  sendRequests(p, step);
}

// A round without the answer: dots on the status, the time-out, or the
// requests again.
void roundOver(Program& p, const Step& step) {
  TestState& t = p.test;
  ++t.RetryCount;
  t.ProgressDots += '.';
  std::string shown(step.status);
  SetStatus(p, shown.append(t.ProgressDots));
  if (t.RetryCount >= step.rounds) {
    t.TestFailList = "Timeout Error";
    t.TestFailed = 1;
    t.usbStep = -1;
    EndTest(p);
    return;
  }
  sendRequests(p, step);
}

}  // namespace

void GetUSBGoing(Program& p) {
  TestState& t = p.test;
  usbcontrol::UsbIo& usb = p.USB_IO1;
  ui::NavigationFm& nav = p.nav();
  // A Run of the main window polls the receiver: it stops (lamps, menus and
  // all) and the test takes the receiver over.
  if (usb.enabled() && nav.Timer1.enabled()) ui::MnuFileTypeRun_Click(p, 0);
  t.usbStep = kWaitingForUnit;
  ui::ResetUsbTestWatch(p);
  (void)usb.setVendorID(p.config.usbVendorId);
  (void)usb.setProductID(kUsbProductId);
  (void)usb.setDataType("NMEA");
  constexpr std::string_view kUnreachable = "Could not reach the USB receiver.";
  NoteBenchTrouble(p, kUnreachable, usb.setPortOpen(true));
  (void)usb.setPowerControl(true);
  nav.Timer1.setInterval(100);
  nav.Timer1.setEnabled(true);
  // The control's polling loop: returns when the test's end sets Enabled False.
  if (t.TestRunning == 1) NoteBenchTrouble(p, kUnreachable, usb.setEnabled(true));
  // A receiver that went away ends the loop early: the test then ends as a
  // silent unit's does (the watchdog halts it, the receive timer ends it).
  if (t.TestRunning == 1) (void)p.loop.runUntil([&] { return t.TestRunning != 1 || p.loop.ended(); });
  t.usbStep = -1;
}

void UsbTestStep(Program& p, std::string& text, std::int16_t& id, std::int16_t& count) {
  TestState& t = p.test;
  const bool sentence = text.find('$') != std::string::npos;
  if (t.usbStep < 0) {
    // Test state without a USB test (the log menu sets it): the usual paths.
    if (sentence) {
      link::DispatchNmeaSentence(p, text);
    } else {
      link::DispatchBinaryMsg(p, id, count);
    }
    return;
  }
  // Events that come in during the machine's own waits are not its answers.
  if (t.usbBusy) return;
  platform::ScopedFlag busy(t.usbBusy);
  ShowTestTime(p);

  if (t.usbStep == kWaitingForUnit) {
    // The unit talks: on to its native protocol and the steps.
    commands::SetBinaryMode(p);
    commands::SendMsg1102(p);
    commands::SendMsg1003(p);
    commands::SendMsg1012(p);
    p.testForm().TstProgress.setValue(10);
    if (t.TestRunning == 1 && t.usbStep == kWaitingForUnit) enter(p, 0);
    return;
  }
  if (sentence) {
    link::DispatchNmeaSentence(p, text);
  } else {
    // A packet while NMEA is selected (chosen meanwhile) takes the program
    // back to binary; it goes by its own header's ID and count (the event's
    // when its text has none).
    if (!p.binaryData()) p.options().GPSDataType[1].setValue(true);
    const auto header = packetHeader(text);
    p.rx.RxMsgId = header ? header->first : id;
    p.rx.RxWordCount = header ? header->second : count;
    link::DispatchBinaryMsg(p, p.rx.RxMsgId, p.rx.RxWordCount);
  }
  const Step* step = current(p);
  if (step == nullptr) return;
  if (t.failedOrHalted()) {
    t.usbStep = -1;
    EndTest(p);
    return;
  }
  if (t.*step->flag == 1) return completed(p, static_cast<std::size_t>(t.usbStep - 1));
  if (p.loop.nowMs() - t.usbRoundStartMs >= static_cast<std::uint32_t>(step->polls) * 1000u) roundOver(p, *step);
}

}  // namespace skytally::prodtest
