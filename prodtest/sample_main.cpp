#include "prodtest/sample_main.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "link/binary_dispatch.h"
#include "link/binary_framers.h"
#include "link/nmea_dispatch.h"
#include "link/nmea_seen.h"
#include "link/pkt_stats.h"
#include "link/word.h"
#include "platform/hex.h"
#include "state/program.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "usbcontrol/velmira_sys_calls.h"

namespace skytally::prodtest {

namespace {

constexpr std::string_view kNotConfiguredToRun = "Not configured to run!";
constexpr std::string_view kCannotPower = "Can't turn Power ON!  Not configured!";
constexpr std::string_view kNoParameters =
    " Systems Parameters have not been set.  Please see Options:Set Parameter";
constexpr std::string_view kAboutTitle = "About Help";
constexpr std::string_view kDefaultProductIdHex = "1000";
// A receiver sends a few dozen reports a second; a device that sends faster
// than they are read still lets the pass end (what waits is read next pass).
constexpr int kMaxReportsPerPass = 1000;
constexpr std::string_view kHalted = " Halted";
constexpr std::string_view kNoReceiverOpen = "no USB receiver is open";
// Power command values of this application.
constexpr std::uint8_t kPowerOn = 2;
constexpr std::uint8_t kPowerOff = 8;

// The five four-digit header words in front of a packet's data words.
constexpr std::size_t kHeaderChars = 20;
constexpr std::string_view kHexChars = "0123456789ABCDEFabcdef";

// Finds nothing: the bus of a program run without one.
class NoDevices final : public platform::Hid {
 public:
  platform::Result<std::vector<platform::HidDeviceInfo>> enumerate() override {
    return std::vector<platform::HidDeviceInfo>{};
  }
  platform::Result<std::unique_ptr<platform::HidDevice>> open(const std::string& path) override {
    return platform::Status::fail(platform::err::kDeviceUnavailable, path + ": no such device");
  }
};

usbcontrol::VelmiraSysCalls& sysCalls(Program& p) {
  SampleState& s = p.sample;
  if (!s.sysCalls) {
    static NoDevices none;
    s.sysCalls = std::make_unique<usbcontrol::VelmiraSysCalls>(s.hid != nullptr ? *s.hid : none, p.loop);
  }
  return *s.sysCalls;
}

// The value of "&H" and up to four hex digits; none for anything else.
std::optional<std::uint16_t> hexId(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  unsigned v = 0;
  for (char c : text) {
    const int d = link::hexDigit(c);
    if (d < 0) return std::nullopt;
    v = (v << 4) | static_cast<unsigned>(d);
  }
  return static_cast<std::uint16_t>(v);
}

SampleMain& window(Program& p) { return p.forms.get<SampleMain>(); }

void formLoad(Program& p) {
  p.sample.VendorIdHex = std::to_string(p.config.usbVendorId);
  p.sample.ProductIdHex = std::string(kDefaultProductIdHex);
  sysCalls(p).CloseHid();
}

void cmdRunClick(Program& p, SampleMain& f) {
  if (!p.sample.DeviceConfigured) {
    p.prompts.messageBox(kNotConfiguredToRun);
    return;
  }
  f.Timer1.setTimerEnabled(true);
  f.Status.setCaption("Running");
}

void cmdStopClick(Program& p, SampleMain& f) {
  if (!p.sample.DeviceConfigured) return;
  f.Timer1.setTimerEnabled(false);
  f.Status.setCaption(std::string(kHalted));
}

void cmdPowerControlClick(Program& p, SampleMain& f) {
  if (!p.sample.DeviceConfigured) {
    p.prompts.messageBox(kCannotPower);
    return;
  }
  usbcontrol::VelmiraSysCalls& hid = sysCalls(p);
  if (p.sample.PowerOn) {
    (void)hid.SendVelmiraUSBCmd(usbcontrol::cmd::kPower, kPowerOff);
    f.Status.setCaption("Power Off");
  } else {
    (void)hid.SendVelmiraUSBCmd(usbcontrol::cmd::kPower, kPowerOn);
    f.Status.setCaption("Power On");
  }
  p.sample.PowerOn = !p.sample.PowerOn;
}

void mAboutClick(Program& p) {
  p.prompts.messageBox(
      "    Tessaron Velmira.  Sample Application   \r\r        September 1, 2000  Rev 0.1A         ",
      platform::MsgButtons::Ok, platform::MsgIcon::None, kAboutTitle);
}

void mExitClick(Program& p, SampleMain& f) {
  f.hide();
  p.nav().show();
}

// Opens the window's serial port on COM1 or COM2; false (menu checks left)
// when it cannot.
bool openComm(Program& p, int port) {
  platform::SerialPort* comm = p.sample.comm;
  if (comm == nullptr) return false;
  const bool opened = (!comm->portOpen() || comm->setPortOpen(false)) && comm->setCommPort(port) &&
                      comm->setPortOpen(true);
  // Whatever step failed, the flag says how the port was left.
  p.sample.PortIsOpen = comm->portOpen();
  return opened;
}

bool closeComm(Program& p) {
  platform::SerialPort* comm = p.sample.comm;
  if (comm != nullptr && comm->portOpen() && !comm->setPortOpen(false)) return false;
  p.sample.PortIsOpen = false;
  return true;
}

void checkComm(SampleMain& f, int port) {
  f.mComm1.setChecked(port == 1);
  f.mComm2.setChecked(port == 2);
  f.mCommNone.setChecked(port == 0);
}

void velmiraIdActivate(Program& p, Velmira_ID& f) {
  SampleState& s = p.sample;
  s.IdDialogBusy = true;
  for (int i : f.txtHexNum.indexes()) f.txtHexNum[i].setLocked(!s.IdEditMode);
  f.CancelButton.setVisible(s.IdEditMode);
  // Showing the IDs only, OK is the one way out, and Escape takes it.
  f.OKButton.setCancel(!s.IdEditMode);
  f.txtHexNum[0].setText(s.VendorIdHex);
  f.txtHexNum[1].setText(s.ProductIdHex);
  s.IdDialogBusy = false;
}

void txtHexNumChange(Program& p, Velmira_ID& f, int index) {
  if (p.sample.IdDialogBusy) return;
  forms::TextBox& field = f.txtHexNum[index];
  std::string text = field.text();
  std::size_t caret = field.selStart();
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  if (caret > 0 && caret <= text.size() && kHexChars.find(text[caret - 1]) == std::string_view::npos) {
    text.erase(caret - 1, 1);
    --caret;
  }
  if (text == field.text()) return;
  field.setText(std::move(text));
  field.setSelStart(caret);
}

void okButtonClick(Program& p, Velmira_ID& f) {
  if (p.sample.IdEditMode) {
    p.sample.VendorIdHex = f.txtHexNum[0].text();
    p.sample.ProductIdHex = f.txtHexNum[1].text();
    p.sample.DeviceConfigured = true;
  }
  f.hide();
}

}  // namespace

void AttachSampleMain(Program& p, SampleMain& f) {
  // A new window has switched no power and opened no port.
  p.sample.PowerOn = false;
  p.sample.PortIsOpen = false;
  f.onLoad = [&p] { formLoad(p); };
  f.mOpen.onClick = [&p] { OpenHidDevice(p); };
  f.mClose.onClick = [&p] {
    if (p.sample.DeviceConfigured) CloseHid(p);
  };
  f.mExit.onClick = [&p, &f] { mExitClick(p, f); };
  f.mComm1.onClick = [&p, &f] {
    if (openComm(p, 1)) checkComm(f, 1);
  };
  f.mComm2.onClick = [&p, &f] {
    if (openComm(p, 2)) checkComm(f, 2);
  };
  f.mCommNone.onClick = [&p, &f] {
    if (closeComm(p)) checkComm(f, 0);
  };
  f.mSetParameters.onClick = [&p] { ShowVelmiraId(p, true); };
  f.mDisplayVelmiraInfo.onClick = [&p] {
    p.loop.doEvents();
    ShowVelmiraId(p, false);
  };
  f.mAbout.onClick = [&p] { mAboutClick(p); };
  f.cmdRun.onClick = [&p, &f] { cmdRunClick(p, f); };
  f.cmdStop.onClick = [&p, &f] { cmdStopClick(p, f); };
  f.cmdPowerControl.onClick = [&p, &f] { cmdPowerControlClick(p, f); };
  f.Timer1.onTimer = [&p] {
    ReadHidReports(p);
    p.loop.doEvents();
  };
}

void AttachVelmiraId(Program& p, Velmira_ID& f) {
  p.sample.IdEditMode = false;
  p.sample.IdDialogBusy = false;
  f.onActivate = [&p, &f] { velmiraIdActivate(p, f); };
  for (int i : f.txtHexNum.indexes()) f.txtHexNum[i].onChange = [&p, &f, i] { txtHexNumChange(p, f, i); };
  f.OKButton.onClick = [&p, &f] { okButtonClick(p, f); };
  f.CancelButton.onClick = [&f] { f.hide(); };
}

void ShowVelmiraId(Program& p, bool editMode) {
  Velmira_ID& dialog = p.forms.get<Velmira_ID>();
  p.sample.IdEditMode = editMode;
  dialog.show();
  // Showing it activates it.
  velmiraIdActivate(p, dialog);
}

void ShowSampleMain(Program& p) { window(p).show(); }

void OpenHidDevice(Program& p) {
  SampleState& s = p.sample;
  if (!s.DeviceConfigured) {
    p.prompts.messageBox(kNoParameters);
    return;
  }
  usbcontrol::VelmiraSysCalls& hid = sysCalls(p);
  const auto vendor = hexId(s.VendorIdHex);
  const auto product = hexId(s.ProductIdHex);
  // IDs that are no 16-bit numbers name no device.
  if (!vendor || !product) {
    hid.CloseHid();
    window(p).Status.setCaption("False - " + s.VendorIdHex + ":" + s.ProductIdHex + " are no USB IDs");
    return;
  }
  if (!hid.OpenReceiver(*vendor, *product, true)) {
    hid.CloseHid();
    window(p).Status.setCaption("False - " + hid.failure());
    return;
  }
  window(p).Status.setCaption("True");
}

void CloseHid(Program& p) { sysCalls(p).CloseHid(); }

void ReportBytesToText(Program& p, std::span<const std::uint8_t> data) {
  SampleState& s = p.sample;
  for (std::uint8_t b : data) {
    if (auto sentence = s.sentences.feed(b)) {
      s.UsbSentence = std::move(*sentence);
      p.nav().NavRxData.setText(s.UsbSentence);
    }
  }
  link::ClearNmeaSeenWhenAllSet(p.rx);
}

namespace {

// The words of the body the last header announced: its count + 1.
std::size_t bodyWords(const link::ReceiveState& rx) {
  return static_cast<std::size_t>(static_cast<std::uint16_t>(rx.RxWordCount)) + 1;
}

// The packet is done with: the next byte hunts for a sync.
void endPacket(Program& p) {
  p.sample.rx.RxState = 1;
  p.sample.rx.UsbRxHex.clear();
  p.nav().NavRxData.setText("");
}

}  // namespace

void HexReportToBinary(Program& p, std::span<const std::uint8_t> data) {
  // Its own USB path, whatever the main window's bus, in its own receive
  // state: what the main window reads between two passes is no part of it.
  link::ReceiveState& rx = p.sample.rx;
  for (std::uint8_t b : data) {
    if (rx.RxState < 6) {
      link::ProcessBinaryByte(p, b, link::BinarySource::OwnUsb);
      // A count no message has (one that passed the header check by chance)
      // would hold every byte after it for a body: the packet is bad, and
      // the bytes after its header are hunted, as the USB control does.
      if (rx.RxState == 6 && bodyWords(rx) > link::kMaxBodyWords) {
        link::CountDataPacket(p, rx, false);
        endPacket(p);
      }
      continue;
    }
    char text[2];
    link::byteHex(b, text);
    rx.UsbRxHex.append(text, 2);
    p.nav().NavRxData.setText(rx.UsbRxHex);
    // The body is the count + 1 words the header announced; the sync that
    // follows it starts the next packet.
    if (rx.UsbRxHex.size() < kHeaderChars + bodyWords(rx) * 4) continue;
    rx.UsbRxHex.erase(0, kHeaderChars);
    const std::string body = rx.UsbRxHex;
    link::DispatchBinaryMsg(p, rx.RxMsgId, rx.RxWordCount, link::BinarySource::OwnUsb);
    endPacket(p);
    // A damaged packet costs itself only: the next one may start in its body
    // (a byte lost on the line), which is hunted through again.
    if (rx.DataBad == 1) {
      rx.DataBad = 0;
      HexReportToBinary(p, platform::hexPairBytes(body).value_or(std::vector<std::uint8_t>()));
    }
  }
}

namespace {

// Nothing can be read (no receiver open, or it went away): the timer stops
// and the window says why.
void stopReading(Program& p, std::string_view why) {
  SampleMain& w = window(p);
  w.Timer1.setTimerEnabled(false);
  w.Status.setCaption(std::string(kHalted).append(" - ").append(why));
}

// One report, waited for up to waitMs: read, its data used when it is new,
// acknowledged, and a sentence it completed dispatched. False when none was
// read.
bool readReport(Program& p, std::uint32_t waitMs) {
  SampleState& s = p.sample;
  s.UsbSentence.clear();
  usbcontrol::VelmiraSysCalls& hid = sysCalls(p);
  using Pass = usbcontrol::VelmiraSysCalls::Pass;
  const auto use = [&p](std::span<const std::uint8_t> data) {
    if (p.options().GPSDataType[0].value()) {
      ReportBytesToText(p, data);
    } else {
      HexReportToBinary(p, data);
    }
    p.loop.doEvents();
  };
  switch (hid.ReceivePass(s.LastSeq, use, p.loop, waitMs)) {
    case Pass::Report:
      break;
    case Pass::Nothing:
      return false;
    case Pass::NotOpen:
      stopReading(p, kNoReceiverOpen);
      return false;
    case Pass::Lost:
      stopReading(p, hid.failure());
      return false;
  }
  if (s.UsbSentence.find('$') == std::string::npos) return true;
  p.nav().NavRxData.setText(s.UsbSentence);
  const std::string sentence = s.UsbSentence;
  link::DispatchNmeaSentence(p, sentence);
  return true;
}

}  // namespace

void ReadHidReports(Program& p) {
  // A receiver offers its next report only a USB poll after the acknowledge
  // of the last (up to 20 ms on a full-speed device): what waits is read at
  // once, and after each report the next is waited for as long as the pass's
  // budget lasts, half the timer's interval, so that the windows are served
  // between passes. A shorter wait per report would end the pass at the
  // first slow poll and leave the receiver's line to overflow.
  const std::uint32_t start = p.loop.nowMs();
  const std::uint32_t budget = window(p).Timer1.interval() / 2;
  if (!readReport(p, 0)) return;
  for (int n = 1; n < kMaxReportsPerPass; ++n) {
    const std::uint32_t spent = p.loop.nowMs() - start;
    if (spent >= budget || !readReport(p, budget - spent)) return;
  }
}

}  // namespace skytally::prodtest
