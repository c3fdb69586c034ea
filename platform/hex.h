#pragma once
// Hex digits as the receivers' wire texts use them: upper-case pairs a byte,
// four digits a word, high byte first.
#include <cstddef>
#include <cstdint>

namespace platform {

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

// The most words a native binary message body has (its data words and the
// data checksum): the longest body any reader takes. A header that announces
// more is wrong.
inline constexpr std::size_t kMaxBodyWords = 253;

}  // namespace platform
