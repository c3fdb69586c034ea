#pragma once
// The counter board's kernel-driver channel: one device node per board
// number, control requests with an input and an output buffer.
//
// The real channel opens the node named by SKYTALLY_KVTDEV (a pattern in
// which "%d" stands for the board number; without one the number is
// appended), by default /dev/kvtdev%d, and passes each request to ioctl with
// a SkytallyDriverRequest. No driver for it ships: without one the open fails
// and the library reports the board as not found.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/hw_backend.h"
#include "platform/status.h"

namespace platform {

class DriverChannel {
 public:
  virtual ~DriverChannel() = default;
  // A handle, or the status carrying the system error (errno).
  virtual Result<int> open(int index) = 0;
  // Bytes put in `out`, or the status carrying the system error.
  virtual Result<std::size_t> control(int handle, std::uint32_t code, std::span<const std::uint8_t> in,
                                      std::span<std::uint8_t> out) = 0;
  virtual void close(int handle) = 0;
};

class DeviceDriverChannel final : public DriverChannel {
 public:
  Result<int> open(int index) override;
  Result<std::size_t> control(int handle, std::uint32_t code, std::span<const std::uint8_t> in,
                              std::span<std::uint8_t> out) override;
  void close(int handle) override;

  // The node for a board number, from SKYTALLY_KVTDEV or the default.
  static std::string nodePath(int index);
};

class CallbackDriverChannel final : public DriverChannel {
 public:
  explicit CallbackDriverChannel(const SkytallyDriverOps& ops) : ops_(ops) {}
  Result<int> open(int index) override;
  Result<std::size_t> control(int handle, std::uint32_t code, std::span<const std::uint8_t> in,
                              std::span<std::uint8_t> out) override;
  void close(int handle) override;

 private:
  SkytallyDriverOps ops_;
};

// An installed callback table, else the device nodes.
class DriverChannelSlot {
 public:
  DriverChannel& current();
  void install(const SkytallyDriverOps* ops);

 private:
  std::optional<CallbackDriverChannel> override_;
};

}  // namespace platform
