/*
 * Builds block reads on the port's one-byte read and turns settings text into numbers. The strict
 * parser accepts or refuses a whole settings text, while the baud reader looks at the first field
 * alone and feeds the character time. Both block reads go through the virtual readByte(), so they
 * inherit its rule of not blocking.
 */
#include "platform/serial_port.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>

namespace platform {

// The stop byte is taken too: with "AB;C" waiting, stop ';' and max 10, out gains "AB;", 3 is
// returned and C stays unread.
std::size_t SerialPort::readThrough(std::uint8_t stop, std::size_t max, std::string& out) {
  std::size_t n = 0;
  while (n < max) {
    const auto b = readByte();
    if (!b) break;
    out.push_back(static_cast<char>(*b));
    ++n;
    if (*b == stop) break;
  }
  return n;
}

std::size_t SerialPort::readBytes(std::span<std::uint8_t> out) {
  std::size_t n = 0;
  while (n < out.size()) {
    const auto b = readByte();
    if (!b) break;
    out[n++] = *b;
  }
  return n;
}

int baudOfSettings(std::string_view settings) {
  auto comma = settings.find(',');
  std::string_view head = settings.substr(0, comma);
  int baud = 0;
  auto [p, ec] = std::from_chars(head.data(), head.data() + head.size(), baud);
  if (ec != std::errc() || p != head.data() + head.size() || baud <= 0) return 0;
  return baud;
}

namespace {

// Speeds a POSIX terminal sets without driver-specific divisors.
constexpr std::array<int, 12> kStandardBauds{110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// from_chars stops at the first character that is no digit, so the end check is what refuses "8x";
// a number too big for int fails through ec.
std::optional<int> wholeNumber(std::string_view s) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<SerialSettings> parseSerialSettings(std::string_view settings) {
  std::array<std::string_view, 4> field;
  std::size_t n = 0;
  for (;;) {
    const auto comma = settings.find(',');
    // Checked before storing, so a fifth field ends the parse instead of writing past the array.
    if (n == field.size()) return std::nullopt;  // too many fields
    field[n++] = trimBlanks(settings.substr(0, comma));
    if (comma == std::string_view::npos) break;
    settings.remove_prefix(comma + 1);
  }
  if (n != field.size()) return std::nullopt;

  SerialSettings out;
  const auto baud = wholeNumber(field[0]);
  if (!baud || std::find(kStandardBauds.begin(), kStandardBauds.end(), *baud) == kStandardBauds.end()) {
    return std::nullopt;
  }
  out.baud = *baud;

  if (field[1].size() != 1) return std::nullopt;
  switch (field[1][0]) {
    case 'n': case 'N': out.parity = 'n'; break;
    case 'e': case 'E': out.parity = 'e'; break;
    case 'o': case 'O': out.parity = 'o'; break;
    default: return std::nullopt;
  }

  const auto data = wholeNumber(field[2]);
  if (!data || (*data != 7 && *data != 8)) return std::nullopt;
  out.dataBits = *data;

  const auto stop = wholeNumber(field[3]);
  if (!stop || (*stop != 1 && *stop != 2)) return std::nullopt;
  out.stopBits = *stop;
  return out;
}

std::uint32_t SerialPort::charTimeMs() const {
  const int baud = baudOfSettings(settings());
  // Unreadable text counts as 10 ms a character. Otherwise 9600 baud gives 19599 / 9600 = 2 ms,
  // and 230400 baud gives 1, not 0.
  if (baud <= 0) return 10;
  // Ten bit times a character (start, eight data bits, stop), rounded up.
  return static_cast<std::uint32_t>((10000 + baud - 1) / baud);
}

}  // namespace platform
