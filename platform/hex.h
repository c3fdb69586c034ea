#pragma once
// Hex digits as the receivers' wire texts use them: upper-case pairs a byte,
// four digits a word, high byte first.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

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

// The bytes a text of hex pairs stands for, from its first character (a
// last single digit is no byte); none when a pair is not two hex digits.
inline std::optional<std::vector<std::uint8_t>> hexPairBytes(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const int hi = hexDigit(text[i]);
    const int lo = hexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  return bytes;
}

// The checksum word of a native binary header or body: the two's
// complement of the words' sum, so that words and checksum add up to 0.
inline std::uint16_t checksumOf(std::span<const std::uint16_t> words) {
  std::uint16_t sum = 0;
  for (const std::uint16_t w : words) sum = static_cast<std::uint16_t>(sum + w);
  return static_cast<std::uint16_t>(0x10000u - sum);
}

// The most words a native binary message body has (its data words and the
// data checksum): the longest body any reader takes. A header that announces
// more is wrong.
inline constexpr std::size_t kMaxBodyWords = 253;

}  // namespace platform
