/*
 * Carries control requests to a board either through ioctl on a device node or through a table of
 * callbacks, behind one interface. DriverChannelSlot::current() picks the callback channel while
 * one is installed and the device channel otherwise. A handle from open() has meaning only to the
 * channel that gave it, so control() and close() must go to that same one.
 */
#include "platform/driver_channel.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

std::string DeviceDriverChannel::nodePath(int index) {
  const char* env = std::getenv("SKYTALLY_KVTDEV");
  std::string pattern = env != nullptr && *env != '\0' ? env : "/dev/kvtdev%d";
  const std::string number = std::to_string(index);
  // Plain text replacement of the first "%d", not printf formatting: for board 2, "/dev/x%d" and
  // "/dev/x" both give "/dev/x2".
  if (const auto at = pattern.find("%d"); at != std::string::npos) return pattern.replace(at, 2, number);
  return pattern + number;
}

Result<int> DeviceDriverChannel::open(int index) {
  const std::string path = nodePath(index);
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    return Status::fail(e, path + ": " + std::strerror(e));
  }
  return fd;
}

Result<std::size_t> DeviceDriverChannel::control(int handle, std::uint32_t code, std::span<const std::uint8_t> in,
                                                 std::span<std::uint8_t> out) {
  SkytallyDriverRequest request{};
  request.in = reinterpret_cast<std::uintptr_t>(in.data());
  request.inLen = static_cast<std::uint32_t>(in.size());
  request.out = reinterpret_cast<std::uintptr_t>(out.data());
  request.outLen = static_cast<std::uint32_t>(out.size());
  if (::ioctl(handle, static_cast<unsigned long>(code), &request) < 0) {
    const int e = errno;
    return Status::fail(e, std::strerror(e));
  }
  // The driver's count is held to the buffer's size: 20 reported for an 8-byte out gives 8, so
  // callers can index by the result.
  return std::min<std::size_t>(request.returned, out.size());
}

void DeviceDriverChannel::close(int handle) {
  if (handle >= 0) ::close(handle);
}

Result<int> CallbackDriverChannel::open(int index) {
  if (ops_.open == nullptr) return Status::fail(ENODEV);
  const int h = ops_.open(ops_.ctx, index);
  // Open callbacks report failure as a negated errno, so -2 becomes 2; control callbacks return
  // the errno itself, with 0 for success.
  if (h < 0) return Status::fail(-h);
  return h;
}

Result<std::size_t> CallbackDriverChannel::control(int handle, std::uint32_t code, std::span<const std::uint8_t> in,
                                                   std::span<std::uint8_t> out) {
  if (ops_.control == nullptr) return Status::fail(ENOTTY);
  unsigned returned = 0;
  const int e = ops_.control(ops_.ctx, handle, code, in.data(), static_cast<unsigned>(in.size()), out.data(),
                             static_cast<unsigned>(out.size()), &returned);
  if (e != 0) return Status::fail(e);
  return std::min<std::size_t>(returned, out.size());
}

void CallbackDriverChannel::close(int handle) {
  if (ops_.close != nullptr) ops_.close(ops_.ctx, handle);
}

DriverChannel& DriverChannelSlot::current() {
  if (override_) return *override_;
  static DeviceDriverChannel device;
  return device;
}

void DriverChannelSlot::install(const SkytallyDriverOps* ops) {
  if (ops != nullptr) {
    // Replaces an earlier table, which ends the channel object that current() returned for it.
    override_.emplace(*ops);
  } else {
    override_.reset();
  }
}

}  // namespace platform
