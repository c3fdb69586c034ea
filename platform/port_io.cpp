/*
 * Gives the hardware libraries one way to reach x86 I/O ports, behind which sits a refusing, a
 * real or a callback backend. A caller asks the slot for the current backend and then reads or
 * writes through it. The real backend runs its own acquire before each access and remembers
 * granted ports per thread, so the kernel is asked only when a port in the range is still
 * unmarked.
 */
#include "platform/port_io.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define SKYTALLY_HAVE_PORT_IO 1
#else
#define SKYTALLY_HAVE_PORT_IO 0
#endif

namespace platform {

bool NoPortIo::acquire(std::uint16_t, std::uint32_t) {
  tell();
  return false;
}

std::optional<std::uint32_t> NoPortIo::in(std::uint16_t, PortWidth) {
  tell();
  return std::nullopt;
}

bool NoPortIo::out(std::uint16_t, PortWidth, std::uint32_t) {
  tell();
  return false;
}

void NoPortIo::tell() {
  std::call_once(told_, [] {
    std::fputs("skytally: port I/O is off; set SKYTALLY_PORTIO=real and run with CAP_SYS_RAWIO to reach the hardware\n",
               stderr);
  });
}

namespace {
// Ports this thread was granted.
thread_local std::uint64_t grantedBits[65536 / 64] = {};

// One bit per port, 64 to a word: port 0x378 (888) is bit 56 of word 13.
bool isGranted(std::uint32_t port) { return (grantedBits[port / 64] >> (port % 64) & 1u) != 0; }

// Real access was asked for but the kernel refused it: said once, with the
// reason, so a bench user is not left guessing why nothing moves.
void tellRefused(std::uint32_t first, std::uint32_t count, int error) {
  static std::once_flag told;
  std::call_once(told, [&] {
    std::fprintf(stderr,
                 "skytally: the kernel refused access to I/O ports 0x%X-0x%X (%s); run as root or with "
                 "CAP_SYS_RAWIO\n",
                 first, first + count - 1, std::strerror(error));
  });
}
}  // namespace

bool RealPortIo::acquire(std::uint16_t first, std::uint32_t count) {
  // Port 0xFFFF with count 1 sums to 65536 and passes; a Word there gives 65537 and is refused
  // before the bit table is indexed.
  if (count == 0 || first + count > 65536u) return false;
#if SKYTALLY_HAVE_PORT_IO
  bool all = true;
  for (std::uint32_t p = first; p < first + count && all; ++p) all = isGranted(p);
  if (all) return true;
  if (::ioperm(first, count, 1) != 0) {
    tellRefused(first, count, errno);
    return false;
  }
  // Marked only after ioperm succeeded, so a refused range is asked for again at the next access.
  for (std::uint32_t p = first; p < first + count; ++p) grantedBits[p / 64] |= std::uint64_t{1} << (p % 64);
  return true;
#else
  tellRefused(first, count, ENOSYS);
  return false;
#endif
}

std::optional<std::uint32_t> RealPortIo::in(std::uint16_t port, PortWidth width) {
  if (!acquire(port, static_cast<std::uint32_t>(width))) return std::nullopt;
#if SKYTALLY_HAVE_PORT_IO
  switch (width) {
    case PortWidth::Byte: return ::inb(port);
    case PortWidth::Word: return ::inw(port);
    case PortWidth::Dword: return ::inl(port);
  }
#endif
  return std::nullopt;
}

bool RealPortIo::out(std::uint16_t port, PortWidth width, std::uint32_t value) {
  if (!acquire(port, static_cast<std::uint32_t>(width))) return false;
#if SKYTALLY_HAVE_PORT_IO
  switch (width) {
    case PortWidth::Byte: ::outb(static_cast<unsigned char>(value), port); return true;
    case PortWidth::Word: ::outw(static_cast<unsigned short>(value), port); return true;
    case PortWidth::Dword: ::outl(value, port); return true;
  }
#endif
  return false;
}

bool CallbackPortIo::acquire(std::uint16_t first, std::uint32_t count) {
  // A table without an acquire callback grants every range, while a missing in or out callback
  // refuses the access. Callbacks report success as 0.
  return ops_.acquire == nullptr || ops_.acquire(ops_.ctx, first, count) == 0;
}

std::optional<std::uint32_t> CallbackPortIo::in(std::uint16_t port, PortWidth width) {
  unsigned value = 0;
  if (ops_.in == nullptr || ops_.in(ops_.ctx, port, static_cast<int>(width), &value) != 0) return std::nullopt;
  return value;
}

bool CallbackPortIo::out(std::uint16_t port, PortWidth width, std::uint32_t value) {
  return ops_.out != nullptr && ops_.out(ops_.ctx, port, static_cast<int>(width), value) == 0;
}

bool realPortIoRequested() {
  const char* mode = std::getenv("SKYTALLY_PORTIO");
  const char* ci = std::getenv("CI");
  // Both comparisons are exact and case-sensitive, so CI=1 does not block real access.
  return mode != nullptr && std::strcmp(mode, "real") == 0 && !(ci != nullptr && std::strcmp(ci, "true") == 0);
}

PortIo& PortIoSlot::current() {
  // Without an installed table the environment is read again on each call. The two static backends
  // are shared by all slots.
  if (override_) return *override_;
  if (realPortIoRequested()) {
    static RealPortIo real;
    return real;
  }
  static NoPortIo none;
  return none;
}

void PortIoSlot::install(const SkytallyPortIoOps* ops) {
  if (ops != nullptr) {
    // The table is copied, replacing an earlier one, so don't keep a reference from current()
    // across this call.
    override_.emplace(*ops);
  } else {
    override_.reset();
  }
}

}  // namespace platform
