#include "prodtest/sample_main.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "state/program.h"
#include "link/nmea_seen.h"
#include "link/binary_dispatch.h"
#include "link/binary_framers.h"
#include "link/nmea_dispatch.h"
#include "link/word.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "usbcontrol/velmira_sys_calls.h"

namespace skytally::prodtest {

using forms::layout::column;
using forms::layout::item;
using forms::layout::row;
using forms::layout::stretch;

namespace {

constexpr std::string_view kNotConfiguredToRun = "Not configured to run!";
constexpr std::string_view kCannotPower = "Can't turn Power ON!  Not configured!";
constexpr std::string_view kNoParameters =
    " Systems Parameters have not been set.  Please see Options:Set Parameter";
constexpr std::string_view kAboutTitle = "About Help";
constexpr std::string_view kDefaultProductIdHex = "1000";
// The timer's pass, which takes every report that waits.
constexpr std::uint32_t kTimerMs = 50;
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
    s.sysCalls = std::make_unique<usbcontrol::VelmiraSysCalls>(s.hid != nullptr ? *s.hid : none);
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

}  // namespace

SampleMain::SampleMain(forms::Registry& r, Program& p) : forms::Form(r, std::string(kName)), p_(p) {
  setCaption("Velmira Sample");
  cmdRun.setCaption("&Run");
  cmdStop.setCaption("S&top");
  cmdPowerControl.setCaption("&Power");
  Status.setCaption("");
  Timer1.setInterval(kTimerMs);
  Timer1.setTimerEnabled(false);
  setLayout(column({row({cmdRun, cmdStop, cmdPowerControl, stretch()}), item(Status, 1)}));

  onLoad = [this] { Form_Load(); };
  mOpen.onClick = [this] { OpenHidDevice(p_); };
  mClose.onClick = [this] {
    if (p_.sample.DeviceConfigured) CloseHid(p_);
  };
  mExit.onClick = [this] { mExit_Click(); };
  mComm1.onClick = [this] {
    if (openComm(1)) checkComm(1);
  };
  mComm2.onClick = [this] {
    if (openComm(2)) checkComm(2);
  };
  mCommNone.onClick = [this] {
    if (closeComm()) checkComm(0);
  };
  mSetParameters.onClick = [this] { ShowVelmiraId(p_, true); };
  mDisplayVelmiraInfo.onClick = [this] {
    p_.loop.doEvents();
    ShowVelmiraId(p_, false);
  };
  mAbout.onClick = [this] { mAbout_Click(); };
  cmdRun.onClick = [this] { cmdRun_Click(); };
  cmdStop.onClick = [this] { cmdStop_Click(); };
  cmdPowerControl.onClick = [this] { cmdPowerControl_Click(); };
  Timer1.onTimer = [this] {
    ReadHidReports(p_);
    p_.loop.doEvents();
  };
}

void SampleMain::Form_Load() {
  p_.sample.VendorIdHex = std::to_string(p_.config.usbVendorId);
  p_.sample.ProductIdHex = std::string(kDefaultProductIdHex);
  sysCalls(p_).CloseHid();
}

void SampleMain::cmdRun_Click() {
  if (!p_.sample.DeviceConfigured) {
    p_.prompts.messageBox(kNotConfiguredToRun);
    return;
  }
  Timer1.setTimerEnabled(true);
  Status.setCaption("Running");
}

void SampleMain::cmdStop_Click() {
  if (!p_.sample.DeviceConfigured) return;
  Timer1.setTimerEnabled(false);
  Status.setCaption(std::string(kHalted));
}

void SampleMain::cmdPowerControl_Click() {
  if (!p_.sample.DeviceConfigured) {
    p_.prompts.messageBox(kCannotPower);
    return;
  }
  usbcontrol::VelmiraSysCalls& hid = sysCalls(p_);
  if (power_) {
    (void)hid.SendVelmiraUSBCmd(usbcontrol::cmd::kPower, kPowerOff);
    Status.setCaption("Power Off");
  } else {
    (void)hid.SendVelmiraUSBCmd(usbcontrol::cmd::kPower, kPowerOn);
    Status.setCaption("Power On");
  }
  power_ = !power_;
}

void SampleMain::mAbout_Click() {
  p_.prompts.messageBox(
      "    Tessaron Velmira.  Sample Application   \r\r        September 1, 2000  Rev 0.1A         ",
      platform::MsgButtons::Ok, platform::MsgIcon::None, kAboutTitle);
}

void SampleMain::mExit_Click() {
  hide();
  p_.nav().show();
}

bool SampleMain::openComm(int port) {
  platform::SerialPort* comm = p_.sample.comm;
  if (comm == nullptr) return false;
  const bool opened = (!comm->portOpen() || comm->setPortOpen(false)) && comm->setCommPort(port) &&
                      comm->setPortOpen(true);
  // Whatever step failed, the flag says how the port was left.
  portIsOpen_ = comm->portOpen();
  return opened;
}

bool SampleMain::closeComm() {
  platform::SerialPort* comm = p_.sample.comm;
  if (comm != nullptr && comm->portOpen() && !comm->setPortOpen(false)) return false;
  portIsOpen_ = false;
  return true;
}

void SampleMain::checkComm(int port) {
  mComm1.setChecked(port == 1);
  mComm2.setChecked(port == 2);
  mCommNone.setChecked(port == 0);
}

Velmira_ID::Velmira_ID(forms::Registry& r, Program& p) : forms::Form(r, std::string(kName)), p_(p) {
  setCaption("Velmira ID");
  setFixedDialog(true);
  VendorIDLabel.setCaption("Vendor ID (hex):");
  ProductIDLabel.setCaption("Product ID (hex):");
  OKButton.setCaption("OK");
  CancelButton.setCaption("Cancel");
  setLayout(column({forms::layout::grid(2, {VendorIDLabel, txtHexNum[0], ProductIDLabel, txtHexNum[1]}),
                    row({stretch(), OKButton, CancelButton})}));

  onActivate = [this] { Form_Activate(); };
  for (int i : txtHexNum.indexes()) txtHexNum[i].onChange = [this, i] { txtHexNum_Change(i); };
  OKButton.onClick = [this] { OKButton_Click(); };
  CancelButton.onClick = [this] { hide(); };
}

void Velmira_ID::Form_Activate() {
  busy_ = true;
  for (int i : txtHexNum.indexes()) txtHexNum[i].setLocked(!EditMode);
  CancelButton.setVisible(EditMode);
  txtHexNum[0].setText(p_.sample.VendorIdHex);
  txtHexNum[1].setText(p_.sample.ProductIdHex);
  busy_ = false;
}

void Velmira_ID::txtHexNum_Change(int index) {
  if (busy_) return;
  forms::TextBox& field = txtHexNum[index];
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

void Velmira_ID::OKButton_Click() {
  if (EditMode) {
    p_.sample.VendorIdHex = txtHexNum[0].text();
    p_.sample.ProductIdHex = txtHexNum[1].text();
    p_.sample.DeviceConfigured = true;
  }
  hide();
}

void ShowVelmiraId(Program& p, bool editMode) {
  Velmira_ID& dialog = p.forms.get<Velmira_ID>();
  dialog.EditMode = editMode;
  dialog.show();
  // Showing it activates it.
  dialog.Form_Activate();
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
  if (!hid.FindHid(*vendor, *product)) {
    hid.CloseHid();
    window(p).Status.setCaption("False - " + hid.failure());
    return;
  }
  hid.GetDeviceCapabilities();
  (void)hid.SendVelmiraUSBCmd(usbcontrol::cmd::kStart, usbcontrol::cmd::kStartValue);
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

void HexReportToBinary(Program& p, std::span<const std::uint8_t> data) {
  link::ReceiveState& rx = p.rx;
  for (std::uint8_t b : data) {
    // Its own USB path, whatever the main window's bus.
    if (rx.RxState < 6) {
      link::ProcessBinaryByte(p, b, link::BinarySource::OwnUsb);
      continue;
    }
    char text[2];
    link::byteHex(b, text);
    rx.UsbRxHex.append(text, 2);
    p.nav().NavRxData.setText(rx.UsbRxHex);
    // The body is the count + 1 words the header announced; the sync that
    // follows it starts the next packet.
    const std::size_t bodyChars = (static_cast<std::size_t>(static_cast<std::uint16_t>(rx.RxWordCount)) + 1) * 4;
    if (rx.UsbRxHex.size() < kHeaderChars + bodyChars) continue;
    rx.UsbRxHex.erase(0, kHeaderChars);
    link::DispatchBinaryMsg(p, rx.RxMsgId, rx.RxWordCount, link::BinarySource::OwnUsb);
    p.rx.RxState = 1;
    p.rx.UsbRxHex.clear();
    p.nav().NavRxData.setText("");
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

// One report: read, its data used when it is new, acknowledged, and a
// sentence it completed dispatched. False when none was read.
bool readReport(Program& p) {
  SampleState& s = p.sample;
  s.UsbSentence.clear();
  std::vector<std::uint8_t> report;
  usbcontrol::VelmiraSysCalls& hid = sysCalls(p);
  const bool wasOpen = hid.MyDeviceDetected();
  switch (hid.ReadUSBReport(report)) {
    case usbcontrol::VelmiraSysCalls::ReadOutcome::Report:
      break;
    case usbcontrol::VelmiraSysCalls::ReadOutcome::Nothing:
      return false;
    case usbcontrol::VelmiraSysCalls::ReadOutcome::Failed:
      stopReading(p, wasOpen ? hid.failure() : kNoReceiverOpen);
      return false;
  }
  const std::uint8_t seq = usbcontrol::ReportSequence(report);
  if (seq != s.LastSeq) {
    s.LastSeq = seq;
    const auto data = usbcontrol::ReportData(report);
    if (p.options().GPSDataType[0].value()) {
      ReportBytesToText(p, data);
    } else {
      HexReportToBinary(p, data);
    }
    p.loop.doEvents();
  }
  (void)hid.VelmiraUSBReadComplete(seq);
  if (s.UsbSentence.find('$') == std::string::npos) return true;
  p.nav().NavRxData.setText(s.UsbSentence);
  const std::string sentence = s.UsbSentence;
  link::DispatchNmeaSentence(p, sentence);
  return true;
}

}  // namespace

void ReadHidReports(Program& p) {
  for (int n = 0; n < kMaxReportsPerPass && readReport(p); ++n) {
  }
}

}  // namespace skytally::prodtest
