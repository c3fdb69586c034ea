/*
 * Turns a single-byte character code into UTF-8: codes 0x80 to 0x9F go through a table first, the
 * others are their own code points.
 */
#include "platform/ansi_text.h"

namespace platform {

namespace {

// Code points of 0x80-0x9F.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // Three bytes are enough here, as the largest code point passed in is 0x2122; 0x20AC becomes
    // E2 82 AC.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace

std::string AnsiChar(std::uint8_t code) {
  // The subtraction makes 0x80 index 0 and 0x9F index 31, the table's last entry.
  if (code >= 0x80 && code < 0xA0) return utf8(kHighControls[code - 0x80]);
  return utf8(code);
}

std::string AnsiShown(std::uint8_t code) { return code == 0 ? std::string(1, ' ') : AnsiChar(code); }

}  // namespace platform
