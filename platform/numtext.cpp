#include "platform/numtext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace numtext {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A decimal number found in a text, with where it ends.
struct Scanned {
  bool found = false;
  double value = 0.0;
  std::size_t end = 0;  // index just past the number (0 when none)
};

// Reads sign, digits, one point and (optionally) an exponent starting at `pos`.
// from_chars does the conversion so the result is correctly rounded and does
// not depend on the process locale.
Scanned scanNumber(std::string_view t, std::size_t pos, bool withExponent) {
  Scanned out;
  bool negative = false;
  if (pos < t.size() && (t[pos] == '+' || t[pos] == '-')) {
    negative = t[pos] == '-';
    ++pos;
  }
  const std::size_t intBegin = pos;
  while (pos < t.size() && isDigit(t[pos])) ++pos;
  std::string_view intDigits = t.substr(intBegin, pos - intBegin);
  std::string_view fracDigits;
  if (pos < t.size() && t[pos] == '.') {
    const std::size_t fracBegin = pos + 1;
    std::size_t q = fracBegin;
    while (q < t.size() && isDigit(t[q])) ++q;
    fracDigits = t.substr(fracBegin, q - fracBegin);
    if (!intDigits.empty() || !fracDigits.empty()) pos = q;
  }
  if (intDigits.empty() && fracDigits.empty()) return out;

  long exponent = 0;
  if (withExponent && pos < t.size() && (t[pos] == 'e' || t[pos] == 'E')) {
    std::size_t q = pos + 1;
    bool expNegative = false;
    if (q < t.size() && (t[q] == '+' || t[q] == '-')) {
      expNegative = t[q] == '-';
      ++q;
    }
    if (q < t.size() && isDigit(t[q])) {
      for (; q < t.size() && isDigit(t[q]); ++q) {
        // Far beyond any double's range; clamping keeps the arithmetic defined.
        exponent = std::min(exponent * 10 + (t[q] - '0'), 1'000'000L);
      }
      if (expNegative) exponent = -exponent;
      pos = q;
    }
  }
  out.found = true;
  out.end = pos;

  std::string buf;
  buf.reserve(intDigits.size() + fracDigits.size() + 16);
  buf.append(intDigits.empty() ? std::string_view("0") : intDigits);
  buf.push_back('.');
  buf.append(fracDigits.empty() ? std::string_view("0") : fracDigits);
  buf.push_back('e');
  buf.append(std::to_string(exponent));

  double magnitude = 0.0;
  auto [ptr, ec] = std::from_chars(buf.data(), buf.data() + buf.size(), magnitude);
  (void)ptr;
  if (ec == std::errc::result_out_of_range) {
    // Decide overflow against underflow from the decimal exponent of the
    // leading significant digit.
    const auto firstNonZero = [](std::string_view d) { return d.find_first_not_of('0'); };
    long lead = 0;
    bool zero = false;
    if (auto i = firstNonZero(intDigits); i != std::string_view::npos) {
      lead = static_cast<long>(intDigits.size() - i) - 1;
    } else if (auto f = firstNonZero(fracDigits); f != std::string_view::npos) {
      lead = -static_cast<long>(f) - 1;
    } else {
      zero = true;
    }
    magnitude = (!zero && lead + exponent > 0) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc()) {
    magnitude = 0.0;
  }
  out.value = (negative && magnitude != 0.0) ? -magnitude : magnitude;
  return out;
}

double leading(std::string_view text, bool withExponent) {
  std::size_t pos = 0;
  while (pos < text.size() && isBlank(text[pos])) ++pos;
  return scanNumber(text, pos, withExponent).value;
}

// |v| to `digits` significant decimal digits: the digit string (no point) and
// the decimal exponent of its first digit. v must be finite and non-zero.
struct Significant {
  std::string digits;
  int exponent = 0;
};

Significant significant(double v, int digits) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific,
                           digits - 1);
  std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
  Significant out;
  const std::size_t e = s.find('e');
  for (std::size_t i = 0; i < e; ++i) {
    if (s[i] != '.') out.digits.push_back(s[i]);
  }
  std::string_view expText = s.substr(e + 1);
  if (!expText.empty() && expText.front() == '+') expText.remove_prefix(1);
  std::from_chars(expText.data(), expText.data() + expText.size(), out.exponent);
  return out;
}

// The digits of |v| x 10^fracDigits rounded to a whole number, half away from
// zero, working on |v| as shown to 15 significant digits; "" when that is 0.
std::string scaledDigits(double v, int fracDigits) {
  if (v == 0.0) return {};
  const Significant sig = significant(v, 15);
  const long kept = static_cast<long>(sig.exponent) + 1 + fracDigits;
  if (kept < 0) return {};
  const auto total = static_cast<long>(sig.digits.size());
  if (kept >= total) return sig.digits + std::string(static_cast<std::size_t>(kept - total), '0');
  std::string s = sig.digits.substr(0, static_cast<std::size_t>(kept));
  if (sig.digits[static_cast<std::size_t>(kept)] >= '5') {
    auto it = s.rbegin();
    for (; it != s.rend() && *it == '9'; ++it) *it = '0';
    if (it == s.rend()) {
      s.insert(s.begin(), '1');
    } else {
      ++*it;
    }
  }
  const std::size_t nz = s.find_first_not_of('0');
  return nz == std::string::npos ? std::string() : s.substr(nz);
}

std::string nonFiniteText(double v) {
  if (std::isnan(v)) return "NaN";
  return v < 0 ? "-Infinity" : "Infinity";
}

std::string groupByThree(const std::string& digits) {
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

bool isPlaceholder(char c) { return c == '0' || c == '#'; }

}  // namespace

double leadingNumber(std::string_view text) { return leading(text, false); }

double leadingNumberWithExponent(std::string_view text) { return leading(text, true); }

std::int64_t roundHalfEven(double v) {
  if (std::isnan(v)) return 0;
  // 2^63 is exact in a double; anything at or above it does not fit.
  constexpr double kTwo63 = 9223372036854775808.0;
  if (v >= kTwo63) return std::numeric_limits<std::int64_t>::max();
  if (v < -kTwo63) return std::numeric_limits<std::int64_t>::min();
  double whole = std::floor(v);
  const double rest = v - whole;  // exact for every double
  if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return static_cast<std::int64_t>(whole);
}

std::string hex(std::int64_t v) {
  std::uint64_t bits;
  if (v >= 0) {
    bits = static_cast<std::uint64_t>(v);
  } else if (v >= std::numeric_limits<std::int32_t>::min()) {
    bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
  } else {
    bits = static_cast<std::uint64_t>(v);
  }
  char buf[20];
  auto res = std::to_chars(buf, buf + sizeof buf, bits, 16);
  std::string out(buf, res.ptr);
  for (char& c : out) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string hexField(std::int64_t v, int width) {
  if (width <= 0) return {};
  std::string h = hex(v);
  const auto w = static_cast<std::size_t>(width);
  if (h.size() > w) return h.substr(h.size() - w);
  return std::string(w - h.size(), '0') + h;
}

std::string commandField(double v, int width) { return hexField(roundHalfEven(v), width); }

std::string format(double v, std::string_view mask) {
  mask = mask.substr(0, mask.find(';'));
  if (mask.empty()) return general(v);

  const auto isNumberChar = [](char c) { return isPlaceholder(c) || c == '.'; };
  const auto first = std::find_if(mask.begin(), mask.end(), isNumberChar);
  if (first == mask.end()) return std::string(mask);
  const auto last = std::find_if(mask.rbegin(), mask.rend(), isNumberChar).base();
  const std::string_view prefix(mask.begin(), first);
  const std::string_view number(first, last);
  const std::string_view suffix(last, mask.end());

  const std::size_t point = number.find('.');
  const std::string_view intPart = number.substr(0, point);
  const std::string_view fracPart =
      point == std::string_view::npos ? std::string_view() : number.substr(point + 1);

  int minInt = 0;
  bool forced = false;
  for (char c : intPart) {
    if (c == '0') forced = true;
    if (isPlaceholder(c) && forced) ++minInt;
  }
  const bool grouped = intPart.find(',') != std::string_view::npos;
  int fracPlaces = 0;
  int minFrac = 0;
  for (char c : fracPart) {
    if (!isPlaceholder(c)) continue;
    ++fracPlaces;
    if (c == '0') minFrac = fracPlaces;
  }

  double x = v;
  if (mask.find('%') != std::string_view::npos) x *= 100.0;
  if (!std::isfinite(x)) return nonFiniteText(x);

  const std::string scaled = scaledDigits(x, fracPlaces);
  const auto fp = static_cast<std::size_t>(fracPlaces);
  std::string intDigits = scaled.size() > fp ? scaled.substr(0, scaled.size() - fp) : std::string();
  std::string fracDigits = scaled.size() > fp ? scaled.substr(scaled.size() - fp) : scaled;
  fracDigits.insert(0, fp - fracDigits.size(), '0');
  if (intDigits.size() < static_cast<std::size_t>(minInt)) {
    intDigits.insert(0, static_cast<std::size_t>(minInt) - intDigits.size(), '0');
  }
  if (grouped) intDigits = groupByThree(intDigits);
  while (fracDigits.size() > static_cast<std::size_t>(minFrac) && fracDigits.back() == '0') {
    fracDigits.pop_back();
  }

  std::string out;
  if (x < 0 && !scaled.empty()) out.push_back('-');
  out.append(prefix);
  out.append(intDigits);
  if (point != std::string_view::npos) {
    out.push_back('.');
    out.append(fracDigits);
  }
  out.append(suffix);
  return out;
}

namespace {

// The number a text is as a whole, blanks at either end aside.
std::optional<double> numberAsAWhole(std::string_view text, bool withExponent) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  const std::string_view core = text.substr(begin, end - begin);
  const Scanned n = scanNumber(core, 0, withExponent);
  if (!n.found || n.end != core.size()) return std::nullopt;
  return n.value;
}

}  // namespace

std::optional<double> wholeNumber(std::string_view text) { return numberAsAWhole(text, false); }

std::string formatNumericText(std::string_view text, std::string_view mask) {
  const auto v = numberAsAWhole(text, true);
  if (!v) return std::string(text);
  return format(*v, mask);
}

std::string general(double v, int significantDigits) {
  if (!std::isfinite(v)) return nonFiniteText(v);
  if (v == 0.0) return "0";
  const int digits = std::clamp(significantDigits, 1, 17);
  Significant sig = significant(v, digits);
  while (sig.digits.size() > 1 && sig.digits.back() == '0') sig.digits.pop_back();

  std::string out;
  if (v < 0) out.push_back('-');
  const int e = sig.exponent;
  const auto n = static_cast<int>(sig.digits.size());
  if (e < -4 || e >= digits) {
    out.push_back(sig.digits[0]);
    if (n > 1) {
      out.push_back('.');
      out.append(sig.digits, 1);
    }
    out.push_back('E');
    out.push_back(e < 0 ? '-' : '+');
    const std::string expText = std::to_string(e < 0 ? -e : e);
    if (expText.size() < 2) out.push_back('0');
    out.append(expText);
  } else if (e < 0) {
    out.append("0.");
    out.append(static_cast<std::size_t>(-e - 1), '0');
    out.append(sig.digits);
  } else if (n <= e + 1) {
    out.append(sig.digits);
    out.append(static_cast<std::size_t>(e + 1 - n), '0');
  } else {
    out.append(sig.digits, 0, static_cast<std::size_t>(e + 1));
    out.push_back('.');
    out.append(sig.digits, static_cast<std::size_t>(e + 1));
  }
  return out;
}

std::string signColumn(double v, int significantDigits) {
  std::string g = general(v, significantDigits);
  if (!g.empty() && g.front() == '-') return g;
  return " " + g;
}

std::string signColumn(std::int64_t v) {
  return v < 0 ? std::to_string(v) : " " + std::to_string(v);
}

}  // namespace numtext
