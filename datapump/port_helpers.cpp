// The port and bit helpers: no library state beyond the port backend.
#include "datapump/lumox.h"
#include "datapump/lumox_internal.h"

namespace datapump {

// Built on first use, so the helpers work before any datapump is loaded; the type 101 reset in
// hal.cpp shares this same bus.
platform::PortIoSlot& portIo() {
  static platform::PortIoSlot slot;
  return slot;
}

}  // namespace datapump

using platform::PortWidth;

LUMOX_EXPORT int32_t lmxoutp(uint16_t port, int32_t value) {
  // The unsigned conversion is well defined for negative values too: -1 is written and returned as
  // 0xFF.
  const auto byte = static_cast<uint32_t>(value) & 0xFFu;
  datapump::portIo().current().out(port, PortWidth::Byte, byte);
  return static_cast<int32_t>(byte);
}

LUMOX_EXPORT int32_t lmxinp(uint16_t port) {
  return static_cast<int32_t>(datapump::portIo().current().in(port, PortWidth::Byte).value_or(0xFF) & 0xFFu);
}

LUMOX_EXPORT uint32_t lmxoutpd(uint16_t port, uint32_t value) {
  datapump::portIo().current().out(port, PortWidth::Dword, value);
  return value;
}

LUMOX_EXPORT uint32_t lmxinpd(uint16_t port) {
  return datapump::portIo().current().in(port, PortWidth::Dword).value_or(0xFFFFFFFFu);
}

LUMOX_EXPORT uint16_t lmxBitShiftW(uint16_t value, int32_t count) {
  const uint32_t wide = value;
  // Widening to 32 bits makes the shift by 16 well defined; the cast then drops the bits above 15,
  // so 0x8001 shifted by 1 gives 0x0002.
  if (count >= 1 && count <= 16) return static_cast<uint16_t>(wide << count);
  if (count >= -16 && count <= 0) return static_cast<uint16_t>(wide >> -count);
  return 0;
}

LUMOX_EXPORT uint32_t lmxBitShiftDW(uint32_t value, int32_t count) {
  // A shift by 32 of a 32-bit value is undefined in C++, so that count falls through to 0.
  if (count >= 1 && count <= 31) return value << count;
  if (count >= -31 && count <= 0) return value >> -count;
  return 0;
}

LUMOX_EXPORT uint32_t lmxHIb(uint32_t value) { return (value >> 8) & 0xFFu; }
LUMOX_EXPORT uint32_t lmxLOb(uint32_t value) { return value & 0xFFu; }
LUMOX_EXPORT uint32_t lmxHIw(uint32_t value) { return value >> 16; }
LUMOX_EXPORT uint32_t lmxLOw(uint32_t value) { return value & 0xFFFFu; }

LUMOX_EXPORT int32_t DllMain(void*, uint32_t, void*) { return 1; }

LUMOX_EXPORT void lmxSetPortIo(const SkytallyPortIoOps* ops) { datapump::portIo().install(ops); }
