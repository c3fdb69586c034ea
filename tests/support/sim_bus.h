#pragma once
// A simulated x86 port bus for the hardware libraries: device models mapped
// on port ranges, every access logged with the time of a clock the test
// chooses (a virtual one, as a rule). Hand it to a library with the
// library's set-up call: lmxSetPortIo(bus.ops()), KvtSetPortIo(bus.ops()).
//
// Ports no device claims read as all ones and take writes without effect;
// both are logged.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/hw_backend.h"
#include "platform/port_io.h"

namespace testsupport {

class SimDevice {
 public:
  virtual ~SimDevice() = default;
  // offset = port - the base the device is attached at.
  virtual std::uint32_t read(std::uint16_t offset, platform::PortWidth width) = 0;
  virtual void write(std::uint16_t offset, platform::PortWidth width, std::uint32_t value) = 0;
};

struct PortAccess {
  std::uint64_t timeMs = 0;
  bool write = false;
  std::uint16_t port = 0;
  platform::PortWidth width = platform::PortWidth::Byte;
  std::uint32_t value = 0;
  bool operator==(const PortAccess&) const = default;
};

class SimBus final : public platform::PortIo {
 public:
  SimBus();
  SimBus(const SimBus&) = delete;
  SimBus& operator=(const SimBus&) = delete;

  // The device answers ports [base, base + span).
  void attach(std::uint16_t base, std::uint16_t span, SimDevice& device);
  void detach(SimDevice& device);
  // Stamps the log; without one every access is at time 0.
  void setClock(std::function<std::uint64_t()> nowMs) { clock_ = std::move(nowMs); }
  // A process without port permission: acquire and every access fail.
  void setDenied(bool denied) { denied_ = denied; }
  // Reads are logged too unless turned off (long polls).
  void setLogReads(bool on) { logReads_ = on; }

  const std::vector<PortAccess>& log() const { return log_; }
  void clearLog() { log_.clear(); }
  // The writes of the log, optionally of one port only.
  std::vector<PortAccess> writes() const;
  std::vector<PortAccess> writesTo(std::uint16_t port) const;
  std::size_t readsOf(std::uint16_t port) const;

  // The C table for a library; valid while the bus lives.
  const SkytallyPortIoOps* ops() const { return &ops_; }

  bool acquire(std::uint16_t first, std::uint32_t count) override;
  std::optional<std::uint32_t> in(std::uint16_t port, platform::PortWidth width) override;
  bool out(std::uint16_t port, platform::PortWidth width, std::uint32_t value) override;

 private:
  struct Mapping {
    std::uint16_t base;
    std::uint16_t span;
    SimDevice* device;
  };
  const Mapping* find(std::uint16_t port) const;
  std::uint64_t now() const { return clock_ ? clock_() : 0; }

  std::vector<Mapping> map_;
  std::vector<PortAccess> log_;
  std::function<std::uint64_t()> clock_;
  bool denied_ = false;
  bool logReads_ = true;
  SkytallyPortIoOps ops_{};
};

// Remembers what was last written to each of its ports and reads it back
// (all ones until written): a relay latch, a register file.
class LatchDevice final : public SimDevice {
 public:
  explicit LatchDevice(std::uint16_t span) : values_(span, 0xFFFFFFFFu) {}
  std::uint32_t read(std::uint16_t offset, platform::PortWidth width) override;
  void write(std::uint16_t offset, platform::PortWidth width, std::uint32_t value) override;
  std::uint32_t value(std::uint16_t offset) const { return offset < values_.size() ? values_[offset] : 0xFFFFFFFFu; }
  void set(std::uint16_t offset, std::uint32_t value) {
    if (offset < values_.size()) values_[offset] = value;
  }

 private:
  std::vector<std::uint32_t> values_;
};

}  // namespace testsupport
