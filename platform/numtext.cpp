#include "platform/numtext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

namespace numtext {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxPow10 = 22;

// The double nearest to digits x 10^exp10 when one exact operation gives it:
// digits below 2^53 and a power of ten a double holds exactly (both exact,
// so the one multiplication or division rounds correctly, as from_chars
// would). Nothing otherwise.
std::optional<double> exactDecimal(std::uint64_t digits, long exp10) {
  if (digits > (std::uint64_t{1} << 53) || exp10 < -kMaxPow10 || exp10 > kMaxPow10) return std::nullopt;
  const auto m = static_cast<double>(digits);
  return exp10 < 0 ? m / kPow10[-exp10] : m * kPow10[exp10];
}

// The decimal digits of a number text as one integer and the power of ten
// that scales it; nothing when there are more digits than it holds.
std::optional<std::pair<std::uint64_t, long>> decimalDigits(std::string_view intDigits, std::string_view fracDigits,
                                                             long exponent) {
  std::uint64_t m = 0;
  int n = 0;
  long e = exponent;
  const auto take = [&](char c) {
    if (n == 0 && c == '0') return true;  // leading zeros add nothing
    if (++n > 19) return false;
    m = m * 10 + static_cast<std::uint64_t>(c - '0');
    return true;
  };
  for (char c : intDigits) {
    if (!take(c)) return std::nullopt;
  }
  for (char c : fracDigits) {
    --e;
    if (!take(c)) return std::nullopt;
  }
  return std::pair{m, e};
}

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

  if (const auto d = decimalDigits(intDigits, fracDigits, exponent)) {
    const auto fast = d->first == 0 ? std::optional<double>(0.0) : exactDecimal(d->first, d->second);
    if (fast) {
      out.value = (negative && *fast != 0.0) ? -*fast : *fast;
      return out;
    }
  }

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
  // The usual text, a few plain digits that nothing continues: their value at once.
  std::uint32_t digits = 0;
  std::size_t q = pos;
  while (q < text.size() && q - pos < 9 && isDigit(text[q])) digits = digits * 10 + static_cast<std::uint32_t>(text[q++] - '0');
  if (q > pos) {
    const char next = q < text.size() ? text[q] : ' ';
    const bool continues = isDigit(next) || next == '.' || (withExponent && (next == 'e' || next == 'E'));
    if (!continues) return static_cast<double>(digits);
  }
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

// |x| x 10^fracPlaces rounded half away from zero, as its 15 significant
// digits would round (scaledDigits), worked out on the double itself: the 15
// digits stand within 5e-15 of it relative, so only a value that near a half
// needs them. Nothing for such a value, or one of more than 15 digits.
std::optional<std::uint64_t> roundedScaled(double x, int fracPlaces) {
  if (fracPlaces > 15) return std::nullopt;
  const double s = std::fabs(x) * kPow10[fracPlaces];
  if (!(s < 1e15)) return std::nullopt;
  const auto whole = static_cast<std::uint64_t>(s);  // floor: s is not negative
  const double rest = s - static_cast<double>(whole);  // exact
  if (std::fabs(rest - 0.5) <= s * 6e-15) return std::nullopt;
  return whole + (rest > 0.5 ? 1 : 0);
}

// The general text of a value that a decimal of at most 15 significant
// digits and at most 9 decimals stands for, within half a unit of its 15th
// digit (so its 15 digits, trimmed, are that decimal); values written
// without an exponent only. Nothing for any other value.
std::optional<std::string> shortGeneral(double v) {
  const double ax = std::fabs(v);
  if (!(ax >= 1e-4 && ax < 1e15)) return std::nullopt;
  for (int k = 0; k <= 9; ++k) {
    const double t = ax * kPow10[k];
    const double r = std::nearbyint(t);
    if (!(r < 1e15)) return std::nullopt;
    // r / 10^k is within half an ulp of r x 10^-k; 5e-16 of |v| is less than
    // half a unit of the 15th digit.
    if (std::fabs(ax - r / kPow10[k]) > ax * 3.8e-16) continue;
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint64_t>(r)).ptr;
    auto n = static_cast<int>(end - digits);
    int decimals = k;
    while (decimals > 0 && digits[n - 1] == '0') {
      --n;
      --decimals;
    }
    std::string out;
    if (v < 0) out.push_back('-');
    if (n <= decimals) {
      out.append("0.");
      out.append(static_cast<std::size_t>(decimals - n), '0');
      out.append(digits, static_cast<std::size_t>(n));
    } else {
      out.append(digits, static_cast<std::size_t>(n - decimals));
      if (decimals > 0) {
        out.push_back('.');
        out.append(digits + n - decimals, static_cast<std::size_t>(decimals));
      }
    }
    return out;
  }
  return std::nullopt;
}

std::string nonFiniteText(double v) {
  if (std::isnan(v)) return "NaN";
  return v < 0 ? "-Infinity" : "Infinity";
}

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

std::string format(double v, std::string_view mask) { return format(v, Mask(mask)); }

std::string format(double v, const Mask& mask) {
  if (mask.text_.empty()) return general(v);
  if (!mask.number_) return std::string(mask.text_);
  const std::string_view prefix = mask.prefix_;
  const std::string_view suffix = mask.suffix_;
  const bool percent = mask.percent_;
  const bool grouped = mask.grouped_;
  const std::size_t minInt = mask.minInt_;
  const int fracPlaces = mask.fracPlaces_;
  const std::size_t minFrac = mask.minFrac_;

  double x = v;
  if (percent) x *= 100.0;
  if (!std::isfinite(x)) return nonFiniteText(x);

  // The rounded digits, "" when they show zero.
  char fastDigits[24];
  std::string slowDigits;
  std::string_view scaled;
  if (const auto r = roundedScaled(x, fracPlaces)) {
    if (*r != 0) {
      const char* end = std::to_chars(fastDigits, fastDigits + sizeof fastDigits, *r).ptr;
      scaled = std::string_view(fastDigits, static_cast<std::size_t>(end - fastDigits));
    }
  } else {
    slowDigits = scaledDigits(x, fracPlaces);
    scaled = slowDigits;
  }
  const auto fp = static_cast<std::size_t>(fracPlaces);
  const std::string_view intDigits = scaled.size() > fp ? scaled.substr(0, scaled.size() - fp) : std::string_view();
  const std::string_view fracTail = scaled.size() > fp ? scaled.substr(scaled.size() - fp) : scaled;
  // The fraction is fp digits: zeros, then fracTail; trailing zeros go down to minFrac.
  const std::size_t fracLead = fp - fracTail.size();
  const auto fracDigit = [&](std::size_t i) { return i < fracLead ? '0' : fracTail[i - fracLead]; };
  std::size_t fracShown = fp;
  while (fracShown > minFrac && fracDigit(fracShown - 1) == '0') --fracShown;
  const std::size_t intPad = minInt > intDigits.size() ? minInt - intDigits.size() : 0;

  const bool negative = x < 0 && !scaled.empty();
  const std::size_t fracZeros = std::min(fracLead, fracShown);
  const std::size_t intLength = intPad + intDigits.size();
  std::string out;
  out.reserve((negative ? 1 : 0) + prefix.size() + intLength + (grouped ? intLength / 3 : 0) +
              (mask.point_ ? 1 + fracShown : 0) + suffix.size());
  if (negative) out.push_back('-');
  out.append(prefix);
  // The integer digits: the padding zeros, then the rounded digits.
  if (grouped) {
    for (std::size_t i = 0; i < intLength; ++i) {
      if (i > 0 && (intLength - i) % 3 == 0) out.push_back(',');
      out.push_back(i < intPad ? '0' : intDigits[i - intPad]);
    }
  } else {
    out.append(intPad, '0').append(intDigits);
  }
  if (mask.point_) {
    out.push_back('.');
    out.append(fracZeros, '0');
    out.append(fracTail.substr(0, fracShown - fracZeros));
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

std::optional<double> wholeNumberWithExponent(std::string_view text) { return numberAsAWhole(text, true); }

std::string formatNumericText(std::string_view text, std::string_view mask) {
  return formatNumericText(text, Mask(mask));
}

std::string formatNumericText(std::string_view text, const Mask& mask) {
  // The usual field, a few plain digits under a whole-number mask: its digits
  // without their leading zeros, padded as the mask asks (what format() makes
  // of their value, which is exact up to 15 digits).
  if (mask.number_ && !mask.point_ && !mask.percent_ && !mask.grouped_ && !text.empty() && text.size() <= 15 &&
      std::all_of(text.begin(), text.end(), isDigit)) {
    const std::size_t nz = text.find_first_not_of('0');
    const std::string_view digits = nz == std::string_view::npos ? std::string_view() : text.substr(nz);
    const std::size_t pad = mask.minInt_ > digits.size() ? mask.minInt_ - digits.size() : 0;
    std::string out;
    out.reserve(mask.prefix_.size() + pad + digits.size() + mask.suffix_.size());
    out.append(mask.prefix_).append(pad, '0').append(digits).append(mask.suffix_);
    return out;
  }
  const auto v = numberAsAWhole(text, true);
  if (!v) return std::string(text);
  return format(*v, mask);
}

std::string general(double v, int significantDigits) {
  if (!std::isfinite(v)) return nonFiniteText(v);
  if (v == 0.0) return "0";
  if (significantDigits == 15) {
    if (auto shortText = shortGeneral(v)) return std::move(*shortText);
  }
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
