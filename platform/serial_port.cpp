#include "platform/serial_port.h"

#include <charconv>

namespace platform {

int baudOfSettings(std::string_view settings) {
  auto comma = settings.find(',');
  std::string_view head = settings.substr(0, comma);
  int baud = 0;
  auto [p, ec] = std::from_chars(head.data(), head.data() + head.size(), baud);
  if (ec != std::errc() || p != head.data() + head.size() || baud <= 0) return 0;
  return baud;
}

std::uint32_t SerialPort::charTimeMs() const {
  const int baud = baudOfSettings(settings());
  if (baud <= 0) return 10;
  // Ten bit times a character (start, eight data bits, stop), rounded up.
  return static_cast<std::uint32_t>((10000 + baud - 1) / baud);
}

}  // namespace platform
