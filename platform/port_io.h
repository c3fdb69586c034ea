#pragma once
// x86 port input and output for the hardware libraries.
//
// Real access (ioperm, then in/out instructions) needs root or
// CAP_SYS_RAWIO and is used only when asked for: SKYTALLY_PORTIO=real, and
// never when CI=true. Otherwise every access is refused. A refused access
// never reaches the hardware and never faults: reads fail, writes are dropped,
// and the caller reports its own error code.
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/hw_backend.h"

namespace platform {

enum class PortWidth : std::uint8_t { Byte = 1, Word = 2, Dword = 4 };

class PortIo {
 public:
  virtual ~PortIo() = default;
  // Access to `count` ports from `first` on; false when refused.
  virtual bool acquire(std::uint16_t first, std::uint32_t count) = 0;
  // Nothing when the port cannot be reached.
  virtual std::optional<std::uint32_t> in(std::uint16_t port, PortWidth width) = 0;
  // False when the port cannot be reached (nothing was written).
  virtual bool out(std::uint16_t port, PortWidth width, std::uint32_t value) = 0;
};

// Refuses everything. The first refusal says once on stderr how to turn real
// access on, so a bench user is not left guessing why nothing moves.
class NoPortIo final : public PortIo {
 public:
  bool acquire(std::uint16_t first, std::uint32_t count) override;
  std::optional<std::uint32_t> in(std::uint16_t port, PortWidth width) override;
  bool out(std::uint16_t port, PortWidth width, std::uint32_t value) override;

 private:
  void tell();
  std::once_flag told_;
};

// ioperm and the in/out instructions. Every port is granted before it is
// touched; a port the kernel refused is never accessed, and the first refusal
// is said on stderr with its reason. The kernel grants ports per thread, so
// each thread asks for its own.
class RealPortIo final : public PortIo {
 public:
  bool acquire(std::uint16_t first, std::uint32_t count) override;
  std::optional<std::uint32_t> in(std::uint16_t port, PortWidth width) override;
  bool out(std::uint16_t port, PortWidth width, std::uint32_t value) override;
};

// A C callback table (from a test or simulator) as a PortIo.
class CallbackPortIo final : public PortIo {
 public:
  explicit CallbackPortIo(const SkytallyPortIoOps& ops) : ops_(ops) {}
  bool acquire(std::uint16_t first, std::uint32_t count) override;
  std::optional<std::uint32_t> in(std::uint16_t port, PortWidth width) override;
  bool out(std::uint16_t port, PortWidth width, std::uint32_t value) override;

 private:
  SkytallyPortIoOps ops_;
};

// True when the environment asks for real port access (SKYTALLY_PORTIO=real
// and not CI=true).
bool realPortIoRequested();

// The backend a library uses: an installed callback table, else real access
// when requested, else none. install() is meant for set-up, before other
// threads call through the slot.
class PortIoSlot {
 public:
  PortIo& current();
  // nullptr goes back to the environment's choice.
  void install(const SkytallyPortIoOps* ops);
  bool overridden() const { return override_.has_value(); }

 private:
  std::optional<CallbackPortIo> override_;
};

}  // namespace platform
