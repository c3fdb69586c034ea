/*
 * Simulates a HID bus in memory. FakeHid keeps the devices and FakeHid::open() wraps one in a
 * FakeHidHandle, which shares ownership and works directly on the device's state. A write is
 * recorded and then shown to onOutput; a read lets onRead queue a report first and then takes the
 * oldest. Scripted failures are looked at on each call, so a test can set or clear them while a
 * handle is open.
 */
#include "platform/fake_hid.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

namespace {
Status gone(const std::string& path) { return Status::fail(ENODEV, std::strerror(ENODEV) + (" (" + path + ")")); }
}  // namespace

FakeHidDevice::FakeHidDevice(std::string path, std::uint16_t vendorId, std::uint16_t productId,
                             HidReportLengths lengths)
    : path_(std::move(path)), vendorId_(vendorId), productId_(productId), lengths_(lengths) {}

void FakeHidDevice::queueInput(std::vector<std::uint8_t> report) { input_.push_back(std::move(report)); }

class FakeHidHandle final : public HidDevice {
 public:
  explicit FakeHidHandle(std::shared_ptr<FakeHidDevice> device) : device_(std::move(device)) {
    ++device_->openHandles_;
    ++device_->opens_;
  }
  ~FakeHidHandle() override { --device_->openHandles_; }
  FakeHidHandle(const FakeHidHandle&) = delete;
  FakeHidHandle& operator=(const FakeHidHandle&) = delete;

  Result<HidReportLengths> reportLengths() override {
    if (!device_->present_) return gone(device_->path_);
    if (!device_->lengthsFailure_) return device_->lengthsFailure_;
    return device_->lengths_;
  }

  Status write(std::span<const std::uint8_t> report) override {
    FakeHidDevice& d = *device_;
    if (!d.present_) return gone(d.path_);
    if (!d.writeFailure_) return d.writeFailure_;
    // Recorded before the callback runs, so onOutput already finds this report in outputs().
    // Writes refused above leave no record.
    d.outputs_.emplace_back(report.begin(), report.end());
    // The device model may unplug itself or the test may destroy the handle
    // from here; keep the device alive through the call.
    const std::shared_ptr<FakeHidDevice> keep = device_;
    if (d.onOutput) d.onOutput(report);
    return Status::ok();
  }

  Result<HidRead> read(std::uint32_t /*timeoutMs*/) override {
    const std::shared_ptr<FakeHidDevice> keep = device_;
    FakeHidDevice& d = *device_;
    ++d.reads_;
    // Runs before the presence check below, so a model that unplugs itself here makes this same
    // read fail with ENODEV.
    if (d.present_ && d.onRead) d.onRead();
    if (!d.present_) return gone(d.path_);
    if (!d.readFailure_) return d.readFailure_;
    HidRead r;
    if (d.inputFront_ == d.input_.size()) {
      r.timedOut = true;
      return r;
    }
    // Reports are taken by moving an index, not by erasing the front. With three queued,
    // inputFront_ goes 1, 2, 3; at 3 it equals the size, and both are reset.
    r.report = std::move(d.input_[d.inputFront_++]);
    if (d.inputFront_ == d.input_.size()) {
      d.input_.clear();
      d.inputFront_ = 0;
    }
    return r;
  }

 private:
  std::shared_ptr<FakeHidDevice> device_;
};

Result<std::vector<HidDeviceInfo>> FakeHid::enumerate() {
  ++enumerations_;
  if (!enumerateFailure_) return enumerateFailure_;
  std::vector<HidDeviceInfo> list;
  for (const auto& d : devices_) list.push_back({d->path(), d->vendorId(), d->productId()});
  return list;
}

Result<std::unique_ptr<HidDevice>> FakeHid::open(const std::string& path) {
  for (const auto& d : devices_) {
    if (d->path() != path) continue;
    if (!d->openFailure_) return d->openFailure_;
    return std::unique_ptr<HidDevice>(std::make_unique<FakeHidHandle>(d));
  }
  return Status::fail(ENOENT, std::strerror(ENOENT) + (" (" + path + ")"));
}

FakeHidDevice& FakeHid::plugIn(std::string path, std::uint16_t vendorId, std::uint16_t productId,
                               HidReportLengths lengths) {
  // A device already at this path is unplugged first, so a path names at most one plugged-in
  // device. This must come before path is moved from.
  unplug(path);
  devices_.push_back(std::make_shared<FakeHidDevice>(std::move(path), vendorId, productId, lengths));
  return *devices_.back();
}

void FakeHid::unplug(std::string_view path) {
  for (auto it = devices_.begin(); it != devices_.end(); ++it) {
    if ((*it)->path() != path) continue;
    (*it)->present_ = false;
    // Keeping the pointer here means a reference returned by plugIn() stays valid after the
    // unplug. The return must follow the erase, which invalidates the loop's iterators.
    unplugged_.push_back(std::move(*it));
    devices_.erase(it);
    return;
  }
}

FakeHidDevice* FakeHid::device(std::string_view path) const {
  for (const auto& d : devices_) {
    if (d->path() == path) return d.get();
  }
  return nullptr;
}

}  // namespace platform
