#include "ui/receive_timer.h"

#include <string>
#include <string_view>

#include "commands/nmea_commands.h"
#include "commands/record.h"
#include "link/binary_dispatch.h"
#include "link/nmea_checksum.h"
#include "link/nmea_dispatch.h"
#include "link/nmea_seen.h"
#include "link/receive_loop.h"
#include "platform/scoped_flag.h"
#include "state/program.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/run_stop.h"
#include "windows/prodtest_window.h"

namespace skytally::ui {

namespace {

constexpr std::string_view kInitializingUsb = "Test Status: Initializing USB...";
constexpr std::string_view kGettingOemData = "Test Status: Getting OEM Data...";
constexpr std::int16_t kInitializingTickLimit = 50;
constexpr std::int16_t kOemTickLimit = 100;

// UsbSilenceTicks: the tick that finds this many silent ticks sends the
// switch; kSwitchSent marks it sent until Run or Stop.
constexpr std::int16_t kSilentTicksBeforeSwitch = 5;
constexpr std::int16_t kSwitchSent = 100;

// Characters behind the message that the main window does not show: CR LF
// of a sentence, the next packet's "FF81" after a binary packet.
constexpr std::size_t kSentenceEnd = 2;
constexpr std::size_t kNextSync = 4;
// The five four-digit header words in front of a packet's data words.
constexpr std::size_t kHeaderChars = 20;

std::string withoutLast(const std::string& text, std::size_t n) {
  return text.size() > n ? text.substr(0, text.size() - n) : std::string();
}

// A USB test step the timer watches: the ticks spent at it, and past the
// limit a failed test with the step's red status.
void watchTestStep(Program& p, std::string_view status, std::int16_t prodtest::TestState::*ticks,
                   std::int16_t limit, std::string_view failedStatus) {
  if (p.testForm().TstStatus.caption() != status) return;
  if (++(p.test.*ticks) <= limit) return;
  p.test.TestFailed = 1;
  if (p.hooks.EndTest) p.hooks.EndTest();
  forms::Label& shown = p.testForm().TstStatus;
  shown.setCaption(std::string(failedStatus));
  shown.setBackColor(forms::color::kRed);
  p.test.*ticks = 0;
}

// The serial port and the USB control each hold over an hour of input while
// the program waits (on a box left open): what did not fit is said once a run.
void tellInputOverflow(Program& p) {
  const std::size_t lost = p.gps().Comm1.takeOverflowCount() + p.USB_IO1.takeOverflowCount();
  if (lost == 0 || p.ui.toldInputOverflow) return;
  p.ui.toldInputOverflow = true;
  p.prompts.messageBox("The receiver sent more than the program could hold while it waited: " +
                           std::to_string(lost) + " bytes were lost.",
                       platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, "Skytally - Error");
}

}  // namespace

void Timer1_Timer(Program& p) {
  if (p.ui.inTimerTick) return;
  platform::ScopedFlag guard(p.ui.inTimerTick);
  p.loop.doEvents();

  if (p.test.TestRunning == 1) {
    watchTestStep(p, kInitializingUsb, &prodtest::TestState::UsbTestTicks, kInitializingTickLimit,
                  "Test Status: FAILED to Initialize USB");
    watchTestStep(p, kGettingOemData, &prodtest::TestState::UsbOemTicks, kOemTickLimit,
                  "Test Status: FAILED to Get OEM Data");
    if (p.test.TestHalted == 1) {
      if (p.hooks.EndTest) p.hooks.EndTest();
      return;
    }
  }

  if (!p.rs232()) {
    tellInputOverflow(p);
    // The test's step machine does its own switching.
    if (p.test.TestRunning == 1) return;
    if (!p.binaryData()) return;
    std::int16_t& silent = p.ui.UsbSilenceTicks;
    if (silent >= kSilentTicksBeforeSwitch && silent < kSwitchSent) {
      // The control cuts packets from here on, as after Set Rcvr's switch: a
      // receiver that talks binary already, or starts to now, is heard.
      commands::SendBinarySwitch(p);
      silent = kSwitchSent;
    }
    if (silent < kSwitchSent) ++silent;
    return;
  }
  if (p.gps().Comm1.commEvent() == platform::comm_event::kDeviceLost) {
    // What the program took before the device went away is decoded and
    // recorded first, however much a box held back.
    link::ReceiveLoop(p, link::PassEnd::WhenEmpty);
    commands::FlushRecordFile(p);
    tellInputOverflow(p);
    if (p.rec.liveRunning()) EndRunOnLostPort(p);
    return;
  }
  link::ReceiveLoop(p);
  // What the pass recorded is on the disk before the next one.
  commands::FlushRecordFile(p);
  tellInputOverflow(p);
}

void USB_IO1_InputBufferDataEvent(Program& p, std::string& dataType, std::string& bufferData,
                                  std::int16_t& packetId, std::int16_t& packetCount) {
  (void)dataType;
  if (p.ui.UsbSilenceTicks < kSwitchSent) p.ui.UsbSilenceTicks = 0;

  if (!p.binaryData()) {
    p.nav().NavRxData.setText(withoutLast(bufferData, kSentenceEnd));
  } else {
    const std::string shown = withoutLast(bufferData, kNextSync);
    p.nav().NavRxData.setText(shown);
    // A receiver that talks NMEA while binary is selected takes the program
    // along, menus and all, and a recording's settings with it; a "$" to
    // the next LF in binary data (the control cuts sentences until the
    // silence rule's switch) is no sentence.
    if (p.binaryData() && link::IsWholeSentence(bufferData)) p.options().GPSDataType[0].setValue(true);
  }

  // The packet's header, which its reader records with its words (as they
  // came) once they are all read; and its words.
  for (std::size_t k = 1; k <= 5; ++k) {
    const std::size_t at = (k - 1) * 4;
    p.rx.HdrWords[k] = bufferData.starts_with("81FF") && bufferData.size() >= at + 4 ? bufferData.substr(at, 4)
                                                                                    : std::string();
  }
  p.rx.UsbRxHex = bufferData.size() > kHeaderChars ? bufferData.substr(kHeaderChars) : std::string();

  if (!p.binaryData()) {
    link::ClearNmeaSeenWhenAllSet(p.rx);
    if (p.test.TestRunning == 1) {
      // The event's own ID and count: a packet can come this way (the control
      // still cuts packets while NMEA is selected).
      if (p.hooks.UsbTestStep) p.hooks.UsbTestStep(bufferData, packetId, packetCount);
    } else {
      link::DispatchNmeaSentence(p, bufferData);
    }
    commands::FlushRecordFile(p);
    return;
  }

  p.rx.RxMsgId = packetId;
  p.rx.RxWordCount = packetCount;
  if (p.test.TestRunning == 1) {
    if (p.hooks.UsbTestStep) p.hooks.UsbTestStep(bufferData, packetId, packetCount);
  } else if (bufferData.find('$') != std::string::npos) {
    link::DispatchNmeaSentence(p, bufferData);
  } else {
    link::DispatchBinaryMsg(p, p.rx.RxMsgId, p.rx.RxWordCount);
  }
  commands::FlushRecordFile(p);
}

namespace {

// Runs each step of a property sequence; keeps the first failure.
class Steps {
 public:
  void operator()(platform::Status st) {
    if (!st && first_) first_ = std::move(st);
  }
  platform::Status result() && { return std::move(first_); }

 private:
  platform::Status first_;
};

}  // namespace

platform::Status OpenUsbPort(Program& p) {
  usbcontrol::UsbIo& usb = p.USB_IO1;
  Steps steps;
  steps(usb.setVendorID(p.config.usbVendorId));
  steps(usb.setProductID(1000));
  steps(usb.setPortOpen(true));
  steps(usb.setPowerControl(true));
  platform::Status st = std::move(steps).result();
  if (!p.USB_IO1.powerControl()) {
    p.prompts.messageBox("error opening USB port");
    // Why, where the received data would show.
    if (!st.message.empty()) p.nav().NavRxData.setText(st.message);
  }
  return st;
}

platform::Status CloseUsbPort(Program& p) {
  usbcontrol::UsbIo& usb = p.USB_IO1;
  Steps steps;
  steps(usb.setPowerControl(false));
  steps(usb.setPortOpen(false));
  steps(usb.setEnabled(false));
  return std::move(steps).result();
}

void ResetUsbTestWatch(Program& p) {
  p.test.UsbTestTicks = 0;
  p.test.UsbOemTicks = 0;
}

}  // namespace skytally::ui
