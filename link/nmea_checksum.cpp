/*
 * Folds text into one XOR byte and compares it as two hex characters, so outgoing sentences,
 * whole-sentence tests and received checks share one calculation.
 */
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

bool IsWholeSentence(std::string_view text) {
  constexpr std::size_t kTail = 5;  // "*", two digits, CR LF
  // The size test comes first, so the offsets below cannot wrap; the shortest text accepted is
  // "$*00" with CR LF, which covers nothing.
  if (text.size() < 1 + kTail || text.front() != '$' || !text.ends_with("\r\n")) return false;
  const std::string_view covered = text.substr(1, text.size() - 1 - kTail);
  if (covered.find_first_of("$*") != std::string_view::npos || text[text.size() - kTail] != '*') return false;
  return text.substr(text.size() - 4, 2) == NmeaChecksumText(NmeaXor(covered));
}

std::string ComputeNmeaChkSum(std::span<const std::string> items, int last) {
  std::uint8_t x = 0;
  // No separator is added between items, so commas count only where items hold them; a negative
  // last gives "00".
  for (int i = 0; i <= last && i < static_cast<int>(items.size()); ++i) x ^= NmeaXor(items[static_cast<std::size_t>(i)]);
  return NmeaChecksumText(x);
}

bool CheckNmeaChkSum(Program& p, std::string_view covered, std::string_view checksum) {
  // An empty checksum never matches, so it counts as bad.
  const bool good = checksum == NmeaChecksumText(NmeaXor(covered));
  CountDataPacket(p, good);
  return good;
}

}  // namespace skytally::link
