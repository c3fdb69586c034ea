#pragma once
// The HID bus of tests: devices are plugged in and out by the test, input
// reports are queued by it (or by a device model at each read), and every
// output report written is kept. Reads never wait: with nothing queued they
// time out at once, so the waiting is the caller's, in the event loop's time.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hid.h"

namespace platform {

class FakeHidDevice {
 public:
  FakeHidDevice(std::string path, std::uint16_t vendorId, std::uint16_t productId, HidReportLengths lengths);
  FakeHidDevice(const FakeHidDevice&) = delete;
  FakeHidDevice& operator=(const FakeHidDevice&) = delete;

  const std::string& path() const { return path_; }
  std::uint16_t vendorId() const { return vendorId_; }
  std::uint16_t productId() const { return productId_; }
  bool present() const { return present_; }

  // --- the device side ---
  // One input report, ID byte first, for a later read.
  void queueInput(std::vector<std::uint8_t> report);
  std::size_t queuedInput() const { return input_.size(); }
  // Runs at every read before the queue is looked at, so a device model can
  // queue what it has to say by then.
  std::function<void()> onRead;
  // Runs with every output report written.
  std::function<void(std::span<const std::uint8_t>)> onOutput;
  // Failures to script (an ok status clears one): opening (a missing
  // permission is EACCES), writing, reading, the report descriptor.
  void failOpen(Status st) { openFailure_ = std::move(st); }
  void failWrites(Status st) { writeFailure_ = std::move(st); }
  void failReads(Status st) { readFailure_ = std::move(st); }
  void failReportLengths(Status st) { lengthsFailure_ = std::move(st); }

  // --- what the host did ---
  // Every output report written, in order.
  const std::vector<std::vector<std::uint8_t>>& outputs() const { return outputs_; }
  void clearOutputs() { outputs_.clear(); }
  // Handles open now, and opens so far.
  int openHandles() const { return openHandles_; }
  int opens() const { return opens_; }
  int reads() const { return reads_; }

 private:
  friend class FakeHid;
  friend class FakeHidHandle;

  std::string path_;
  std::uint16_t vendorId_;
  std::uint16_t productId_;
  HidReportLengths lengths_;
  bool present_ = true;
  std::vector<std::vector<std::uint8_t>> input_;
  std::size_t inputFront_ = 0;
  std::vector<std::vector<std::uint8_t>> outputs_;
  Status openFailure_, writeFailure_, readFailure_, lengthsFailure_;
  int openHandles_ = 0;
  int opens_ = 0;
  int reads_ = 0;
};

class FakeHid final : public Hid {
 public:
  // Lengths of the reports of a USB receiver of the family: a sequence byte
  // and up to 15 data bytes in, a command and a value out.
  static constexpr HidReportLengths kReceiverReports{17, 8};

  FakeHid() = default;
  FakeHid(const FakeHid&) = delete;
  FakeHid& operator=(const FakeHid&) = delete;

  Result<std::vector<HidDeviceInfo>> enumerate() override;
  Result<std::unique_ptr<HidDevice>> open(const std::string& path) override;

  // Adds a device at the end of the enumeration order.
  FakeHidDevice& plugIn(std::string path, std::uint16_t vendorId, std::uint16_t productId,
                        HidReportLengths lengths = kReceiverReports);
  // The device goes away: it leaves the enumeration and its open handles
  // fail every read and write with ENODEV.
  void unplug(std::string_view path);
  FakeHidDevice* device(std::string_view path) const;
  void failEnumerate(Status st) { enumerateFailure_ = std::move(st); }
  int enumerations() const { return enumerations_; }

 private:
  std::vector<std::shared_ptr<FakeHidDevice>> devices_;
  // Unplugged devices stay alive for whoever still holds them.
  std::vector<std::shared_ptr<FakeHidDevice>> unplugged_;
  Status enumerateFailure_;
  int enumerations_ = 0;
};

}  // namespace platform
