#pragma once
// The simulated receiver behind a fake HID device, as a USB receiver of the
// family: the power command starts it (fresh, in the protocol of its
// options) and stops it; data commands collect the program's bytes and the
// end mark hands them to the receiver; its output leaves at the line rate in
// input reports of up to 15 bytes, each with a new sequence byte, repeated
// until acknowledged. Time is the virtual loop's.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/fake_hid.h"
#include "platform/virtual_event_loop.h"
#include "tools/sim/line.h"
#include "tools/sim/options.h"
#include "tools/sim/receiver.h"

namespace testsupport {

class UsbReceiver {
 public:
  UsbReceiver(platform::FakeHid& hid, platform::VirtualEventLoop& loop, skytally::sim::Options options,
              skytally::sim::UtcTime start, std::string path = "/dev/hidraw0", std::uint16_t vendorId = 0x1240,
              std::uint16_t productId = 0x1000);
  ~UsbReceiver();
  UsbReceiver(const UsbReceiver&) = delete;
  UsbReceiver& operator=(const UsbReceiver&) = delete;

  platform::FakeHidDevice& device() { return *device_; }
  bool powered() const { return receiver_ != nullptr; }
  // Null while powered off.
  const skytally::sim::Receiver* receiver() const { return receiver_.get(); }
  std::uint64_t reportsSent() const { return reportsSent_; }
  std::uint64_t repeats() const { return repeats_; }
  // Commands the receiver took (its own count lives with the receiver).
  std::uint64_t messagesIn() const { return messagesIn_; }
  // Power commands seen, in order (their values).
  const std::vector<std::uint8_t>& powerCommands() const { return power_; }

 private:
  void onOutput(std::span<const std::uint8_t> report);
  void onRead();
  void powerOn();

  platform::FakeHidDevice* device_;
  platform::VirtualEventLoop& loop_;
  skytally::sim::Options options_;
  skytally::sim::UtcTime start_;
  std::unique_ptr<skytally::sim::Receiver> receiver_;
  std::unique_ptr<skytally::sim::Line> line_;
  std::uint64_t lineAt_ = 0;  // loop time the line was last advanced to
  std::vector<std::uint8_t> incoming_;
  std::vector<std::uint8_t> pending_;  // the report not yet acknowledged
  bool acknowledged_ = true;
  std::uint8_t counter_ = 0;
  std::uint64_t reportsSent_ = 0;
  std::uint64_t repeats_ = 0;
  std::uint64_t messagesIn_ = 0;
  std::vector<std::uint8_t> power_;
};

}  // namespace testsupport
