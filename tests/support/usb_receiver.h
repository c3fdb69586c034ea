#pragma once
// The simulated receiver behind a fake HID device, as a USB receiver of the
// family: the power command starts it (fresh, in the protocol of its
// options) and stops it; data commands collect the program's bytes and the
// end mark hands them to the receiver; its output leaves at the line rate in
// input reports of up to 15 bytes, each with a new sequence byte, repeated
// until acknowledged. Time is the virtual loop's.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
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

  // A receiver that takes commands from its power-up on but whose output
  // starts only this long after it (what it says meanwhile waits).
  void setPowerUpDelayMs(std::uint32_t ms) { powerUpDelayMs_ = ms; }
  // A real device offers its next report only after a USB poll: this long
  // after the acknowledge of the one before (0: at once).
  void setAckLatencyMs(std::uint32_t ms) { ackLatencyMs_ = ms; }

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

  // Each message the receiver made, in order: when, and when its last byte
  // was first offered in a report (none while it has not been; never for
  // one the line dropped or cut off at a protocol switch or power-off).
  struct Said {
    std::vector<std::uint8_t> bytes;
    std::uint64_t madeAtMs = 0;
    std::optional<std::uint64_t> offeredAtMs;
    bool lost = false;
  };
  const std::vector<Said>& said() const { return said_; }

  // What the line makes of each message the receiver says (noise, other
  // messages put between): the messages that go out in its place, each kept
  // in said() as it went.
  std::function<std::vector<std::vector<std::uint8_t>>(const std::vector<std::uint8_t>&)> onLine;

 private:
  void onOutput(std::span<const std::uint8_t> report);
  void onRead();
  void powerOn();
  void enqueue(const std::vector<std::uint8_t>& message);
  void put(const std::vector<std::uint8_t>& message);
  // The line's waiting bytes are gone: the messages they belonged to are lost.
  void lineCleared();
  void offered(std::size_t n);

  platform::FakeHidDevice* device_;
  platform::VirtualEventLoop& loop_;
  skytally::sim::Options options_;
  skytally::sim::UtcTime start_;
  std::uint32_t powerUpDelayMs_ = 0;
  std::uint32_t ackLatencyMs_ = 0;
  std::unique_ptr<skytally::sim::Receiver> receiver_;
  std::unique_ptr<skytally::sim::Line> line_;
  std::uint64_t lineAt_ = 0;     // loop time the line was last advanced to
  std::uint64_t talksFrom_ = 0;  // loop time its output may start
  std::uint64_t nextOfferAt_ = 0;
  std::vector<std::uint8_t> incoming_;
  std::vector<std::uint8_t> pending_;  // the report not yet acknowledged
  bool acknowledged_ = true;
  std::uint8_t counter_ = 0;
  std::uint64_t reportsSent_ = 0;
  std::uint64_t repeats_ = 0;
  std::uint64_t messagesIn_ = 0;
  std::vector<std::uint8_t> power_;
  std::vector<Said> said_;
  // Bytes offered so far, and the offset each message still in the line ends at.
  std::uint64_t offeredBytes_ = 0;
  std::uint64_t queuedEnd_ = 0;
  std::vector<std::pair<std::size_t, std::uint64_t>> inLine_;  // said_ index, end offset
};

}  // namespace testsupport
