/*
 * Checks the conversions between numbers and text: reading a number from the start or the whole of
 * a text, rounding, hexadecimal fields, masks and the general form. Most tests are tables: a row
 * holds a name, the input and the expected result, its stream operator lets a failure show the
 * row, and one parameterised test runs over the rows. The tables pin chosen edge cases, while the
 * later tests compare thousands of generated values with texts made through printf.
 */
#include "platform/numtext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi15 = 3.14159265358979;  // the program's value of pi

// A text as a row shows it: control characters escaped, long texts shortened.
std::string shown(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  const std::size_t n = std::min<std::size_t>(text.size(), 24);
  for (std::size_t i = 0; i < n; ++i) {
    // Unsigned, so that bytes from 0x80 up stay positive: 0xE9 gives E (c >> 4 = 14) and 9, where
    // a negative char would index outside kHex.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c >= 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (n < text.size()) out += "...(" + std::to_string(text.size()) + " chars)";
  return out + '"';
}

template <class Row>
std::string rowName(const testing::TestParamInfo<Row>& info) {
  // GoogleTest builds the test's name from this, so a row name may hold only letters, digits and
  // underscores and must be unique within its table.
  return info.param.name;
}

// ---------------------------------------------------------------- leadingNumber

struct ReadRow {
  const char* name;
  std::string text;
  double expected;
};

std::ostream& operator<<(std::ostream& os, const ReadRow& r) {
  return os << shown(r.text) << " -> " << r.expected;
}

class LeadingNumber : public testing::TestWithParam<ReadRow> {};

TEST_P(LeadingNumber, ReadsTheNumberAtTheStart) {
  const ReadRow& r = GetParam();
  const double got = numtext::leadingNumber(r.text);
  // EXPECT_DOUBLE_EQ allows a distance of 4 units in the last place, and the largest finite double
  // is only one such step from infinity. The exact comparison makes sure that an overflow really
  // gives infinity.
  if (std::isinf(r.expected)) {
    EXPECT_EQ(got, r.expected);
  } else {
    EXPECT_DOUBLE_EQ(got, r.expected);
  }
  // -0.0 == 0.0 holds, so the comparisons above can't see a negative zero; the sign bit can. The
  // rows "-0" and "-0.000" depend on this.
  EXPECT_FALSE(std::signbit(got) && got == 0.0) << "zero must read as +0";
}

// The rows give the reading rule: skip blanks and tabs, take one sign, then digits with at most
// one point, and stop at the first character that doesn't fit. So "1.2.3" reads as 1.2, "1E3" as 1
// and "- 5" as 0, because a blank follows the sign. Text with no number gives 0, which can't be
// told from a real zero. Digits beyond the range of a double give an infinity with the sign of the
// text, and a fraction too small gives 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, LeadingNumber,
    testing::Values(
        ReadRow{"Empty", "", 0}, ReadRow{"NoNumber", "abc", 0}, ReadRow{"Integer", "2001", 2001},
        ReadRow{"LeadingBlanks", "   12.5", 12.5}, ReadRow{"LeadingTab", "\t-3", -3},
        ReadRow{"BlankThenTabMixed", " \t 7", 7}, ReadRow{"PlusSign", "+4", 4},
        ReadRow{"PointFirst", ".5", 0.5}, ReadRow{"NegativePointFirst", "-.5", -0.5},
        ReadRow{"TrailingPoint", "5.", 5}, ReadRow{"SecondPointEnds", "1.2.3", 1.2},
        ReadRow{"DegreesEndAtD", "33d45m30s", 33}, ReadRow{"MinutesEndAtM", "45m30s", 45},
        ReadRow{"SecondsEndAtS", "30s", 30}, ReadRow{"NegativeDegrees", "-117d15m", -117},
        ReadRow{"ExponentNotRead", "1E3", 1}, ReadRow{"LowerExponentNotRead", "2.5e2", 2.5},
        ReadRow{"InnerBlankEnds", "12 34", 12}, ReadRow{"SignMustTouchDigits", "- 5", 0},
        ReadRow{"SignAlone", "-", 0}, ReadRow{"PointAlone", ".", 0},
        ReadRow{"SignPointAlone", "-.", 0}, ReadRow{"DoubleSign", "--5", 0},
        ReadRow{"HexPrefixIsZero", "0x1F", 0}, ReadRow{"LeadingZeros", "007", 7},
        ReadRow{"NegativeZero", "-0", 0}, ReadRow{"NegativeZeroFraction", "-0.000", 0},
        ReadRow{"NewlineIsNotABlank", "\n5", 0}, ReadRow{"CaptionWithBlank", " 2001", 2001},
        ReadRow{"UnitAfterNumber", "1000 meters", 1000}, ReadRow{"RangeText", "0-1000", 0},
        ReadRow{"CommaEnds", "1,000", 1}, ReadRow{"NineDigits", "123456789", 123456789},
        ReadRow{"TenDigits", "1234567890x", 1234567890}, ReadRow{"TabAfterDigits", "12\t5", 12},
        ReadRow{"ManyDigits", "123456789012345678901234567890", 1.2345678901234568e29},
        ReadRow{"TooLongOverflows", "1" + std::string(400, '0'), kInf},
        ReadRow{"TooLongNegativeOverflows", "-9" + std::string(400, '9'), -kInf},
        ReadRow{"TooSmallUnderflows", "0." + std::string(400, '0') + "1", 0},
        ReadRow{"LongZeroFraction", "0." + std::string(500, '0'), 0}),
    rowName<ReadRow>);

class LeadingNumberWithExponent : public testing::TestWithParam<ReadRow> {};

TEST_P(LeadingNumberWithExponent, ReadsACompleteExponent) {
  const ReadRow& r = GetParam();
  const double got = numtext::leadingNumberWithExponent(r.text);
  if (std::isinf(r.expected)) {
    EXPECT_EQ(got, r.expected);
  } else {
    EXPECT_DOUBLE_EQ(got, r.expected);
  }
}

// An exponent counts only when a digit follows the E and its sign; "1E" and "1E+x" read as 1.
// Mantissa and exponent have to be combined before the range is judged: 0.0001e310 is 1e306
// although 1e310 alone doesn't fit a double, and 0e99999 is 0, not infinity. The exponent of 40
// nines is too big for a long, so collecting its digits in one would overflow.
INSTANTIATE_TEST_SUITE_P(
    Texts, LeadingNumberWithExponent,
    testing::Values(ReadRow{"MeterReply", "+2.34000E-02\r\n", 0.0234},
                    ReadRow{"UpperExponent", "1E3", 1000}, ReadRow{"SignedExponent", "1e+3", 1000},
                    ReadRow{"IncompleteExponent", "1E", 1}, ReadRow{"ExponentSignOnly", "1E+x", 1},
                    ReadRow{"UnitAfter", "2.5e-3V", 0.0025}, ReadRow{"NoMantissa", "E5", 0},
                    ReadRow{"PlainNumber", "  42", 42}, ReadRow{"DIsNoExponent", "12d30", 12},
                    ReadRow{"HugeExponent", "1e99999", kInf},
                    ReadRow{"HugeNegativeExponent", "1e-99999", 0},
                    ReadRow{"NegativeHuge", "-1e99999", -kInf},
                    ReadRow{"ZeroWithHugeExponent", "0e99999", 0},
                    ReadRow{"ExponentDigitsBeyondLong", "1e-" + std::string(40, '9'), 0},
                    ReadRow{"SmallMantissaBigExponent", "0.0001e310", 1e306}),
    rowName<ReadRow>);

// ---------------------------------------------------------------- wholeNumber

struct EntryRow {
  const char* name;
  std::string text;
  std::optional<double> expected;
};

std::ostream& operator<<(std::ostream& os, const EntryRow& r) { return os << shown(r.text); }

class WholeNumber : public testing::TestWithParam<EntryRow> {};

TEST_P(WholeNumber, IsTheTextsNumberOnlyWhenTheWholeTextIsOne) {
  const EntryRow& r = GetParam();
  EXPECT_EQ(numtext::wholeNumber(r.text), r.expected);
}

// Blanks and tabs are allowed on both sides, but whatever else is left over refuses the text:
// "0-1000 meters" gives 0 from leadingNumber and no value here. An exponent and a line feed at the
// end refuse it too.
INSTANTIATE_TEST_SUITE_P(
    Entries, WholeNumber,
    testing::Values(EntryRow{"Integer", "12", 12}, EntryRow{"Signed", "-90", -90}, EntryRow{"Plus", "+5", 5},
                    EntryRow{"Fraction", "0.5", 0.5}, EntryRow{"PointFirst", ".5", 0.5},
                    EntryRow{"TrailingPoint", "5.", 5}, EntryRow{"BlanksAndTabsAround", " \t12 \t", 12},
                    EntryRow{"Hint", "0-1000 meters", std::nullopt}, EntryRow{"Letters", "12abc", std::nullopt},
                    EntryRow{"Unit", "12 m", std::nullopt}, EntryRow{"Exponent", "1e2", std::nullopt},
                    EntryRow{"TwoPoints", "1.2.3", std::nullopt}, EntryRow{"Empty", "", std::nullopt},
                    EntryRow{"Blank", "  ", std::nullopt}, EntryRow{"SignAlone", "-", std::nullopt},
                    EntryRow{"PointAlone", ".", std::nullopt}, EntryRow{"InnerBlank", "1 2", std::nullopt},
                    EntryRow{"Newline", "5\n", std::nullopt}),
    rowName<EntryRow>);

// ---------------------------------------------------------------- roundHalfEven

struct RoundRow {
  const char* name;
  double value;
  std::int64_t expected;
};

std::ostream& operator<<(std::ostream& os, const RoundRow& r) {
  return os << r.value << " -> " << r.expected;
}

class RoundHalfEven : public testing::TestWithParam<RoundRow> {};

TEST_P(RoundHalfEven, RoundsToNearestHalvesToEven) {
  EXPECT_EQ(numtext::roundHalfEven(GetParam().value), GetParam().expected);
}

constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. In the angle rows 5000 * pi / 180 =
// 87.27 gives 87, and 90000 * pi / 180 = 1570.8 gives 1571. 4503599627370497 is 2^52 + 1, where
// doubles are 1 apart, so rounding by adding 0.5 would move it to the next even number. The int64
// maximum is 2^63 - 1, so 2^63 has to saturate while -2^63 fits exactly.
INSTANTIATE_TEST_SUITE_P(
    Values, RoundHalfEven,
    testing::Values(
        RoundRow{"TwoAndAHalf", 2.5, 2}, RoundRow{"ThreeAndAHalf", 3.5, 4},
        RoundRow{"MinusTwoAndAHalf", -2.5, -2}, RoundRow{"MinusThreeAndAHalf", -3.5, -4},
        RoundRow{"Half", 0.5, 0}, RoundRow{"MinusHalf", -0.5, 0}, RoundRow{"OneAndAHalf", 1.5, 2},
        RoundRow{"JustBelowHalf", 2.4999999999, 2}, RoundRow{"JustAboveHalf", 2.5000000001, 3},
        RoundRow{"SmallNegative", -0.4, 0}, RoundRow{"NegativeZero", -0.0, 0},
        RoundRow{"MaskAnglePlus5Deg", 5e3 * kPi15 / 180, 87},
        RoundRow{"MaskAngleMinus90Deg", -90e3 * kPi15 / 180, -1571},
        RoundRow{"MaskAnglePlus90Deg", 90e3 * kPi15 / 180, 1571},
        RoundRow{"LargeOddInteger", 4503599627370497.0, 4503599627370497},
        RoundRow{"NaNGivesZero", kNaN, 0}, RoundRow{"HugeSaturates", 1e300, kMax64},
        RoundRow{"HugeNegativeSaturates", -1e300, kMin64}, RoundRow{"InfSaturates", kInf, kMax64},
        RoundRow{"MinusInfSaturates", -kInf, kMin64},
        RoundRow{"TwoTo63Saturates", 9223372036854775808.0, kMax64},
        RoundRow{"MinusTwoTo63Fits", -9223372036854775808.0, kMin64}),
    rowName<RoundRow>);

// ---------------------------------------------------------------- hex

struct HexRow {
  const char* name;
  std::int64_t value;
  int width;  // -1: hex() itself, else hexField()
  const char* expected;
};

std::ostream& operator<<(std::ostream& os, const HexRow& r) {
  return os << r.value << " width " << r.width << " -> \"" << r.expected << '"';
}

class Hex : public testing::TestWithParam<HexRow> {};

TEST_P(Hex, WritesUpperCaseTwosComplement) {
  const HexRow& r = GetParam();
  EXPECT_EQ(r.width < 0 ? numtext::hex(r.value) : numtext::hexField(r.value, r.width), r.expected);
}

// A negative value that fits 32 bits is written as 32-bit two's complement, so -1571 gives
// FFFFF9DD; one below that range takes 16 digits. hexField keeps the last width digits of that
// text or puts zeros in front: 100000 is 186A0, cut to 86A0 at width 4, and -1 at width 10 is
// 00FFFFFFFF, padded with zeros and not with F.
INSTANTIATE_TEST_SUITE_P(
    Values, Hex,
    testing::Values(
        HexRow{"Zero", 0, -1, "0"}, HexRow{"Byte", 255, -1, "FF"}, HexRow{"Five", 5, -1, "5"},
        HexRow{"SyncWord", 0x81FF, -1, "81FF"}, HexRow{"MinusOne", -1, -1, "FFFFFFFF"},
        HexRow{"MinusMaskAngle", -1571, -1, "FFFFF9DD"},
        HexRow{"Int32Min", std::numeric_limits<std::int32_t>::min(), -1, "80000000"},
        HexRow{"EhpeCentimetres", 100000, -1, "186A0"},
        HexRow{"Above32Bits", 0x100000000LL, -1, "100000000"},
        HexRow{"Int64Max", kMax64, -1, "7FFFFFFFFFFFFFFF"},
        HexRow{"Below32BitRange", std::int64_t{std::numeric_limits<std::int32_t>::min()} - 1, -1,
               "FFFFFFFF7FFFFFFF"},
        HexRow{"Int64Min", kMin64, -1, "8000000000000000"},
        HexRow{"FieldPadded", 87, 4, "0057"}, HexRow{"FieldCutNegative", -1571, 4, "F9DD"},
        HexRow{"FieldPlus90Deg", 1571, 4, "0623"}, HexRow{"FieldCutToLowWord", 100000, 4, "86A0"},
        HexRow{"FieldTwoDigits", 5, 2, "05"}, HexRow{"FieldExact", 0xFFFF, 4, "FFFF"},
        HexRow{"FieldNegativeEight", -1, 8, "FFFFFFFF"},
        HexRow{"FieldLatitudeMas", 33LL * 3600000, 8, "0714BE80"},
        HexRow{"FieldLongitudeMas", -117LL * 3600000, 8, "E6E4FF80"},
        HexRow{"FieldWiderThanValue", -1, 10, "00FFFFFFFF"}, HexRow{"FieldZeroWidth", 0, 0, ""}),
    rowName<HexRow>);

TEST(HexField, NonPositiveWidthGivesEmptyText) {
  EXPECT_EQ(numtext::hexField(255, 0), "");
  EXPECT_EQ(numtext::hexField(255, -3), "");
}

TEST(CommandField, RoundsHalfEvenThenCutsOrPads) {
  // Rounding comes before the hexadecimal text: 87.27 rounds to 87, which is 57 in hexadecimal and
  // is padded to 0057. Further down 2.5 rounds to the even 2, and NaN becomes 0 and so a field of
  // zeros.
  EXPECT_EQ(numtext::commandField(5e3 * kPi15 / 180, 4), "0057");
  EXPECT_EQ(numtext::commandField(-90e3 * kPi15 / 180, 4), "F9DD");
  EXPECT_EQ(numtext::commandField(2.5, 2), "02");
  EXPECT_EQ(numtext::commandField(-1000.0 * 100, 8), "FFFE7960");
  EXPECT_EQ(numtext::commandField(kNaN, 4), "0000");
}

// ---------------------------------------------------------------- format

struct FormatRow {
  const char* name;
  double value;
  std::string mask;
  std::string expected;
};

std::ostream& operator<<(std::ostream& os, const FormatRow& r) {
  return os << r.value << " with " << shown(r.mask) << " -> " << shown(r.expected);
}

class Format : public testing::TestWithParam<FormatRow> {};

TEST_P(Format, WritesTheMask) {
  const FormatRow& r = GetParam();
  EXPECT_EQ(numtext::format(r.value, r.mask), r.expected);
}

// FormatLatLon's pieces as the position formatter computes them.
double minutesOf(double v) { return (v - std::trunc(v)) * 60; }
// For 33.5125 the minutes are 0.5125 * 60 = 30.75 and the seconds 0.75 * 60 = 45. trunc cuts
// toward zero, so the parts keep the sign of the angle: -117.25 gives -15 minutes, and the rows
// take fabs to show 15.
double secondsOf(double v) {
  const double m = minutesOf(v);
  return (m - std::trunc(m)) * 60;
}

// In a mask, 0 forces a digit and # shows one only where the number has it, so 0.5 with ##.00 is
// .50 and 2.3 with 00.00 is 02.30. The mask doesn't cut integer digits: 1234 with ##0 stays 1234.
// % multiplies by 100, and a comma among the digit places groups by thousands after rounding, so
// 999.999 becomes 1,000.00.
INSTANTIATE_TEST_SUITE_P(
    Examples, Format,
    testing::Values(
        // Packet statistics.
        FormatRow{"CountZero", 0, "##0", "0"}, FormatRow{"CountSeventeen", 17, "##0", "17"},
        FormatRow{"CountBeyondMask", 1234, "##0", "1234"},
        FormatRow{"RatioZero", 0, "0.00%", "0.00%"},
        FormatRow{"RatioThird", 1.0 / 3, "0.00%", "33.33%"},
        FormatRow{"RatioHalf", 1.0 / 2, "0.00%", "50.00%"},
        FormatRow{"RatioAll", 1.0, "0.00%", "100.00%"},
        // Positions.
        FormatRow{"LatFormat1", 33.5125, "#0.000000", "33.512500"},
        FormatRow{"LatMinutes", std::fabs(minutesOf(33.5125)), "#0.000000", "30.750000"},
        FormatRow{"LatSeconds", std::fabs(secondsOf(33.5125)), "#0.000000", "45.000000"},
        FormatRow{"LonFormat1", -117.25, "#0.000000", "-117.250000"},
        FormatRow{"LonMinutes", std::fabs(minutesOf(-117.25)), "#0.000000", "15.000000"},
        FormatRow{"LonSeconds", std::fabs(secondsOf(-117.25)), "#0.000000", "0.000000"},
        FormatRow{"LatSixDecimalsRounded", -33.1234567, "#0.000000", "-33.123457"},
        // Native and timing-receiver displays.
        FormatRow{"GdopNoLeadingZero", 0.5, "##.00", ".50"},
        FormatRow{"GdopWord85", 85 * 0.01, "##.00", ".85"},
        FormatRow{"GdopZero", 0, "##.00", ".00"}, FormatRow{"Elevation", 12, "##0", "12"},
        FormatRow{"MaskAngleWord87", 87 * 1e-3 * 360 / (2 * kPi15), "#0.00", "4.98"},
        FormatRow{"DrHeading", 12345 * 0.01, "#0.00", "123.45"},
        FormatRow{"SoftwareVersion", 230 * 0.01, "00.00", "02.30"},
        FormatRow{"Temperature", 23.45, "#0.0", "23.5"},
        FormatRow{"Altitude", 123.45, "##0.00", "123.45"},
        FormatRow{"NegativeHeight", -5.2, "##0.00", "-5.20"},
        FormatRow{"Course", 123.4, "##0.0", "123.4"},
        FormatRow{"HeightWideMask", 100, "####0.00", "100.00"},
        FormatRow{"ClockDrift", -0.004, "0.00", "0.00"},
        FormatRow{"Azimuth", 45000 * 360 / (2 * kPi15) * 1e-4, "###0", "258"},
        FormatRow{"MaskAngleWhole", 5, "#0", "5"},
        // Replay delay.
        FormatRow{"Replay500ms", 500 / 1000.0, "0.0", "0.5"},
        FormatRow{"Replay100ms", 100 / 1000.0, "0.0", "0.1"},
        FormatRow{"Replay31200ms", 31200 / 1000.0, "0.0", "31.2"},
        // Production-test current.
        FormatRow{"CurrentMilliamps", 0.0234 * 1000, "###.00", "23.40"},
        FormatRow{"CurrentBelowOneMilliamp", 0.5, "###.00", ".50"},
        // Seconds fraction of an entered angle.
        FormatRow{"SecondsFraction", 30 / 60.0, ".000", ".500"},
        FormatRow{"PointMaskIntegerDigitsStillShown", 12.5, ".000", "12.500"},
        // 1PPS nanoseconds.
        FormatRow{"PpsNegative", -1.234e-7 * 1e9, "###,##0.00", "-123.40"},
        FormatRow{"PpsZero", 0, "###,##0.00", "0.00"},
        FormatRow{"PpsGrouped", 1234567.891, "###,##0.00", "1,234,567.89"},
        FormatRow{"PpsRoundsIntoGroup", 999.999, "###,##0.00", "1,000.00"},
        FormatRow{"PpsNegativeGrouped", -499999999.5, "###,##0.00", "-499,999,999.50"},
        // Fixed-width digits.
        FormatRow{"ZeroMask", 0, "0", "0"}, FormatRow{"TwoZeros", 7, "00", "07"},
        FormatRow{"FourZeros", 12, "0000", "0012"},
        FormatRow{"FourZerosOverflow", 123456, "0000", "123456"}),
    rowName<FormatRow>);

// Rounding starts from the value's 15 significant digits and sends halves away from zero. The
// double nearest 2.675 lies a little below it, but its 15 digits are 2.67500000000000, so the
// result is 2.68. This differs from roundHalfEven, where 2.5 gives 2; here it gives 3. Places
// beyond the 15 digits are filled with zeros. Percent scales first, so 1e307 passes the largest
// double and shows as Infinity.
INSTANTIATE_TEST_SUITE_P(
    Rounding, Format,
    testing::Values(
        FormatRow{"HalfAwayAtShownDigits", 2.675, "0.00", "2.68"},
        FormatRow{"EighthUp", 0.125, "0.00", "0.13"},
        FormatRow{"CarryIntoNewDigit", 9.995, "0.00", "10.00"},
        FormatRow{"CarryThroughNines", 99999.9999, "0.000", "100000.000"},
        FormatRow{"HalfToWholeAwayFromZero", 2.5, "0", "3"},
        FormatRow{"MinusHalfToWholeAwayFromZero", -2.5, "0", "-3"},
        FormatRow{"SmallNegativeShowsNoSign", -0.001, "0.00", "0.00"},
        FormatRow{"NegativeZero", -0.0, "0.00", "0.00"},
        FormatRow{"NegativeZeroHashes", -0.0, "##0", "0"},
        FormatRow{"NegativeHalfCentRoundsAway", -0.005, "0.00", "-0.01"},
        FormatRow{"BelowLastDigit", 0.0004, "0.00", "0.00"},
        FormatRow{"ExactlyAtFirstDroppedDigit", 0.005, "0.00", "0.01"},
        FormatRow{"Tiny", 1e-300, "0.00", "0.00"}, FormatRow{"Subnormal", 5e-324, "#0.000000", "0.000000"},
        FormatRow{"Big", 1e20, "0", "100000000000000000000"},
        FormatRow{"BigBeyond15Digits", 123456789012345678.0, "0", "123456789012346000"},
        FormatRow{"Max", std::numeric_limits<double>::max(), "0",
                  "179769313486232" + std::string(294, '0')},
        FormatRow{"PercentOverflowsToInfinity", 1e307, "0%", "Infinity"}),
    rowName<FormatRow>);

// NaN and infinities ignore the mask. A mask with no digit place and no point comes back as it is,
// and an empty one, or an empty first section before a semicolon, gives the general form. Text
// around the digit places is kept, with the minus sign in front of it; text between them is
// dropped. Once a 0 has appeared, later # places in the integer part force digits too, so 5 with
// 0# is 05.
INSTANTIATE_TEST_SUITE_P(
    OddMasks, Format,
    testing::Values(
        FormatRow{"NaN", kNaN, "0.00", "NaN"}, FormatRow{"Inf", kInf, "##0", "Infinity"},
        FormatRow{"MinusInf", -kInf, "0.00%", "-Infinity"},
        FormatRow{"EmptyMaskIsGeneral", 123.45, "", "123.45"},
        FormatRow{"EmptyMaskNegative", -5.2, "", "-5.2"},
        FormatRow{"OnlyLiterals", 5, "abc", "abc"}, FormatRow{"PercentOnly", 0.5, "%", "%"},
        FormatRow{"CommasOnly", 1234, ",,,", ",,,"}, FormatRow{"PointOnly", 5.3, ".", "5."},
        FormatRow{"HashesOfZero", 0, "##", ""}, FormatRow{"HashPointHashOfZero", 0, "#.##", "."},
        FormatRow{"OptionalFraction", 1.25, "0.0#", "1.25"},
        FormatRow{"OptionalFractionTrimmed", 1.5, "0.0#", "1.5"},
        FormatRow{"AllOptionalFraction", 2, "0.##", "2."},
        FormatRow{"ForcedAfterFirstZero", 5, "0#", "05"},
        FormatRow{"GroupingWithoutFraction", 1234567, "#,##0", "1,234,567"},
        FormatRow{"SecondPointDropped", 1.25, "0.0.0", "1.25"},
        FormatRow{"PrefixAndSuffix", -3.5, "$0.0 m", "-$3.5 m"},
        FormatRow{"InnerLiteralDropped", 1234, "0x0", "1234"},
        FormatRow{"FirstSectionOnly", -5, "0;(0)", "-5"},
        FormatRow{"EmptyFirstSection", 2.5, ";0", "2.5"},
        FormatRow{"PercentInFront", 0.25, "%0", "%25"},
        FormatRow{"LongFraction", 0.1, "0." + std::string(40, '0'),
                  "0.1" + std::string(39, '0')},
        FormatRow{"LongInteger", 1, std::string(40, '0'), std::string(39, '0') + "1"}),
    rowName<FormatRow>);

// ------------------------------------------------------------ formatNumericText

struct TextRow {
  const char* name;
  std::string text;
  std::string mask;
  std::string expected;
};

std::ostream& operator<<(std::ostream& os, const TextRow& r) {
  return os << shown(r.text) << " with " << shown(r.mask) << " -> " << shown(r.expected);
}

class FormatNumericText : public testing::TestWithParam<TextRow> {};

TEST_P(FormatNumericText, FormatsNumbersAndKeepsOtherTexts) {
  const TextRow& r = GetParam();
  EXPECT_EQ(numtext::formatNumericText(r.text, r.mask), r.expected);
}

// A text that isn't one whole number comes back unchanged, blanks included, so a text of two
// blanks stays while " 07 " becomes 7. Unlike wholeNumber, this reading accepts an exponent: "1E2"
// is 100. The result can be empty when the mask forces no digit, as for "00" with #.
INSTANTIATE_TEST_SUITE_P(
    Fields, FormatNumericText,
    testing::Values(TextRow{"LeadingZeroPrn", "05", "##0", "5"},
                    TextRow{"LeadingZeroAzimuth", "045", "###0", "45"},
                    TextRow{"ZchPrn", "17", "#0", "17"}, TextRow{"Empty", "", "##0", ""},
                    TextRow{"NotANumber", "abc", "##0", "abc"},
                    TextRow{"TrailingLetter", "12a", "##0", "12a"},
                    TextRow{"SurroundingBlanks", " 07 ", "##0", "7"},
                    TextRow{"Negative", "-7", "##0", "-7"},
                    TextRow{"FractionRounds", "1.6", "#0", "2"},
                    TextRow{"Exponent", "1E2", "##0", "100"},
                    TextRow{"SignOnly", "-", "##0", "-"},
                    TextRow{"BlanksOnlyKept", "  ", "##0", "  "},
                    TextRow{"TwoNumbers", "1 2", "##0", "1 2"},
                    TextRow{"PaddedToTheForcedDigits", "4", "000", "004"},
                    TextRow{"AllZeros", "000", "##0", "0"},
                    TextRow{"ZeroWithNoForcedDigit", "00", "#", ""},
                    TextRow{"TextAroundTheDigits", "07", "(##0)", "(7)"},
                    TextRow{"FifteenDigits", "123456789012345", "0", "123456789012345"},
                    TextRow{"SixteenDigitsAsTheirFifteen", "1234567890123456", "0", "1234567890123460"},
                    TextRow{"GroupedMask", "1234567", "#,##0", "1,234,567"},
                    TextRow{"PercentMask", "5", "0%", "500%"},
                    TextRow{"PointInTheMask", "7", "0.0", "7.0"}),
    rowName<TextRow>);

// ---------------------------------------------------------------- general

struct GeneralRow {
  const char* name;
  double value;
  std::string expected;  // general(value)
  std::string column;    // signColumn(value)
};

std::ostream& operator<<(std::ostream& os, const GeneralRow& r) {
  return os << r.value << " -> " << shown(r.expected) << " / " << shown(r.column);
}

class General : public testing::TestWithParam<GeneralRow> {};

TEST_P(General, WritesShortestTextAndSignColumn) {
  const GeneralRow& r = GetParam();
  EXPECT_EQ(numtext::general(r.value), r.expected);
  // signColumn is general with a blank in front where a minus sign would stand; NaN and negative
  // zero get the blank too.
  EXPECT_EQ(numtext::signColumn(r.value), r.column);
}

// general writes up to 15 significant digits without trailing zeros, so 0.1 + 0.2 shows as 0.3. It
// uses plain digits when the first digit stands between 10^-4 and 10^14, and an exponent of at
// least two digits outside that. The choice is made after rounding: 999999999999999.9 is below
// 10^15, but its 15 digits round up to 1E+15.
INSTANTIATE_TEST_SUITE_P(
    Values, General,
    testing::Values(
        GeneralRow{"Altitude", 12345 * 1e-2, "123.45", " 123.45"},
        GeneralRow{"Half", 0.5, "0.5", " 0.5"}, GeneralRow{"Year", 2000, "2000", " 2000"},
        GeneralRow{"HeightHundred", 10000 * 1e-2, "100", " 100"},
        GeneralRow{"NegativeAltitude", -5.2, "-5.2", "-5.2"},
        GeneralRow{"SecondsOfTenth", 0.1 * 60, "6", " 6"},
        GeneralRow{"SecondsOfFraction", 0.1234 * 60, "7.404", " 7.404"},
        GeneralRow{"SpeedKnots", 0.05, "0.05", " 0.05"}, GeneralRow{"Speed", 12.5, "12.5", " 12.5"},
        GeneralRow{"Zero", 0, "0", " 0"}, GeneralRow{"NegativeZero", -0.0, "0", " 0"},
        GeneralRow{"Degrees", 33, "33", " 33"}, GeneralRow{"NegativeDegrees", -117, "-117", "-117"},
        GeneralRow{"Third", 1.0 / 3, "0.333333333333333", " 0.333333333333333"},
        GeneralRow{"TwoThirdsRounded", -2.0 / 3, "-0.666666666666667", "-0.666666666666667"},
        GeneralRow{"DecimalNoise", 0.1 + 0.2, "0.3", " 0.3"},
        GeneralRow{"SmallestFixed", 0.0001, "0.0001", " 0.0001"},
        GeneralRow{"FirstExponential", 1e-5, "1E-05", " 1E-05"},
        GeneralRow{"SmallWithDigits", -1.5e-7, "-1.5E-07", "-1.5E-07"},
        GeneralRow{"Largest15Digits", 123456789012345, "123456789012345", " 123456789012345"},
        GeneralRow{"NinesRoundUp", 999999999999999.9, "1E+15", " 1E+15"},
        GeneralRow{"SixteenDigits", 1234567890123456, "1.23456789012346E+15",
                   " 1.23456789012346E+15"},
        GeneralRow{"ThreeDigitExponent", -1e-300, "-1E-300", "-1E-300"},
        GeneralRow{"Max", std::numeric_limits<double>::max(), "1.79769313486232E+308",
                   " 1.79769313486232E+308"},
        GeneralRow{"Subnormal", 5e-324, "4.94065645841247E-324", " 4.94065645841247E-324"},
        GeneralRow{"NaN", kNaN, "NaN", " NaN"}, GeneralRow{"Inf", kInf, "Infinity", " Infinity"},
        GeneralRow{"MinusInf", -kInf, "-Infinity", "-Infinity"}),
    rowName<GeneralRow>);

TEST(GeneralDigits, FewerSignificantDigitsForSinglePrecisionValues) {
  // At 15 digits the float nearest 89.7 would show as 89.6999969482422; 7 digits hide that noise.
  // The limit also moves the change to exponents: 12345678 has eight digits before the point and
  // becomes 1.234568E+07.
  EXPECT_EQ(numtext::general(1.0f / 3, 7), "0.3333333");
  EXPECT_EQ(numtext::general(89.7f, 7), "89.7");
  EXPECT_EQ(numtext::general(12345678.0, 7), "1.234568E+07");
  EXPECT_EQ(numtext::signColumn(1.0f / 3, 7), " 0.3333333");
  // Out-of-range digit counts are clamped, not trusted.
  EXPECT_EQ(numtext::general(0.5, 0), "0.5");
  // 0.1 at 17 digits is 0.10000000000000001, so 40 is brought down to 17.
  EXPECT_EQ(numtext::general(0.1, 40), "0.10000000000000001");
}

// ------------------------------------------- everyday values against printf

// Values the displays meet, and values at the edges where the short ways of
// format() and general() must give way: halves of the last shown digit a few
// ulps either side, integers scaled by powers of ten, values at every scale.
std::vector<double> sampleValues() {
  std::mt19937_64 rng(20240307);
  std::vector<double> values;
  const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  for (int i = 0; i < 20000; ++i) {
    const int places = static_cast<int>(rng() % 8);
    const double scale = std::pow(10.0, places);
    // With 12 and two places this is 12.5 / 100 = 0.125, halfway between 0.12 and 0.13. The loop
    // below then takes 0 to 4 steps to neighbouring doubles, each at random up or down, so that
    // both sides of the tie are met.
    const double half = (std::floor(uniform(0, 1e6)) + 0.5) / scale;
    double near = half;
    for (int step = static_cast<int>(rng() % 5); step > 0; --step) {
      near = std::nextafter(near, rng() % 2 ? 0.0 : 1e300);
    }
    values.push_back(near);
    values.push_back(std::floor(uniform(-1e7, 1e7)) / scale);
    values.push_back(std::floor(uniform(-1e7, 1e7)) * 1e-2);
    values.push_back(uniform(-1, 1) * std::pow(10.0, static_cast<double>(rng() % 40) - 20));
  }
  return values;
}

// A number's 15 significant digits and the power of ten of the first, as
// printf writes them.
std::pair<std::string, int> fifteenDigits(double v) {
  char buf[64];
  // The form is fixed: one digit, the point, 14 digits and the exponent. 123.45 gives
  // 1.23450000000000e+02, so the result is 123450000000000 with 2. The sign is taken off here;
  // maskText puts it back from v.
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
  std::string digits;
  const char* p = buf;
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits.push_back(*p);
  }
  return {digits, std::atoi(p + 1)};
}

// The mask "0.00"-like text of v from its 15 digits: rounded half up at
// `places` decimals, at least `minInt` integer digits, no grouping.
std::string maskText(double v, int minInt, int places) {
  const auto zeros = [](int n) { return std::string(static_cast<std::size_t>(n), '0'); };
  if (v == 0) return zeros(minInt) + (places > 0 ? "." + zeros(places) : "");
  const auto [digits, exponent] = fifteenDigits(v);
  // The digits as a decimal string with the point after `exponent + 1` of them.
  std::string whole;
  std::string fraction;
  // The first digit has the weight 10^exponent, so the point stands after exponent + 1 digits. For
  // 123.45 that is 3; for 0.00123 it is -2, and the loop then starts at -2 and puts two zeros into
  // fraction ahead of the digits.
  const int pointAt = exponent + 1;
  // The upper bound leaves at least places + 1 digits in fraction, filled with zeros past the
  // fifteenth, so the rounding digit at fraction[places] exists even for large numbers.
  for (int i = std::min(pointAt, 0); i < std::max(pointAt, 15) + places + 1; ++i) {
    const char d = i >= 0 && i < 15 ? digits[static_cast<std::size_t>(i)] : '0';
    (i < pointAt ? whole : fraction).push_back(d);
  }
  // Round half up at `places` decimals, carrying through the digits.
  std::string kept = whole + fraction.substr(0, static_cast<std::size_t>(places));
  if (fraction[static_cast<std::size_t>(places)] >= '5') {
    int i = static_cast<int>(kept.size()) - 1;
    // 9.995 at two places has kept = 999 and the next digit 5: the nines turn to 000, i ends at -1
    // and a 1 goes in front, giving 1000, which is split from its end into 10 and 00.
    for (; i >= 0 && kept[static_cast<std::size_t>(i)] == '9'; --i) kept[static_cast<std::size_t>(i)] = '0';
    if (i < 0) {
      kept.insert(kept.begin(), '1');
    } else {
      ++kept[static_cast<std::size_t>(i)];
    }
  }
  std::string intPart = kept.substr(0, kept.size() - static_cast<std::size_t>(places));
  const std::string fracPart = kept.substr(kept.size() - static_cast<std::size_t>(places));
  // Leading zeros go first and are then put back up to minInt, so 0.5 gives .50 for ##.00 and 0.50
  // for 0.00. When no other digit is found, min limits npos to the length.
  intPart.erase(0, std::min(intPart.find_first_not_of('0'), intPart.size()));
  const int shortBy = minInt - static_cast<int>(intPart.size());
  if (shortBy > 0) intPart.insert(0, zeros(shortBy));
  // Judged on the rounded digits: -0.001 at two places shows 0.00 without a minus, while -0.005
  // shows -0.01.
  const bool shownZero = kept.find_first_not_of('0') == std::string::npos;
  return (v < 0 && !shownZero ? "-" : "") + intPart + (places > 0 ? "." + fracPart : "");
}

TEST(FormatEveryday, MatchesTheValueRoundedFromItsFifteenDigits) {
  struct Mask {
    const char* mask;
    int minInt;
    int places;
  };
  // minInt is the number of zeros before the point in the mask; the # places add nothing to it.
  // Each mask must agree with its two numbers, or maskText would expect another text.
  const Mask masks[] = {{"##0", 1, 0}, {"###0", 1, 0}, {"#0", 1, 0}, {"0", 1, 0}, {"00", 2, 0},
                        {"0.00", 1, 2}, {"#0.00", 1, 2}, {"##0.00", 1, 2}, {"##.00", 0, 2}, {"00.00", 2, 2},
                        {"#0.0", 1, 1}, {"#0.000000", 1, 6}, {"0.0000000", 1, 7}};
  int checked = 0;
  for (const double v : sampleValues()) {
    if (std::fabs(v) >= 1e13) continue;
    for (const Mask& m : masks) {
      ASSERT_EQ(numtext::format(v, m.mask), maskText(v, m.minInt, m.places)) << v << " with " << m.mask;
      ++checked;
    }
  }
  // Guards against a loop that checks almost nothing: 80000 samples with 13 masks are 1040000
  // pairs, and the 1e13 limit still leaves about a million.
  EXPECT_GT(checked, 900000);
}

TEST(GeneralEveryday, IsPrintfsFifteenDigitGeneralForm) {
  for (const double v : sampleValues()) {
    // printf writes negative zero as -0 where general gives 0, so zeros are left to the table
    // above.
    if (v == 0) continue;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", v);
    ASSERT_EQ(numtext::general(v), buf) << v;
  }
}

TEST(LeadingNumberEveryday, ReadsWhatPrintfWrote) {
  for (const double v : sampleValues()) {
    char buf[64];
    // 17 significant digits are enough to name each double uniquely, so the reading has to give
    // back exactly v and not just a close value.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    // leadingNumber stops at the e, so texts with an exponent can't be read back. What remains is
    // below 1e17, so the %.6f text further down fits the buffer.
    if (std::strchr(buf, 'e') != nullptr) continue;
    ASSERT_EQ(numtext::leadingNumber(buf), v == 0 ? 0.0 : v) << buf;
    std::snprintf(buf, sizeof buf, "%.6f", v);
    const double read = std::strtod(buf, nullptr);
    ASSERT_EQ(numtext::leadingNumber(buf), read == 0 ? 0.0 : read) << buf;
  }
}

TEST(SignColumn, IntegersOfEveryWidth) {
  EXPECT_EQ(numtext::signColumn(33), " 33");
  EXPECT_EQ(numtext::signColumn(-117), "-117");
  EXPECT_EQ(numtext::signColumn(0), " 0");
  EXPECT_EQ(numtext::signColumn(std::int16_t{2001}), " 2001");
  EXPECT_EQ(numtext::signColumn(std::uint8_t{255}), " 255");
  // This has 20 digits and would lose the last ones on a way through double, which holds about 15
  // to 17.
  EXPECT_EQ(numtext::signColumn(std::numeric_limits<std::uint64_t>::max()),
            " 18446744073709551615");
  EXPECT_EQ(numtext::signColumn(kMin64), "-9223372036854775808");
}

}  // namespace
