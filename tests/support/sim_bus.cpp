/*
 * Routes port accesses to device models and keeps a log of them. A library comes in through the C
 * table, whose entries recover the bus from ctx and call the same acquire, in and out that C++
 * callers use, so both leave the same log. Values are cut to the access width, and devices see
 * offsets from their base.
 */
#include "tests/support/sim_bus.h"

#include <algorithm>
#include <cerrno>

namespace testsupport {

using platform::PortWidth;

namespace {

std::uint32_t widthMask(PortWidth width) {
  switch (width) {
    case PortWidth::Byte: return 0xFFu;
    case PortWidth::Word: return 0xFFFFu;
    case PortWidth::Dword: return 0xFFFFFFFFu;
  }
  return 0xFFu;
}

bool validWidth(int width) { return width == 1 || width == 2 || width == 4; }

}  // namespace

SimBus::SimBus() {
  // Table entries return 0 or an errno code: EINVAL for bad arguments, which never reach the log,
  // EPERM for a refused access.
  ops_.ctx = this;
  ops_.acquire = [](void* ctx, unsigned short first, unsigned count) {
    return static_cast<SimBus*>(ctx)->acquire(first, count) ? 0 : EPERM;
  };
  ops_.in = [](void* ctx, unsigned short port, int width, unsigned* value) {
    if (!validWidth(width) || value == nullptr) return EINVAL;
    const auto v = static_cast<SimBus*>(ctx)->in(port, static_cast<PortWidth>(width));
    if (!v) return EPERM;
    *value = *v;
    return 0;
  };
  ops_.out = [](void* ctx, unsigned short port, int width, unsigned value) {
    if (!validWidth(width)) return EINVAL;
    return static_cast<SimBus*>(ctx)->out(port, static_cast<PortWidth>(width), value) ? 0 : EPERM;
  };
}

void SimBus::attach(std::uint16_t base, std::uint16_t span, SimDevice& device) {
  map_.push_back({base, span, &device});
}

// The map holds raw pointers, so detach a device before destroying it if the bus is still used.
void SimBus::detach(SimDevice& device) {
  std::erase_if(map_, [&](const Mapping& m) { return m.device == &device; });
}

const SimBus::Mapping* SimBus::find(std::uint16_t port) const {
  for (const auto& m : map_) {
    // Where ranges overlap, the first attached wins. Base 0x300 with span 4 claims 0x303 (offset
    // 3) but not 0x304.
    if (port >= m.base && port - m.base < m.span) return &m;
  }
  return nullptr;
}

bool SimBus::acquire(std::uint16_t first, std::uint32_t count) {
  return !denied_ && count > 0 && first + count <= 65536u;
}

std::optional<std::uint32_t> SimBus::in(std::uint16_t port, PortWidth width) {
  // A denied access reaches neither the device nor the log.
  if (denied_) return std::nullopt;
  const Mapping* m = find(port);
  const std::uint32_t value = (m != nullptr ? m->device->read(port - m->base, width) : 0xFFFFFFFFu) & widthMask(width);
  if (logReads_) log_.push_back({now(), false, port, width, value});
  return value;
}

bool SimBus::out(std::uint16_t port, PortWidth width, std::uint32_t value) {
  if (denied_) return false;
  value &= widthMask(width);
  // Logged before the device acts, so accesses its write causes come later in the log.
  log_.push_back({now(), true, port, width, value});
  if (const Mapping* m = find(port)) m->device->write(port - m->base, width, value);
  return true;
}

std::vector<PortAccess> SimBus::writes() const {
  std::vector<PortAccess> out;
  std::copy_if(log_.begin(), log_.end(), std::back_inserter(out), [](const PortAccess& a) { return a.write; });
  return out;
}

std::vector<PortAccess> SimBus::writesTo(std::uint16_t port) const {
  std::vector<PortAccess> out;
  std::copy_if(log_.begin(), log_.end(), std::back_inserter(out),
               [port](const PortAccess& a) { return a.write && a.port == port; });
  return out;
}

std::size_t SimBus::readsOf(std::uint16_t port) const {
  return static_cast<std::size_t>(
      std::count_if(log_.begin(), log_.end(), [port](const PortAccess& a) { return !a.write && a.port == port; }));
}

std::uint32_t LatchDevice::read(std::uint16_t offset, PortWidth width) { return value(offset) & widthMask(width); }

// Each offset is a slot replaced whole: after a dword 0x12345678, a byte write of 0xFF leaves
// 0x000000FF.
void LatchDevice::write(std::uint16_t offset, PortWidth width, std::uint32_t value) {
  set(offset, value & widthMask(width));
}

}  // namespace testsupport
