/*
 * Opens a USB HID receiver by its IDs, writes command reports to it and hands the data bytes of
 * its input reports to a caller's use(). An open runs search(), then reads the report lengths,
 * then sends the start command; the lengths must come before a command, since search() zeroes them
 * and SendVelmiraUSBCmd refuses an output length under three. Reports come in by two ways, a pass
 * through receive() and the loop's pump through TakeWaiting(). Both share device_ and the kept_
 * queue, which passes drain before they read the device.
 */
#include "usbcontrol/velmira_sys_calls.h"

#include <algorithm>
#include <cerrno>

namespace skytally::usbcontrol {

namespace {
// Report ID, command, value.
constexpr std::size_t kCommandReportBytes = 3;
// Report ID and sequence byte in front of the data bytes.
constexpr std::size_t kDataOffset = 2;
constexpr std::uint8_t kCountBits = 0x0F;
}  // namespace

std::uint8_t ReportSequence(std::span<const std::uint8_t> report) { return report.size() > 1 ? report[1] : 0; }

// The count comes from the sequence byte but is capped by what arrived: 0x35 announces 5 data
// bytes, yet a report of 4 bytes in all yields 2. The span points into the caller's report.
std::span<const std::uint8_t> ReportData(std::span<const std::uint8_t> report) {
  if (report.size() <= kDataOffset) return {};
  const std::size_t count = std::min<std::size_t>(ReportSequence(report) & kCountBits, report.size() - kDataOffset);
  return report.subspan(kDataOffset, count);
}

std::string usbIdText(std::uint16_t id) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s(4, '0');
  for (int i = 3; i >= 0; --i, id = static_cast<std::uint16_t>(id >> 4)) s[static_cast<std::size_t>(i)] = kDigits[id & 0xF];
  return s;
}

VelmiraSysCalls::VelmiraSysCalls(platform::Hid& hid, platform::EventLoop& pumpLoop, std::size_t inputBound)
    : hid_(hid),
      pumpLoop_(&pumpLoop),
      pump_(pumpLoop.addInputPump([this] { TakeWaiting(); })),
      inputBound_(inputBound) {}

// The pump's callback holds this object's address, so it must be off the loop before the members
// go; the loop must outlive this object.
VelmiraSysCalls::~VelmiraSysCalls() {
  if (pumpLoop_ != nullptr) pumpLoop_->removeInputPump(pump_);
}

std::string VelmiraSysCalls::ShowAPIResult(std::string_view context, const platform::Status& st) const {
  if (st) return std::string(kSuccess);
  std::string text(context);
  return text.append(" - ").append(st.message.empty() ? "error " + std::to_string(st.code) : st.message);
}

void VelmiraSysCalls::keep(bool keepResults, std::string_view context, const platform::Status& st) {
  if (keepResults) lastResult_ = ShowAPIResult(context, st);
}

bool VelmiraSysCalls::FindHid(std::uint16_t vendorId, std::uint16_t productId) {
  return search(vendorId, productId, true);
}

bool VelmiraSysCalls::FindTheHid(std::uint16_t vendorId, std::uint16_t productId) {
  return search(vendorId, productId, false);
}

bool VelmiraSysCalls::search(std::uint16_t vendorId, std::uint16_t productId, bool keepResults) {
  // A handle still open from an earlier search is given up, not lost.
  CloseHid();
  overflow_ = 0;
  // Lengths of zero keep SendVelmiraUSBCmd from writing until GetDeviceCapabilities has read those
  // of the new device.
  lengths_ = {};
  lastDevice_ = false;
  const std::string ids = usbIdText(vendorId) + ":" + usbIdText(productId);

  auto devices = hid_.enumerate();
  keep(keepResults, "SetupDiClassDevs", devices.status());
  if (!devices) {
    lastDevice_ = true;
    failure_ = "the USB devices cannot be listed: " + devices.status().message;
    return false;
  }
  failure_ = "no USB receiver " + ids + " is plugged in";
  for (const platform::HidDeviceInfo& info : *devices) {
    if (info.vendorId != vendorId || info.productId != productId) continue;
    auto opened = hid_.open(info.path);
    keep(keepResults, "CreateFile", opened.status());
    if (!opened) {
      // The search goes on, as a second receiver with the same IDs may still open and clear this
      // text; otherwise the last failure stands.
      failure_ = "USB receiver " + ids + " cannot be opened: " + opened.status().message;
      if (opened.status().code == EACCES) failure_ += " - install the udev rule (see the README)";
      continue;
    }
    device_ = std::move(opened.value());
    keep(keepResults, "HidD_GetAttributes", platform::Status::ok());
    failure_.clear();
    return true;
  }
  lastDevice_ = true;
  return false;
}

void VelmiraSysCalls::GetDeviceCapabilities() {
  if (!device_) {
    PutResults(ShowAPIResult("HidD_GetPreparsedData", platform::Status::fail(ENODEV, "no device open")));
    return;
  }
  auto lengths = device_->reportLengths();
  if (!lengths) {
    PutResults(ShowAPIResult("HidP_GetCaps", lengths.status()));
    lengths_ = {};
    return;
  }
  lengths_ = *lengths;
}

bool VelmiraSysCalls::OpenReceiver(std::uint16_t vendorId, std::uint16_t productId, bool keepResults) {
  if (!search(vendorId, productId, keepResults)) return false;
  GetDeviceCapabilities();
  (void)SendVelmiraUSBCmd(cmd::kStart, cmd::kStartValue);
  return true;
}

bool VelmiraSysCalls::SendVelmiraUSBCmd(std::uint8_t command, std::uint8_t value) {
  platform::Status st;
  if (!device_) {
    st = platform::Status::fail(ENODEV, "no USB receiver is open");
  } else if (lengths_.output < kCommandReportBytes) {
    st = platform::Status::fail(EMSGSIZE, "the receiver's output report cannot hold a command");
  } else {
    std::vector<std::uint8_t> report(lengths_.output, 0);
    report[1] = command;
    report[2] = value;
    st = device_->write(report);
  }
  lastResult_ = ShowAPIResult("WriteFile", st);
  return lastResult_ == kSuccess;
}

VelmiraSysCalls::ReadOutcome VelmiraSysCalls::ReadUSBReport(std::vector<std::uint8_t>& report) {
  if (!device_) return ReadOutcome::Failed;
  auto read = device_->read(0);
  if (!read) {
    lastResult_ = ShowAPIResult("ReadFile", read.status());
    failure_ = "the USB receiver stopped answering: " + read.status().message;
    // Only the handle goes: unlike CloseHid(), this leaves the kept reports, which passes still
    // hand out before they tell of the loss.
    device_.reset();
    return ReadOutcome::Failed;
  }
  if (read->timedOut) return ReadOutcome::Nothing;
  report = std::move(read.value().report);
  return ReadOutcome::Report;
}

VelmiraSysCalls::Pass VelmiraSysCalls::ReceivePass(std::uint8_t& lastSeq, const Use& use) {
  return receive(lastSeq, use, nullptr, 0);
}

VelmiraSysCalls::Pass VelmiraSysCalls::ReceivePass(std::uint8_t& lastSeq, const Use& use, platform::EventLoop& loop,
                                                   std::uint32_t waitMs) {
  return receive(lastSeq, use, &loop, waitMs);
}

void VelmiraSysCalls::TakeWaiting() {
  std::vector<std::uint8_t> report;
  while (device_) {
    switch (ReadUSBReport(report)) {
      case ReadOutcome::Failed: lostWhileKept_ = true; return;
      case ReadOutcome::Nothing: return;
      case ReadOutcome::Report: break;
    }
    // Every report is acknowledged, kept or not: the receiver goes on talking.
    const std::uint8_t seq = ReportSequence(report);
    (void)VelmiraUSBReadComplete(seq);
    // A report offered again is no new data.
    const bool repeat = takenSinceRead_ && seq == lastTakenSeq_;
    // Noted before the bound is checked, so a dropped report counts as taken too, and receive()
    // does not treat it as new when the device offers it again.
    lastTakenSeq_ = seq;
    takenSinceRead_ = true;
    if (repeat) continue;
    // Past the bound every report is dropped until a pass has taken one of
    // those kept: what is kept never has a hole in it.
    const std::span<const std::uint8_t> data = ReportData(report);
    // With a bound of 10 and 8 bytes kept, a report of 5 bytes is dropped (13 > 10), and a
    // following one of 2 is dropped as well, though it would fit.
    if (dropping_ || keptData_ + data.size() > inputBound_) {
      dropping_ = true;
      overflow_ += data.size();
      continue;
    }
    keepReport(seq, data);
  }
}

void VelmiraSysCalls::keepReport(std::uint8_t seq, std::span<const std::uint8_t> data) {
  kept_.push_back(seq);
  kept_.push_back(static_cast<std::uint8_t>(data.size()));
  kept_.insert(kept_.end(), data.begin(), data.end());
  ++keptReports_;
  keptData_ += data.size();
}

// The oldest kept report, as the device gave it: report ID, sequence byte,
// data bytes.
void VelmiraSysCalls::takeKept(std::vector<std::uint8_t>& report) {
  const std::uint8_t seq = kept_[0];
  const std::size_t n = kept_[1];
  // The ID byte was not kept; a 0 takes its place so that ReportSequence and ReportData find their
  // bytes at the usual offsets.
  report.assign({0, seq});
  report.insert(report.end(), kept_.begin() + 2, kept_.begin() + 2 + static_cast<std::ptrdiff_t>(n));
  kept_.erase(kept_.begin(), kept_.begin() + 2 + static_cast<std::ptrdiff_t>(n));
  --keptReports_;
  keptData_ -= n;
  dropping_ = false;
}

// The sources have a fixed order: kept reports, a loss noted behind the box, then the device. If
// the device went away with two reports kept, the next passes return Report, Report, Lost and then
// NotOpen.
VelmiraSysCalls::Pass VelmiraSysCalls::receive(std::uint8_t& lastSeq, const Use& use, platform::EventLoop* loop,
                                               std::uint32_t waitMs) {
  std::vector<std::uint8_t> report;
  Pass got = Pass::Nothing;
  const auto read = [&] {
    if (keptReports_ != 0) {
      takeKept(report);
      got = Pass::Report;
      return;
    }
    if (lostWhileKept_) {
      lostWhileKept_ = false;
      got = Pass::Lost;
      return;
    }
    // A handler that ran in the wait may have closed the device.
    if (!MyDeviceDetected()) {
      got = Pass::NotOpen;
      return;
    }
    switch (ReadUSBReport(report)) {
      case ReadOutcome::Failed: got = Pass::Lost; break;
      case ReadOutcome::Nothing: got = Pass::Nothing; break;
      case ReadOutcome::Report:
        got = Pass::Report;
        (void)VelmiraUSBReadComplete(ReportSequence(report));
        // The device's last report before this one was the last taken
        // behind the box, kept or dropped.
        if (takenSinceRead_) lastSeq = lastTakenSeq_;
        // With 0x25 the last report kept and 0x35 dropped after it, a device offering 0x35 again
        // is compared with 0x35, not 0x25, and adds nothing. Once the flag is cleared, later
        // passes compare with lastSeq alone.
        takenSinceRead_ = false;
        break;
    }
  };
  read();
  // The wait repeats the whole read, since an event may meanwhile have filled the queue or closed
  // the device; got stays Nothing if the time runs out.
  if (got == Pass::Nothing && loop != nullptr && waitMs != 0) {
    (void)loop->runUntil(
        [&] {
          read();
          return got != Pass::Nothing;
        },
        waitMs);
  }
  if (got != Pass::Report) return got;
  const std::uint8_t seq = ReportSequence(report);
  // A repeat skips use() but still returns Report. lastSeq is set before use() runs, so a pass
  // started inside the handler already compares with this report.
  if (seq != lastSeq) {
    lastSeq = seq;
    use(ReportData(report));
  }
  return Pass::Report;
}

// overflow_ is left alone, so the count of dropped bytes can still be taken after a close; the
// next search clears it.
void VelmiraSysCalls::CloseHid() {
  device_.reset();
  kept_.clear();
  keptReports_ = 0;
  keptData_ = 0;
  dropping_ = false;
  takenSinceRead_ = false;
  lostWhileKept_ = false;
}

}  // namespace skytally::usbcontrol
