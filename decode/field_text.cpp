#include "decode/field_text.h"

#include <cmath>
#include <cstdint>

#include "platform/numtext.h"

namespace skytally::decode {

std::string_view TrimmedView(std::string_view s) {
  if (s.empty() || (s.front() != ' ' && s.back() != ' ')) return s;  // the usual field
  const auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::string Trimmed(std::string_view s) { return std::string(TrimmedView(s)); }

std::optional<double> NumericValue(std::string_view text) {
  const std::string_view t = TrimmedView(text);
  if (t.empty()) return std::nullopt;
  // The usual field: a few digits.
  if (t.size() <= 9) {
    std::uint32_t v = 0;
    bool digits = true;
    for (char c : t) {
      if (c < '0' || c > '9') {
        digits = false;
        break;
      }
      v = v * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (digits) return static_cast<double>(v);
  }
  // A tab at either end is part of the text.
  if (t.front() == '\t' || t.back() == '\t') return std::nullopt;
  const auto v = numtext::wholeNumberWithExponent(t);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  // Digits that a double cannot tell from zero are no number either.
  if (*v == 0 && t.find_first_of("123456789") < t.find_first_of("eE")) return std::nullopt;
  return v;
}

PrnKey::PrnKey(std::string_view text) : trimmed(TrimmedView(text)), value(NumericValue(trimmed)) {}

void SatelliteLine(std::string& line, std::string_view prn, std::string_view elevation, std::string_view azimuth,
                   std::string_view cno) {
  constexpr char kTab = '\t';
  line.assign(prn).append(1, kTab).append(elevation).append(1, kTab).append(azimuth).append(2, kTab).append(cno);
}

}  // namespace skytally::decode
