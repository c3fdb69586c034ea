#pragma once
// A received native binary word. The receive paths take words from bytes
// (serial), from hex text (USB packets, replayed lines); `valid` says the word
// came from exactly four upper-case hex digits, so the checks and the decoder
// can tell a garbled text from a word that happens to read as some value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skytally::link {

struct Word {
  std::uint16_t value = 0;
  bool valid = false;
  bool operator==(const Word&) const = default;
};

// The words of one received message: data words at 1..count, the data
// checksum at count + 1 (index 0 unused, as the message layout counts from 1).
using WordArray = std::vector<Word>;

// The most words a message body has (its data words and the data checksum):
// the longest body any reader takes. A header that announces more is wrong.
inline constexpr std::size_t kMaxBodyWords = 253;

// A word of four upper-case hex digits, as the serial path forms it.
constexpr Word wordOf(std::uint16_t v) { return Word{v, true}; }

// A word text read as a number: hex digits up to the first character that is
// not one (lower-case digits count for the value; an empty or non-hex start
// reads 0); valid only for exactly four upper-case hex digits.
Word wordOfText(std::string_view text);

// The text with its last two characters put first ("E803" -> "03E8"): how a
// word in wire order becomes conventional and back.
std::string swapHalves(std::string_view text);

// Value of one hex digit (either case), or -1.
constexpr int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// Two upper-case hex digits of a byte into out[0..1].
inline void byteHex(std::uint8_t b, char* out) {
  out[0] = kHexDigits[b >> 4];
  out[1] = kHexDigits[b & 0xF];
}

// Four upper-case hex digits of a word, high byte first, into out[0..3].
inline void wordHex(std::uint16_t w, char* out) {
  byteHex(static_cast<std::uint8_t>(w >> 8), out);
  byteHex(static_cast<std::uint8_t>(w & 0xFF), out + 2);
}

}  // namespace skytally::link
