// Latitude and longitude display texts in the three formats.
#include "decode/latlon.h"

#include <gtest/gtest.h>

#include <ostream>

namespace skytally::decode {
namespace {

// The degrees are given with their sign; isLongitude decides between N/S and E/W. The expected
// hemisphere includes its leading space.
struct DegreesCase {
  const char* name;
  double degrees;
  bool isLongitude;
  std::int16_t format;
  const char* text;
  const char* hemisphere;
};

// Lets a failing case print its degrees, axis and format instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const DegreesCase& c) {
  return os << c.degrees << (c.isLongitude ? " lon" : " lat") << " format " << c.format;
}

class FormatLatLonTest : public ::testing::TestWithParam<DegreesCase> {};

TEST_P(FormatLatLonTest, TextAndHemisphere) {
  const auto& c = GetParam();
  const auto r = FormatLatLon(c.degrees, c.isLongitude, c.format);
  // An assert, because the lines below read through the optional and must not run when it is
  // empty.
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->text, c.text);
  EXPECT_EQ(r->hemisphere, c.hemisphere);
}

// For 33.5125 the fraction gives 0.5125 * 60 = 30.75 minutes, then 0.75 * 60 = 45 seconds. Formats
// 2 and 3 put a space where the minus would be, format 1 does not. EastLongitude lies right at a
// whole minute, where a careless split would give 30m and 60 seconds.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatLatLonTest,
    ::testing::Values(
        DegreesCase{"LatDecimal", 33.5125, false, 1, "33.512500d ", " N"},
        DegreesCase{"LatMinutes", 33.5125, false, 2, " 33d 30.750000m ", " N"},
        DegreesCase{"LatSeconds", 33.5125, false, 3, " 33d  30m 45.000000s ", " N"},
        DegreesCase{"LonDecimal", -117.25, true, 1, "-117.250000d ", " W"},
        DegreesCase{"LonMinutes", -117.25, true, 2, "-117d 15.000000m ", " W"},
        DegreesCase{"LonSeconds", -117.25, true, 3, "-117d  15m 0.000000s ", " W"},
        DegreesCase{"ZeroIsNorth", 0.0, false, 1, "0.000000d ", " N"},
        DegreesCase{"ZeroSeconds", 0.0, false, 3, " 0d  0m 0.000000s ", " N"},
        DegreesCase{"ZeroIsEast", 0.0, true, 2, " 0d 0.000000m ", " E"},
        // Under one degree south: no minus on the whole degrees, the hemisphere says it.
        DegreesCase{"HalfDegreeSouth", -0.5, false, 2, " 0d 30.000000m ", " S"},
        DegreesCase{"SignedDecimalStillGetsHemisphere", -33.5, false, 1, "-33.500000d ", " S"},
        DegreesCase{"DecimalRoundsToSixPlaces", -33.1234567, false, 1, "-33.123457d ", " S"},
        DegreesCase{"SecondsFraction", 48.1173, false, 3, " 48d  7m 2.280000s ", " N"},
        DegreesCase{"EastLongitude", 11.516666666666667, true, 3, " 11d  31m 0.000000s ", " E"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both functions return no value for a format outside 1 to 3, which lets the caller keep its
// earlier text.
TEST(FormatLatLon, OtherFormatsWriteNothing) {
  for (const std::int16_t format : {0, 4, -1}) {
    EXPECT_FALSE(FormatLatLon(33.5, false, format).has_value()) << format;
    EXPECT_FALSE(FormatNmeaLatLon("3345.1234", "N", false, format).has_value()) << format;
  }
}

struct NmeaCase {
  const char* name;
  const char* field;
  const char* hemisphere;
  bool isLongitude;
  std::int16_t format;
  const char* text;
};

std::ostream& operator<<(std::ostream& os, const NmeaCase& c) {
  return os << "'" << c.field << "' " << c.hemisphere << " format " << c.format;
}

class FormatNmeaLatLonTest : public ::testing::TestWithParam<NmeaCase> {};

// The hemisphere is handed back just as it was passed in, without the leading space the other
// function adds.
TEST_P(FormatNmeaLatLonTest, TextAsSent) {
  const auto& c = GetParam();
  const auto r = FormatNmeaLatLon(c.field, c.hemisphere, c.isLongitude, c.format);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->text, c.text);
  EXPECT_EQ(r->hemisphere, c.hemisphere);
}

// The field is cut by position, so leading zeros stay ("005d"). Format 3 turns the decimals into
// seconds: .1234 * 60 = 7.404. Format 2 drops them, so 12.5000 minutes read 12m. Short or empty
// fields leave the missing parts blank, but the seconds still read 0.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatNmeaLatLonTest,
    ::testing::Values(NmeaCase{"LatDegrees", "3345.1234", "N", false, 1, "33d "},
                      NmeaCase{"LatMinutes", "3345.1234", "N", false, 2, "33d 45m "},
                      NmeaCase{"LatSeconds", "3345.1234", "N", false, 3, "33d 45m 7.404s "},
                      NmeaCase{"LonMinutes", "11812.5000", "W", true, 2, "118d 12m "},
                      NmeaCase{"LonSeconds", "11812.5000", "W", true, 3, "118d 12m 30s "},
                      NmeaCase{"LeadingZerosKept", "00512.0000", "E", true, 3, "005d 12m 0s "},
                      NmeaCase{"TenthOfAMinute", "4807.1", "N", false, 3, "48d 07m 6s "},
                      NmeaCase{"NoDecimalPoint", "4807", "N", false, 3, "48d 07m 0s "},
                      NmeaCase{"EmptyDegrees", "", "", false, 1, "d "},
                      NmeaCase{"EmptyMinutes", "", "", false, 2, "d m "},
                      NmeaCase{"EmptySeconds", "", "", true, 3, "d m 0s "},
                      NmeaCase{"ShortField", "48", "N", false, 3, "48d m 0s "}),
    [](const auto& info) { return std::string(info.param.name); });

// Ties the constant to what format 3 makes of an empty field, so code comparing against it keeps
// working only if both change together.
TEST(FormatNmeaLatLon, EmptyFieldIsTheNoPositionText) {
  EXPECT_EQ(FormatNmeaLatLon("", "", false, 3)->text, kNoNmeaPosition);
}

}  // namespace
}  // namespace skytally::decode
