#include "decode/field_text.h"

#include <charconv>
#include <cmath>

namespace skytally::decode {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::string Trimmed(std::string_view s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

std::optional<double> NumericValue(std::string_view text) {
  const std::string t = Trimmed(text);
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  bool digits = false;
  bool point = false;
  for (; i < t.size(); ++i) {
    if (isDigit(t[i])) {
      digits = true;
    } else if (t[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    const std::size_t expBegin = j;
    while (j < t.size() && isDigit(t[j])) ++j;
    if (j == expBegin) return std::nullopt;
    i = j;
  }
  if (i != t.size()) return std::nullopt;
  // from_chars takes no leading "+".
  const char* begin = t.data() + (t[0] == '+' ? 1 : 0);
  const char* end = t.data() + t.size();
  double v = 0.0;
  const auto [ptr, ec] = std::from_chars(begin, end, v);
  if (ec != std::errc() || ptr != end || !std::isfinite(v)) return std::nullopt;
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
