#include "link/nmea_checksum.h"

#include <cstdint>
#include <cstdio>

namespace skytally::link {

std::string ComputeNmeaChkSum(std::span<const std::string> items, int last) {
  std::uint8_t x = 0;
  for (int i = 0; i <= last && i < static_cast<int>(items.size()); ++i) {
    for (char c : items[static_cast<std::size_t>(i)]) x ^= static_cast<std::uint8_t>(c);
  }
  char buf[3];
  std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(x));
  return buf;
}

}  // namespace skytally::link
