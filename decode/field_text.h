#pragma once
// Small readings of received field texts that the decoders and the list
// views share.
#include <optional>
#include <string>
#include <string_view>

namespace skytally::decode {

// Surrounding blanks removed (tabs stay).
std::string Trimmed(std::string_view s);
std::string_view TrimmedView(std::string_view s);

// The value of a text that is a number as a whole, blanks at either end
// aside: sign, digits, one point, an optional exponent. Nothing for any other
// text, the empty one included, so that the caller keeps what it had.
std::optional<double> NumericValue(std::string_view text);

// Whether two PRN texts name one satellite. Sources write them differently
// ("04" in a sentence, "4" from a binary word), so numbers compare by value;
// other texts compare as they stand, and an empty one names no satellite.
bool SamePrn(std::string_view a, std::string_view b);

// A PRN text read once, for comparing with many others as SamePrn does.
struct PrnKey {
  explicit PrnKey(std::string_view text);
  bool same(const PrnKey& other) const {
    if (value && other.value) return *value == *other.value;
    return !trimmed.empty() && trimmed == other.trimmed;
  }
  std::string_view trimmed;  // blanks at either end aside
  std::optional<double> value;
};

}  // namespace skytally::decode
