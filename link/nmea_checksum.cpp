#include "link/nmea_checksum.h"

#include "link/pkt_stats.h"
#include "link/word.h"
#include "state/program.h"

namespace skytally::link {

std::uint8_t NmeaXor(std::string_view text) {
  std::uint8_t x = 0;
  for (char c : text) x ^= static_cast<std::uint8_t>(c);
  return x;
}

std::string NmeaChecksumText(std::uint8_t x) {
  std::string s(2, '0');
  byteHex(x, s.data());
  return s;
}

std::string ComputeNmeaChkSum(std::span<const std::string> items, int last) {
  std::uint8_t x = 0;
  for (int i = 0; i <= last && i < static_cast<int>(items.size()); ++i) x ^= NmeaXor(items[static_cast<std::size_t>(i)]);
  return NmeaChecksumText(x);
}

bool CheckNmeaChkSum(Program& p, std::string_view covered, std::string_view checksum) {
  p.loop.doEvents();
  const bool good = checksum == NmeaChecksumText(NmeaXor(covered));
  CountDataPacket(p, good);
  return good;
}

}  // namespace skytally::link
