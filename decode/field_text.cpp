#include "decode/field_text.h"

#include <cmath>

#include "platform/numtext.h"

namespace skytally::decode {

std::string Trimmed(std::string_view s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

std::optional<double> NumericValue(std::string_view text) {
  // Blanks aside; a tab at either end is part of the text.
  const auto b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return std::nullopt;
  const std::string_view t = text.substr(b, text.find_last_not_of(' ') - b + 1);
  if (t.front() == '\t' || t.back() == '\t') return std::nullopt;
  const auto v = numtext::wholeNumberWithExponent(t);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  // Digits that a double cannot tell from zero are no number either.
  if (*v == 0 && t.find_first_of("123456789") < t.find_first_of("eE")) return std::nullopt;
  return v;
}

bool SamePrn(std::string_view a, std::string_view b) {
  const auto x = NumericValue(a);
  const auto y = NumericValue(b);
  if (x && y) return *x == *y;
  const std::string ta = Trimmed(a);
  return !ta.empty() && ta == Trimmed(b);
}

}  // namespace skytally::decode
