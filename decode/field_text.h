#pragma once
// Small readings of received field texts that the decoders and the list
// views share, and the satellite lines the decoders write from them.
#include <optional>
#include <string>
#include <string_view>

#include "platform/numtext.h"

namespace skytally::decode {

// Surrounding blanks removed (tabs stay).
std::string Trimmed(std::string_view s);
std::string_view TrimmedView(std::string_view s);

// The value of a text that is a number as a whole, blanks at either end
// aside: sign, digits, one point, an optional exponent. Nothing for any other
// text, the empty one included, so that the caller keeps what it had.
std::optional<double> NumericValue(std::string_view text);

// A PRN text read once, for comparing with many others. Two PRN texts name
// one satellite when same() holds: sources write them differently ("04" in a
// sentence, "4" from a binary word), so numbers compare by value; other texts
// compare as they stand, and an empty one names no satellite.
struct PrnKey {
  explicit PrnKey(std::string_view text);
  bool same(const PrnKey& other) const {
    if (value && other.value) return *value == *other.value;
    return !trimmed.empty() && trimmed == other.trimmed;
  }
  std::string_view trimmed;  // blanks at either end aside
  std::optional<double> value;
};

// The masks of the satellite table's columns: up to three and four digits.
inline constexpr numtext::Mask kUpTo3("##0");
inline constexpr numtext::Mask kUpTo4("###0");

// A satellite-list line: PRN, elevation, azimuth, an empty column and the
// C/No, tab-separated (written into `line`).
void SatelliteLine(std::string& line, std::string_view prn, std::string_view elevation, std::string_view azimuth,
                   std::string_view cno);

}  // namespace skytally::decode
