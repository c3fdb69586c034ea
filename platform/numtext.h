#pragma once
// Number <-> text conversions that shown and sent texts depend on. Every
// function here is pure, locale-independent ("." is always the decimal point,
// "," the group separator) and total: no input crashes, throws or hits
// undefined behaviour.
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace numtext {

// The leading decimal number of a text: blanks and tabs skipped, an optional
// "+" or "-", digits with at most one decimal point (".5" is 0.5, "5." is 5);
// reading stops at the first character that cannot continue the number, and a
// text that does not start with one reads 0. No exponent is read ("1E3" is 1),
// so letters such as the "d" of "33d45m" always end the number. A sign must
// touch its digits ("- 5" is 0). Zero is always +0.0. A digit string too long
// for a double gives +/-infinity (too small: 0).
double leadingNumber(std::string_view text);

// As leadingNumber, but an exponent follows when it is complete: "e" or "E",
// an optional sign and at least one digit ("+2.34E-02" is 0.0234; "1E" is 1).
// For instrument replies, which are written in that form.
double leadingNumberWithExponent(std::string_view text);

// The value of a typed entry that is one decimal number as a whole, blanks and
// tabs at either end aside: an optional sign, digits with at most one point,
// no exponent. Nothing for any other text ("0-1000 meters", "12abc", "", "+"),
// so that a command refuses it instead of sending its leading number.
std::optional<double> wholeNumber(std::string_view text);
// The same with an exponent allowed when it is complete ("1E2" is 100, "1E"
// is nothing); a digit string beyond a double's range gives +/-infinity (too
// small: 0).
std::optional<double> wholeNumberWithExponent(std::string_view text);

// Nearest whole number, an exact half going to the even neighbour
// (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). NaN gives 0; values beyond the int64
// range (infinities included) saturate to INT64_MIN / INT64_MAX.
std::int64_t roundHalfEven(double v);

// Upper-case hexadecimal without leading zeros ("0" for zero). A negative value
// is written as its 32-bit two's complement (-1 -> "FFFFFFFF"); one below the
// 32-bit range as its 64-bit two's complement (16 digits), so nothing is lost.
std::string hex(std::int64_t v);

// hex(v) cut to its rightmost `width` digits, or left-padded with "0" to
// `width`. A width of 0 or less gives "".
std::string hexField(std::int64_t v, int width);

// A number going into a command field: rounded half-even, then hexField.
std::string commandField(double v, int width);

// A number written with a display mask:
//   "0"  digit placeholder, always written;  "#" digit only when significant;
//   "."  decimal point (the first one; written even with no digits after it);
//   ","  anywhere in the integer part: integer digits grouped by three;
//   "%"  anywhere: the value is multiplied by 100 (once) and "%" written.
// Integer digits beyond the placeholders are all written ("##0" of 1234 is
// "1234"); in the integer part every placeholder from the first "0" on is
// forced, in the fraction every one up to the last "0" (the rest is trimmed of
// trailing zeros). The value is first taken to 15 significant digits, then
// rounded half away from zero (2.675 with "0.00" is "2.68"). A negative value
// gets a leading "-" unless its text shows zero. Other characters before the
// first or after the last placeholder/point are written as they are; others
// between them are dropped. Only the section before a ";" is used; a mask
// without placeholders or point is written as it is; an empty mask gives
// general(v). NaN and infinities give "NaN", "Infinity", "-Infinity".
std::string format(double v, std::string_view mask);

// A mask taken apart once, for texts written with it again and again (the
// parts are views into the mask text, which must outlive it).
class Mask {
 public:
  constexpr explicit Mask(std::string_view mask);

 private:
  friend std::string format(double v, const Mask& mask);
  friend std::string formatNumericText(std::string_view text, const Mask& mask);
  static constexpr bool isPlaceholder(char c) { return c == '0' || c == '#'; }

  std::string_view text_;  // the section used (before any ";")
  bool number_ = false;    // has a placeholder or point
  std::string_view prefix_, suffix_;
  bool point_ = false, percent_ = false, grouped_ = false;
  std::size_t minInt_ = 0;
  int fracPlaces_ = 0;
  std::size_t minFrac_ = 0;
};
std::string format(double v, const Mask& mask);

// A field text written with a mask: when the whole text, blanks at either end
// aside, is a decimal number (sign, digits, one point, optional exponent) it is
// format()ted; any other text, the empty one included, comes back unchanged.
std::string formatNumericText(std::string_view text, std::string_view mask);
std::string formatNumericText(std::string_view text, const Mask& mask);

// The general text of a number: at most `significantDigits` (1..17, default
// 15) significant digits, no trailing zeros or trailing point, "-" for a
// negative, no blank, no grouping ("123.45", "0.5", "2000", "0" also for -0).
// Decimal exponents below -4 or from `significantDigits` up are written in
// E-notation with a signed exponent of at least two digits ("1E-05",
// "1.5E+15"). NaN and infinities give "NaN", "Infinity", "-Infinity".
std::string general(double v, int significantDigits = 15);

// The general text with one sign position in front: a blank for zero (-0 too),
// a positive number or NaN, "-" for a negative (" 33", "-117", " 12.5").
std::string signColumn(double v, int significantDigits = 15);
std::string signColumn(std::int64_t v);
// Any other integer type ("signColumn(33)" would be ambiguous otherwise).
template <std::integral T>
std::string signColumn(T v) {
  if constexpr (std::is_unsigned_v<T>) {
    return " " + std::to_string(v);
  } else {
    return signColumn(static_cast<std::int64_t>(v));
  }
}

constexpr Mask::Mask(std::string_view mask) : text_(mask.substr(0, mask.find(';'))) {
  // The number part runs from the first placeholder or point to the last.
  std::size_t first = std::string_view::npos;
  std::size_t last = 0;
  std::size_t point = std::string_view::npos;
  for (std::size_t i = 0; i < text_.size(); ++i) {
    const char c = text_[i];
    if (c == '%') percent_ = true;
    if (!isPlaceholder(c) && c != '.') continue;
    if (first == std::string_view::npos) first = i;
    last = i + 1;
    if (c == '.' && point == std::string_view::npos) point = i;
  }
  if (first == std::string_view::npos) return;
  number_ = true;
  point_ = point != std::string_view::npos;
  prefix_ = text_.substr(0, first);
  suffix_ = text_.substr(last);
  bool forced = false;
  for (std::size_t i = first; i < (point_ ? point : last); ++i) {
    const char c = text_[i];
    if (c == '0') forced = true;
    if (isPlaceholder(c) && forced) ++minInt_;
    if (c == ',') grouped_ = true;
  }
  for (std::size_t i = point_ ? point + 1 : last; i < last; ++i) {
    if (!isPlaceholder(text_[i])) continue;
    ++fracPlaces_;
    if (text_[i] == '0') minFrac_ = static_cast<std::size_t>(fracPlaces_);
  }
}

}  // namespace numtext
