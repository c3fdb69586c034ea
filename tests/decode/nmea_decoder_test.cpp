// The NMEA decoder: each sentence kind's displays and tables, the production
// test's checks with their failure texts, and the faults mended on the way.
#include "decode/nmea_decoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "decode/lists.h"
#include "prodtest/forms.h"
#include "tests/decode/decode_support.h"
#include "tests/support/program_fixture.h"
#include "ui/navigation_fm.h"
#include "ui/views.h"

namespace skytally::decode {
namespace {

using testsupport::NmeaFieldCount;
using testsupport::NmeaKind;
using testsupport::SplitNmea;

// These five sentences carry real-looking checksums, but other tests end theirs in "*00" and still
// decode, so nothing on this path verifies the checksum. Their values reappear as literals in many
// expectations below, so a change here has to be carried through to those.
constexpr const char* kGGA = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
constexpr const char* kGSA = "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39";
constexpr const char* kRMC = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";
constexpr const char* kGSV1 = "$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75";
// Second half of an eight-satellite group. Satellites 22 and 24 come without a C/No, which several
// GSV tests use to cover the empty case next to real values.
constexpr const char* kGSV2 = "$GPGSV,2,2,08,05,45,005,49,18,61,120,48,22,,,,24,10,290,*4B";

// gtest builds a new fixture for each test, so tables, captions and test state start fresh and any
// earlier state a case needs has to be planted in its own body.
class NmeaDecoderTest : public testsupport::ProgramTest {
 protected:
  // The main window is up (its load restores the format setting) before the
  // receiver talks.
  NmeaDecoderTest() {
    p.nav();
    // Set after the window is up, because the load would overwrite an earlier value. Format 3
    // gives degrees, minutes and seconds, as in "48d 07m 2.28s", and is the default for the
    // position expectations below.
    p.ui.LatLonFormat = 3;
  }

  // Decodes one sentence as its reader hands it over; returns the field
  // array as the decoder leaves it.
  NmeaFields decode(std::string_view sentence) {
    const std::string kind = NmeaKind(sentence);
    NmeaFields fields = SplitNmea(sentence, NmeaFieldCount(kind));
    // The array goes in by reference and some kinds change it: GSV, ZCH, BIT and an accepted RID
    // empty it, while GGA and RMC leave it alone. Returning it lets a test check which of the two
    // happened.
    DecodeNMEAMsg(p, kind, fields);
    return fields;
  }

  // Sets the two values that gate the checks and nothing else. It opens no window and resets no
  // failure text, count or report entry, so a test that switches steps midway clears those itself.
  void runTest(int step) {
    p.test.TestRunning = 1;
    p.test.TestStep = static_cast<std::int16_t>(step);
  }

  // Noon keeps the PC's date clear of a day change on either side, so the date comparisons see the
  // intended calendar day.
  void setToday(std::chrono::year_month_day date) { loop().setWallClock(testsupport::LocalNoon(date)); }

  // Asks by form name instead of going through testForm(), so the question does not itself reach
  // for the window whose absence is being checked.
  bool testWindowLoaded() const { return p.forms.isLoaded(prodtest::Test::kName); }
  ui::NavigationFm& nav() { return p.nav(); }
  prodtest::Test& test() { return p.testForm(); }
};

// Also true for an array with no elements, which is why the GSV test checks the size of the array
// as well.
bool allEmpty(const NmeaFields& f) {
  for (const auto& s : f) {
    if (!s.empty()) return false;
  }
  return true;
}

// ---- entry ------------------------------------------------------------------

TEST_F(NmeaDecoderTest, YieldsOnceThenIgnoresUnknownOrWrongCaseKinds) {
  const std::string idle = nav().NavTimeOfDay.caption();
  for (const char* kind : {"gga", "GGA ", "VTG", ""}) {
    // The fields are those of a valid GGA, so a decoder that matched "gga" or "GGA " loosely would
    // write the time and be noticed. Kinds must match exactly, in case and length.
    NmeaFields fields = SplitNmea(kGGA, 15);
    // Every call yields exactly once, even for a kind that is then ignored, so the count goes up
    // by one per message and not by one per decoded sentence.
    const auto before = loop().yields();
    DecodeNMEAMsg(p, kind, fields);
    EXPECT_EQ(loop().yields(), before + 1) << kind;
    EXPECT_EQ(fields, SplitNmea(kGGA, 15)) << kind;
  }
  EXPECT_EQ(nav().NavTimeOfDay.caption(), idle);
  EXPECT_TRUE(p.tables.NavText[7].empty());
}

TEST_F(NmeaDecoderTest, ShortFieldArraysReadAsEmptyFields) {
  for (const char* kind : {"GGA", "GSA", "GSV1", "GSV3", "RMC", "ZCH", "BIT", "RID"}) {
    runTest(8);
    // Two elements are fewer than any of these kinds needs, so reads past the end must yield empty
    // text instead of touching memory outside the array.
    NmeaFields fields(2);
    DecodeNMEAMsg(p, kind, fields);
  }
  EXPECT_EQ(nav().NavSpeed.caption(), "Speed Over Ground: 0 knots");
  // The list shows the two ways failures are stored. RMC assigns its text, leaving "NAV DATE"
  // without a leading space, and BIT then appends each of its own with one. RID adds nothing,
  // because the running step is 8 and not 2.
  EXPECT_EQ(p.test.TestFailList, "NAV DATE ROM BIT RAM BIT EEP BIT DPR BIT DSP BIT FW-VER");
}

// ---- GGA ----------------------------------------------------------------------

TEST_F(NmeaDecoderTest, GgaFillsTimePositionSatellitesAndAltitude) {
  const NmeaFields left = decode(kGGA);
  EXPECT_EQ(nav().NavTimeOfDay.caption(), "UTC Time:  12:35:19");
  // The digits after the minutes' decimal point become seconds: 4807.038 is 48 degrees, 07 minutes
  // and 0.038 * 60 = 2.28 seconds. Degrees and minutes keep their leading zeros, the seconds do
  // not.
  EXPECT_EQ(nav().NavLat.caption(), "Latitude: 48d 07m 2.28s N");
  EXPECT_EQ(nav().NavLon.caption(), "Longitude: 011d 31m 0s E");
  EXPECT_EQ(nav().NavTotSatUsed.caption(), "Total Satellites Used in Solution: 8");
  EXPECT_EQ(nav().NavAlt.caption(), "Altitude: 545.4 meters");
  EXPECT_EQ(p.tables.NavText[7], "12:35:19");
  // The table text ends in a blank and leaves out the hemisphere letter, which is added for the
  // caption alone.
  EXPECT_EQ(p.tables.NavText[1], "48d 07m 2.28s ");
  EXPECT_EQ(p.tables.NavText[2], "011d 31m 0s ");
  EXPECT_EQ(p.tables.NavText[11], "8");
  EXPECT_EQ(p.tables.NavText[3], "545.4");
  EXPECT_EQ(left, SplitNmea(kGGA, 15)) << "GGA leaves its fields";
  EXPECT_FALSE(testWindowLoaded()) << "no test, no Test window";
}

// A fractional part after the six digits must not be taken for the seconds: "083005.00" gives
// 08:30:05. A lone "7" is filled up to 07:00:00. Midnight and an empty field both write nothing,
// so the last time shown stays.
TEST_F(NmeaDecoderTest, GgaTimeSecondsAreCharactersFiveAndSix) {
  struct Case {
    const char* field;
    const char* caption;  // nullptr: nothing written
  };
  for (const Case& c : {Case{"123519", "UTC Time:  12:35:19"}, Case{"083005.00", "UTC Time:  08:30:05"},
                        Case{"7", "UTC Time:  07:00:00"}, Case{"000000", nullptr}, Case{"", nullptr},
                        Case{"000000.00", nullptr}}) {
    // Both places are seeded, so a case that writes nothing is told apart from one that writes an
    // empty text.
    nav().NavTimeOfDay.setCaption("before");
    p.tables.NavText[7] = "before";
    decode("$GPGGA," + std::string(c.field) + ",,,,,1,08,0.9,,M,,M,,*00");
    const std::string expected = c.caption ? c.caption : "before";
    EXPECT_EQ(nav().NavTimeOfDay.caption(), expected) << "'" << c.field << "'";
    // The prefix "UTC Time:  " with its two blanks is 11 characters long, so substr(11) leaves the
    // bare time that the table holds.
    EXPECT_EQ(p.tables.NavText[7], c.caption ? expected.substr(11) : "before") << "'" << c.field << "'";
  }
}

// With no position the split texts are empty but the seconds are still computed as 0, giving "d m
// 0s ". In format 3 the decoder stores that text and leaves the labels as they were, so the last
// known position stays visible.
TEST_F(NmeaDecoderTest, GgaWithoutPositionKeepsTheLabelsInFormatThree) {
  nav().NavLat.setCaption("Latitude: old");
  nav().NavLon.setCaption("Longitude: old");
  decode("$GPGGA,123519,,,,,0,00,,,M,,M,,*00");
  EXPECT_EQ(p.tables.NavText[1], "d m 0s ");
  EXPECT_EQ(p.tables.NavText[2], "d m 0s ");
  EXPECT_EQ(nav().NavLat.caption(), "Latitude: old");
  EXPECT_EQ(nav().NavLon.caption(), "Longitude: old");

  // Formats 1 and 2 have no such marker: the empty texts are shown.
  p.ui.LatLonFormat = 1;
  decode("$GPGGA,123519,,,,,0,00,,,M,,M,,*00");
  EXPECT_EQ(nav().NavLat.caption(), "Latitude: d ");
  p.ui.LatLonFormat = 2;
  decode("$GPGGA,123519,,,,,0,00,,,M,,M,,*00");
  EXPECT_EQ(nav().NavLon.caption(), "Longitude: d m ");
}

// Format 1 shows degrees, 2 adds minutes and 3 adds seconds. With 0 no position text is built at
// all, so the table keeps its earlier content even though the sentence carries a valid position.
TEST_F(NmeaDecoderTest, GgaPositionFollowsTheFormatSetting) {
  p.ui.LatLonFormat = 1;
  decode(kGGA);
  EXPECT_EQ(nav().NavLat.caption(), "Latitude: 48d N");
  p.ui.LatLonFormat = 2;
  decode(kGGA);
  EXPECT_EQ(nav().NavLon.caption(), "Longitude: 011d 31m E");
  // Never set: the position texts stay as they were.
  p.ui.LatLonFormat = 0;
  p.tables.NavText[1] = "kept ";
  decode("$GPGGA,123519,3345.1234,S,11812.5,W,1,08,0.9,545.4,M,46.9,M,,*00");
  EXPECT_EQ(p.tables.NavText[1], "kept ");
}

TEST_F(NmeaDecoderTest, GgaSatellitesUsedDropsLeadingZerosAndKeepsTheLastNumber) {
  decode("$GPGGA,123519,4807.038,N,01131.000,E,1,07,0.9,545.4,M,46.9,M,,*00");
  EXPECT_EQ(nav().NavTotSatUsed.caption(), "Total Satellites Used in Solution: 7");
  // Clearing the caption shows that the second sentence rewrites it from the stored number: "xx"
  // leaves the table at "7", and the label is built again from that.
  nav().NavTotSatUsed.setCaption("");
  decode("$GPGGA,123519,4807.038,N,01131.000,E,1,xx,0.9,545.4,M,46.9,M,,*00");
  EXPECT_EQ(p.tables.NavText[11], "7");
  EXPECT_EQ(nav().NavTotSatUsed.caption(), "Total Satellites Used in Solution: 7");
}

// The altitude field here is a single blank, which counts as missing. The table entry is emptied,
// but the caption keeps the earlier 545.4 and the step 6 check is skipped, so a receiver without a
// height does not fail the unit.
TEST_F(NmeaDecoderTest, GgaWithoutAltitudeSkipsTheAltitudeAndItsCheck) {
  decode(kGGA);
  runTest(6);
  const std::string idle = test().TstPosHgt.caption();
  decode("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9, ,M,46.9,M,,*00");
  EXPECT_EQ(nav().NavAlt.caption(), "Altitude: 545.4 meters");
  EXPECT_EQ(p.tables.NavText[3], "");
  EXPECT_EQ(test().TstPosHgt.caption(), idle);
  EXPECT_EQ(p.test.TestFailed, 0);
  EXPECT_TRUE(p.test.TestReport[12].empty());
}

// One height tried at one of the two test locations. The location decides which window of accepted
// altitudes applies.
struct AltitudeCase {
  const char* name;
  bool dunmore;
  const char* altitude;
  bool pass;
};

class GgaAltitudeCheck : public NmeaDecoderTest, public ::testing::WithParamInterface<AltitudeCase> {};

TEST_P(GgaAltitudeCheck, AtStepSix) {
  const auto& c = GetParam();
  test().TstPosHgt.setBackColor(forms::color::kWhite);
  // Option 0 selects the Dunmore window and option 1 the other one.
  p.testOptions().OpTestLocation[c.dunmore ? 0 : 1].setValue(true);
  runTest(6);
  // The earlier text shows how the altitude check records a failure: it replaces the whole list
  // with "ALT", where BIT and RID append. A pass leaves the list untouched.
  p.test.TestFailList = "earlier";
  decode("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9," + std::string(c.altitude) + ",M,46.9,M,,*00");
  EXPECT_EQ(test().TstTime.caption(), "12:35:19");
  EXPECT_EQ(test().TstPosHgt.caption(), c.altitude);
  EXPECT_EQ(p.test.TestReport[12], c.altitude);
  EXPECT_EQ(p.test.TestFailed, c.pass ? 0 : 1);
  EXPECT_EQ(p.test.TestFailList, c.pass ? "earlier" : "ALT");
  EXPECT_EQ(test().TstPosHgt.backColor(), c.pass ? forms::color::kWhite : forms::color::kRed);
}

// Each window is tried at its edges. Dunmore accepts 1043 and 1366.0 and rejects 1042.9 and
// 1366.1; the other site accepts -166 and 166.0 and rejects 166.2. A height of 1200.0 lies inside
// the Dunmore window and must still fail at the other site.
INSTANTIATE_TEST_SUITE_P(Sites, GgaAltitudeCheck,
                         ::testing::Values(AltitudeCase{"DunmoreTop", true, "1366.0", true}, AltitudeCase{"DunmoreAboveTheTop", true, "1366.1", false},
                                           AltitudeCase{"DunmoreBottom", true, "1043", true}, AltitudeCase{"DunmoreBelowTheBottom", true, "1042.9", false},
                                           AltitudeCase{"OtherSiteBottom", false, "-166", true}, AltitudeCase{"OtherSiteTop", false, "166.0", true},
                                           AltitudeCase{"OtherSiteAboveTheTop", false, "166.2", false},
                                           AltitudeCase{"DunmoreHeightAtTheOtherSite", false, "1200.0", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NmeaDecoderTest, GgaAltitudeIsOnlyCheckedAtStepSix) {
  // At this location 545.4 lies far below the window, so the absence of a failure comes from the
  // step and not from the value. The height is still displayed at step 5.
  p.testOptions().OpTestLocation[0].setValue(true);
  runTest(5);
  decode(kGGA);
  EXPECT_EQ(test().TstPosHgt.caption(), "545.4");
  EXPECT_EQ(p.test.TestFailed, 0);
  EXPECT_TRUE(p.test.TestReport[12].empty());
}

// ---- GSA ----------------------------------------------------------------------

TEST_F(NmeaDecoderTest, GsaReplacesAllTwelveSatelliteSlotsWithTheirNumbers) {
  // Filling the table first proves that empty GSA fields clear their slots instead of leaving the
  // previous satellite there. The table is used from index 1, hence the shift against the expected
  // array.
  p.tables.SatPRN.fill("old");
  decode(kGSA);
  const char* expected[] = {"4", "5", "", "9", "12", "", "", "24", "", "", "", ""};
  for (std::size_t i = 1; i <= 12; ++i) EXPECT_EQ(p.tables.SatPRN[i], expected[i - 1]) << i;
  EXPECT_FALSE(testWindowLoaded());
  EXPECT_EQ(p.test.TestGotGsa3D, 0);
}

TEST_F(NmeaDecoderTest, GsaShowsTheFixModeAndDilutionsDuringATest) {
  runTest(3);
  struct Case {
    const char* mode;
    const char* shown;
    int got3D;
  };
  // Modes 1 to 3 get a text, and another value such as "4" is shown as received. Mode 3 comes last
  // because it sets the flag, so the zeros expected before it are not affected by it.
  for (const Case& c : {Case{"1", "No Fix", 0}, Case{"2", "2-D", 0}, Case{"4", "4", 0}, Case{"3", "3-D", 1}}) {
    decode("$GPGSA,A," + std::string(c.mode) + ",04,05,,09,12,,,24,,,,,2.5,1.3,2.1*00");
    EXPECT_EQ(test().TstNavMode.caption(), c.shown);
    EXPECT_EQ(p.test.TestGotGsa3D, c.got3D) << c.mode;
  }
  EXPECT_EQ(test().TstE3DPE.caption(), "2.5");
  EXPECT_EQ(test().TstEHPE.caption(), "1.3");
  EXPECT_EQ(test().TstEVPE.caption(), "2.1");
}

// ---- RMC ----------------------------------------------------------------------

TEST_F(NmeaDecoderTest, RmcShowsSpeedCourseAndDateButNoPositionOutsideATest) {
  // Both position entries are planted because RMC carries a position too. Outside a test it must
  // leave them alone, so that the main window's position comes from GGA.
  p.tables.NavText[1] = "lat ";
  p.tables.NavText[2] = "lon ";
  const std::string idleLat = nav().NavLat.caption();
  const NmeaFields left = decode(kRMC);
  EXPECT_EQ(nav().NavSpeed.caption(), "Speed Over Ground: 22.4 knots");
  // The course is shown as received, with its leading zero, while the speed goes through a number
  // and loses it: 022.4 becomes 22.4. The date is reordered from day-month-year to month first, so
  // 230394 reads 03-23-94.
  EXPECT_EQ(nav().NavCourse.caption(), "Course Over Ground: 084.4 deg");
  EXPECT_EQ(nav().NavUTCDate.caption(), "UTC Date:  03-23-94");
  EXPECT_EQ(p.tables.NavText[1], "lat ");
  EXPECT_EQ(p.tables.NavText[2], "lon ");
  EXPECT_EQ(nav().NavLat.caption(), idleLat);
  EXPECT_EQ(left, SplitNmea(kRMC, 12));
  EXPECT_FALSE(testWindowLoaded());
}

TEST_F(NmeaDecoderTest, RmcSpeedTexts) {
  // The speed is read as a number and written back in its shortest form, so "012.50" gives "12.5".
  // Text that is no number gives "0", as an empty field does, and a bad speed therefore looks like
  // standing still.
  for (const auto& [field, shown] : {std::pair{"0.05", "0.05"}, std::pair{"012.50", "12.5"}, std::pair{"0.0", "0"},
                                     std::pair{"abc", "0"}, std::pair{"", "0"}}) {
    decode(std::string("$GPRMC,123519,A,4807.038,N,01131.000,E,") + field + ",084.4,230394,003.1,W*00");
    EXPECT_EQ(p.tables.NavText[4], shown) << field;
  }
}

TEST_F(NmeaDecoderTest, RmcPositionDuringATestIsAlwaysDegreesMinutesSeconds) {
  // Format 1 would shorten the position to "48d ", so the full text below shows that RMC ignores
  // the setting during a test.
  p.ui.LatLonFormat = 1;
  runTest(3);
  const std::string idleLat = nav().NavLat.caption();
  decode(kRMC);
  EXPECT_EQ(p.tables.NavText[1], "48d 07m 2.28s ");
  EXPECT_EQ(test().TstPosLat.caption(), "48d 07m 2.28s N");
  EXPECT_EQ(test().TstPosLon.caption(), "011d 31m 0s E");
  EXPECT_EQ(nav().NavLat.caption(), idleLat) << "RMC never writes the main window's position";
  EXPECT_EQ(test().TstSpeedCur.caption(), "22.4");
  EXPECT_EQ(p.test.TestFailed, 0) << "position and speed are checked at step 8 only";
}

// One position and speed at step 8, with the one failure text it should leave. The latitude is
// sent as north and the longitude as west in each case.
struct PositionCase {
  const char* name;
  const char* lat;
  const char* lon;
  const char* speed;
  const char* failure;  // "" when the unit passes
};

class RmcStepEight : public NmeaDecoderTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(RmcStepEight, PositionAndSpeedWindows) {
  const auto& c = GetParam();
  // The PC date matches the 040501 in the sentence. Without this the date check, which comes after
  // the others, could fail and replace the LAT, LON or SPD text under test.
  setToday(std::chrono::year(2001) / 5 / 4);
  runTest(8);
  decode("$GPRMC,201530,A," + std::string(c.lat) + ",N," + c.lon + ",W," + c.speed + ",000.0,040501,,*00");
  EXPECT_EQ(p.test.TestFailList, c.failure);
  EXPECT_EQ(p.test.TestFailed, *c.failure ? 1 : 0);
  EXPECT_EQ(p.test.TestReport[14], p.tables.NavText[1]);
  EXPECT_EQ(p.test.TestReport[15], p.tables.NavText[2]);
  EXPECT_EQ(p.test.TestReport[16], p.tables.NavText[4]);
  const std::string failure = c.failure;
  // Each field turns red for its own failure alone, so the three comparisons also prove that the
  // other two stay as they were.
  EXPECT_EQ(test().TstPosLat.backColor() == forms::color::kRed, failure == "LAT");
  EXPECT_EQ(test().TstPosLon.backColor() == forms::color::kRed, failure == "LON");
  EXPECT_EQ(test().TstSpeedCur.backColor() == forms::color::kRed, failure == "SPD");
}

// Latitude passes at 3000.0000 and 3259.9999 and fails at 2959.9999 and 3301.5000. Longitude
// passes from 10500.0000 up to 10759.9999 and fails at 10800.0000. Speed is judged by its size
// whatever the sign: 2.0 and -2 pass, 2.01 and -2.5 fail.
INSTANTIATE_TEST_SUITE_P(
    Windows, RmcStepEight,
    ::testing::Values(PositionCase{"InsideNearTheTop", "3259.9999", "10600.0000", "0.0", ""},
                      PositionCase{"LowestCornerAndTopSpeed", "3000.0000", "10500.0000", "2.0", ""},
                      PositionCase{"HighestLongitudeBackwards", "3101.0000", "10759.9999", "-2", ""},
                      PositionCase{"LatitudeTooFarNorth", "3301.5000", "10600.0000", "0.0", "LAT"},
                      PositionCase{"LatitudeTooFarSouth", "2959.9999", "10600.0000", "0.0", "LAT"},
                      PositionCase{"LongitudeTooFarWest", "3100.0000", "10800.0000", "0.0", "LON"},
                      PositionCase{"TooFast", "3100.0000", "10600.0000", "2.01", "SPD"},
                      PositionCase{"TooFastBackwards", "3100.0000", "10600.0000", "-2.5", "SPD"}),
    [](const auto& info) { return std::string(info.param.name); });

// Latitude, longitude and speed all fail here, in that order, and each assigns the list, so only
// "SPD" is left. The red fields still show the failures whose text was overwritten.
TEST_F(NmeaDecoderTest, RmcLaterFailureReplacesAnEarlierOne) {
  setToday(std::chrono::year(2001) / 5 / 4);
  runTest(8);
  decode("$GPRMC,201530,A,3301.5000,N,10800.0000,W,9.0,000.0,040501,,*00");
  EXPECT_EQ(p.test.TestFailList, "SPD");
  EXPECT_EQ(test().TstPosLat.backColor(), forms::color::kRed);
  EXPECT_EQ(test().TstPosLon.backColor(), forms::color::kRed);
}

// One distance between the receiver's date and the PC's, tried at one of the two steps that check
// the date.
struct DateCase {
  const char* name;
  int step;
  int daysAfterToday;  // receiver date minus the PC's date
  const char* failure;
};

class RmcDateCheck : public NmeaDecoderTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(RmcDateCheck, AgainstThePcDate) {
  const auto& c = GetParam();
  // Receiver date 2000-03-01 (a leap year's February 29 lies before it).
  const std::chrono::sys_days receiver = std::chrono::year(2000) / 3 / 1;
  // The receiver's date is fixed and the PC's is moved. Two days after means a PC date of
  // 2000-02-28, and the difference is 2 only if February 29 is counted; a calendar without it
  // would find 1 day and pass the unit.
  setToday(std::chrono::year_month_day(receiver - std::chrono::days(c.daysAfterToday)));
  runTest(c.step);
  decode("$GPRMC,201530,A,3100.0000,N,10600.0000,W,0.0,000.0,010300,,*00");
  EXPECT_EQ(test().TstDate.caption(), "03-01-00");
  // The two steps file the same date under different report entries, 11 for step 4 and 17 for step
  // 8.
  EXPECT_EQ(p.test.TestReport[c.step == 4 ? 11 : 17], "03-01-00");
  EXPECT_EQ(p.test.TestFailList, c.failure);
  EXPECT_EQ(test().TstDate.backColor() == forms::color::kRed, *c.failure != 0);
  EXPECT_EQ(p.test.TestGotRmc, 1);
}

// Step 4 needs a receiver date at least ten days behind the PC's: nine days or the same day fail,
// ten or 400 pass. Step 8 only objects to a date too far ahead: one day ahead passes, two fail,
// and even a month behind is accepted.
INSTANTIATE_TEST_SUITE_P(
    Steps, RmcDateCheck,
    ::testing::Values(DateCase{"Step4NineDaysBefore", 4, -9, "INIT DATE"}, DateCase{"Step4TenDaysBefore", 4, -10, ""}, DateCase{"Step4AYearBefore", 4, -400, ""},
                      DateCase{"Step4SameDay", 4, 0, "INIT DATE"}, DateCase{"Step8TwoDaysAfter", 8, 2, "NAV DATE"}, DateCase{"Step8ADayAfter", 8, 1, ""},
                      DateCase{"Step8SameDay", 8, 0, ""}, DateCase{"Step8AMonthBefore", 8, -30, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NmeaDecoderTest, RmcDateThatIsNoDateFailsTheDateChecks) {
  setToday(std::chrono::year(2000) / 3 / 1);
  runTest(4);
  decode("$GPRMC,201530,A,3100.0000,N,10600.0000,W,0.0,000.0,,,*00");
  // An empty field is still cut into three parts and joined with dashes, which gives "--". It
  // cannot be read back as a date and so fails the check, but the sentence still counts as an
  // answer.
  EXPECT_EQ(test().TstDate.caption(), "--");
  EXPECT_EQ(p.test.TestFailList, "INIT DATE");
  EXPECT_EQ(p.test.TestGotRmc, 1);
  runTest(8);
  p.test.TestFailList.clear();
  // Day 45 of month 13 is displayed as it came, 13-45-00, and rejected only when the shown text is
  // read back as a date.
  decode("$GPRMC,201530,A,3100.0000,N,10600.0000,W,0.0,000.0,451300,,*00");
  EXPECT_EQ(test().TstDate.caption(), "13-45-00");
  EXPECT_EQ(p.test.TestFailList, "NAV DATE");
}

TEST_F(NmeaDecoderTest, RmcOtherStepsSetNoAnswerFlag) {
  setToday(std::chrono::year(2000) / 3 / 1);
  // The 1994 date lies far behind the PC's, which both date checks accept, so the absence of a
  // failure proves little here. It is the flag staying 0 that shows step 5 does not take RMC as
  // its answer.
  runTest(5);
  decode(kRMC);
  EXPECT_EQ(test().TstDate.caption(), "03-23-94");
  EXPECT_EQ(p.test.TestGotRmc, 0);
  EXPECT_EQ(p.test.TestFailed, 0);
}

// A test that has ended keeps its last step; the navigation-date check and
// its answer flag stay with the test.
TEST_F(NmeaDecoderTest, RmcAfterATestAtStepEightTouchesNoTestState) {
  setToday(std::chrono::year(2000) / 3 / 1);
  p.test.TestRunning = 0;
  p.test.TestStep = 8;
  // March 10 is nine days ahead of the PC's date and would fail at step 8 in a running test. The
  // step alone must therefore not open the gate; the running flag has to be set as well.
  decode("$GPRMC,201530,A,3100.0000,N,10600.0000,W,0.0,000.0,100300,,*00");
  EXPECT_EQ(nav().NavUTCDate.caption(), "UTC Date:  03-10-00");
  EXPECT_FALSE(testWindowLoaded());
  EXPECT_EQ(p.test.TestGotRmc, 0);
  EXPECT_EQ(p.test.TestFailed, 0);
  EXPECT_TRUE(p.test.TestFailList.empty());
  EXPECT_TRUE(p.test.TestReport[17].empty());
}

TEST(ReadShownDate, MonthFirstWithACenturyForTwoDigitYears) {
  using namespace std::chrono;
  struct Case {
    const char* text;
    std::optional<year_month_day> date;
  };
  // Two-digit years from 80 belong to the 1900s and those below to the 2000s, so 79 reads as 2079.
  // One separator kind, dash or slash, must be used throughout, and outer blanks are ignored.
  // Years take two or four digits, month and day at most two. A day that does not exist, such as
  // 02-29-01, gives no date.
  const Case cases[] = {
      {"03-23-94", 1994y / March / 23},   {"06-30-00", 2000y / June / 30},   {"12-31-79", 2079y / December / 31},
      {"01-01-80", 1980y / January / 1},  {"3/5/2001", 2001y / March / 5},   {" 02-29-00 ", 2000y / February / 29},
      {"02-29-01", std::nullopt},         {"13-01-00", std::nullopt},        {"00-10-00", std::nullopt},
      {"23-03-94", std::nullopt},         {"03-23", std::nullopt},           {"03-23-994", std::nullopt},
      {"03/23-94", std::nullopt},         {"--", std::nullopt},              {"", std::nullopt},
      {"03-23-94x", std::nullopt},        {"003-23-94", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadShownDate(c.text), c.date) << "'" << c.text << "'";
}

// ---- GSV ----------------------------------------------------------------------

TEST_F(NmeaDecoderTest, GsvFillsTheSatelliteSlotsOfItsSentence) {
  const NmeaFields left = decode(kGSV1);
  EXPECT_EQ(nav().NavTotSatVisible.caption(), "Total Satellites Visible: 8");
  EXPECT_EQ(p.tables.NavText[10], "8");
  EXPECT_EQ(p.tables.SatPRN[1], "1");
  EXPECT_EQ(p.tables.SatElev[1], "40");
  EXPECT_EQ(p.tables.SatAzim[1], "83");
  EXPECT_EQ(p.tables.SatCNo[1], "46");
  // A line joins satellite number, elevation, azimuth and C/No with tabs, with an empty column
  // before the C/No. Leading zeros are gone, so 083 is stored as 83.
  EXPECT_EQ(p.tables.SatLine[1], "1\t40\t83\t\t46");
  EXPECT_EQ(p.tables.SatLine[4], "14\t22\t228\t\t45");
  EXPECT_TRUE(allEmpty(left)) << "GSV empties its fields";
  EXPECT_EQ(left.size(), 22u);

  nav().NavTotSatVisible.setCaption("kept");
  // Sentence n of a group fills slots 4n-3 to 4n, so this second one writes slots 5 to 8 and
  // leaves 1 to 4 as the first sentence set them.
  decode(kGSV2);
  EXPECT_EQ(nav().NavTotSatVisible.caption(), "kept") << "only the first sentence carries the count";
  EXPECT_EQ(p.tables.SatLine[5], "5\t45\t5\t\t49");
  EXPECT_EQ(p.tables.SatLine[7], "22\t\t\t\t");
  EXPECT_EQ(p.tables.SatLine[8], "24\t10\t290\t\t");
  EXPECT_FALSE(testWindowLoaded());
}

TEST_F(NmeaDecoderTest, GsvFieldMasks) {
  // Numbers are rounded to whole ones, so 12.5 becomes 13 and 1e1 becomes 10, and blanks around a
  // value are dropped. Text that is no number stays as it is in a satellite field, but gives 0 in
  // the satellite count.
  decode("$GPGSV,1,1,xx,005,045,0005,050, 7 ,0,360,  ,,,,,abc,12.5,1e1,-3*00");
  EXPECT_EQ(nav().NavTotSatVisible.caption(), "Total Satellites Visible: 0");
  EXPECT_EQ(p.tables.SatLine[1], "5\t45\t5\t\t50");
  EXPECT_EQ(p.tables.SatLine[2], "7\t0\t360\t\t");
  EXPECT_EQ(p.tables.SatLine[3], "\t\t\t\t");
  EXPECT_EQ(p.tables.SatLine[4], "abc\t13\t10\t\t-3");
}

// A group shorter than the one before leaves no ghosts of the older group in
// the tables, the satellite list or the sky plot.
TEST_F(NmeaDecoderTest, ShorterGroupEmptiesTheSlotsOfTheLongerOne) {
  decode("$GPGSV,3,1,10,01,40,083,46,02,17,308,41,03,07,344,39,04,22,228,45*00");
  decode("$GPGSV,3,2,10,05,45,005,44,06,61,120,43,07,10,020,42,08,10,290,41*00");
  decode("$GPGSV,3,3,10,09,45,005,40,10,61,120,39,,,,,,,,*00");
  decode::UpdateSatelliteList(p);
  EXPECT_EQ(p.tables.SatLine[10], "10\t61\t120\t\t39");
  EXPECT_EQ(p.tables.SatLine[11], "\t\t\t\t");
  // Ten of the twelve slots hold a satellite. Slots with an empty line get no row in the list.
  EXPECT_EQ(p.satellites().Satellite_List.listCount(), 10);

  decode("$GPGSV,2,1,06,11,40,083,46,12,17,308,41,13,07,344,39,14,22,228,45*00");
  EXPECT_EQ(p.tables.SatLine[1], "11\t40\t83\t\t46");
  EXPECT_EQ(p.tables.SatLine[5], "5\t45\t5\t\t44") << "the group's second sentence is still to come";
  // Two sentences can fill slots 1 to 8, so the first one already frees 9 to 12, which no later
  // sentence of the group will reach. Slots 5 to 8 wait for the second sentence, so they do not
  // flicker empty in between.
  for (std::size_t i = 9; i <= 12; ++i) {
    EXPECT_EQ(p.tables.SatLine[i], "\t\t\t\t") << i;
    EXPECT_EQ(p.tables.SatPRN[i] + p.tables.SatElev[i] + p.tables.SatAzim[i] + p.tables.SatCNo[i], "") << i;
  }
  decode("$GPGSV,2,2,06,15,45,005,44,16,61,120,43,,,,,,,,*00");
  decode::UpdateSatelliteList(p);
  // The rows are ordered by falling elevation, 61, 45, 40, 22, 17 and 7, and not by slot. The
  // comparison has to be numeric: as text, "7" would come before "61".
  EXPECT_EQ(p.satellites().Satellite_List.items(),
            (std::vector<std::string>{"16\t61\t120\t\t43", "15\t45\t5\t\t44", "11\t40\t83\t\t46",
                                      "14\t22\t228\t\t45", "12\t17\t308\t\t41", "13\t7\t344\t\t39"}));

  // A single sentence covers slots 1 to 4. Its own empty fields clear 3 and 4, and the group count
  // of one frees 5 to 12.
  decode("$GPGSV,1,1,02,21,40,083,46,22,17,308,41,,,,,,,,*00");
  for (std::size_t i = 3; i <= 12; ++i) EXPECT_EQ(p.tables.SatLine[i], "\t\t\t\t") << i;
  decode::UpdateSatelliteList(p);
  EXPECT_EQ(p.satellites().Satellite_List.items(),
            (std::vector<std::string>{"21\t40\t83\t\t46", "22\t17\t308\t\t41"}));
}

// A group of more than three sentences, or one whose count is no number,
// empties nothing: the slots it does not fill are not known to be free.
TEST_F(NmeaDecoderTest, GroupCountsOutsideOneToThreeEmptyNoSlots) {
  // The third sentence fills slots 9 to 12, the ones a shorter group would free. Slot 9 then
  // serves as the probe, since the sentences in the loop write only slots 1 to 4.
  decode("$GPGSV,3,3,10,09,45,005,40,10,61,120,39,23,10,020,42,24,10,290,41*00");
  for (const char* total : {"4", "0", "x"}) {
    decode(std::string("$GPGSV,") + total + ",1,16,01,40,083,46,02,17,308,41,03,07,344,39,04,22,228,45*00");
    EXPECT_EQ(p.tables.SatLine[9], "9\t45\t5\t\t40") << "'" << total << "'";
  }
}

TEST_F(NmeaDecoderTest, GsvDuringATestRebuildsTheTestSatelliteList) {
  runTest(3);
  decode(kGSV1);
  decode("$GPGSV,2,2,06,05,45,005,,,,,,,,,,,,,*00");
  auto& list = test().TstSatList;
  ASSERT_EQ(list.listCount(), 12);
  // A row holds the slot number after a blank, then the satellite number and its C/No. Row 0 of
  // the list belongs to slot 1.
  EXPECT_EQ(list.list(0), " 1\t1\t46");
  EXPECT_EQ(list.list(4), " 5\t5\t- -");
  EXPECT_EQ(list.list(5), " 6\t- -\t- -");
  // Slots 6 to 8 belong to the decoded sentence and get "- -" for their empty fields. Slots 9 to
  // 12 were not part of it, so their rows stay blank after the number.
  EXPECT_EQ(list.list(8), " 9\t\t");
  EXPECT_EQ(list.list(11), " 12\t\t");
  // The placeholders are for the Test window only.
  EXPECT_EQ(p.tables.SatLine[5], "5\t45\t5\t\t");
  // The C/No table keeps the "- -" while the joined line above ends empty, so the two do not give
  // the same text for a missing value.
  EXPECT_EQ(p.tables.SatCNo[5], "- -");
  EXPECT_EQ(p.test.TestFailed, 0) << "no fix mode shown, nothing checked";
}

TEST_F(NmeaDecoderTest, GsvSignalCheckInThreeDimensionalFix) {
  runTest(3);
  p.test.TestFailList = " FW-VER";
  // The check reads the fix mode from this caption, so setting the text is enough to switch it on
  // without decoding a GSA.
  test().TstNavMode.setCaption("3-D");
  decode(kGSV1);  // 46, 41, 39, 45
  EXPECT_EQ(p.test.TestFailed, 0);
  decode(kGSV2);  // 49, 48, none, none
  EXPECT_EQ(p.test.TestFailed, 1);
  // 48 passes and 49 fails, and a missing C/No is not judged. The text is appended without a
  // separator, so it runs straight on from the earlier "FW-VER".
  EXPECT_EQ(p.test.TestFailList, " FW-VERSAT 5 C/No HI");
  decode("$GPGSV,2,2,08,05,45,005,60,18,61,120,99,22,,,,24,10,290,*00");
  // The number in the text is the slot and not the satellite: satellite 18 sits in slot 6 and is
  // reported as SAT 6. Slot 5 is listed a second time because each sentence is checked anew.
  EXPECT_EQ(p.test.TestFailList, " FW-VERSAT 5 C/No HISAT 5 C/No HISAT 6 C/No HI");
}

TEST_F(NmeaDecoderTest, GsvSignalCheckOnlyInThreeDimensionalFix) {
  runTest(3);
  // The caption must be exactly "3-D"; a trailing blank already switches the check off. The
  // sentence holds a C/No of 49, which would fail if it were looked at.
  for (const char* mode : {"2-D", "3-D ", "No Fix", ""}) {
    test().TstNavMode.setCaption(mode);
    decode(kGSV2);
    EXPECT_EQ(p.test.TestFailed, 0) << "'" << mode << "'";
  }
}

// ---- ZCH ----------------------------------------------------------------------

// A channel-status sentence from (PRN, status digit) pairs; channels not
// given are idle ("00", "0").
std::string zch(std::initializer_list<std::pair<const char*, const char*>> channels) {
  std::string s = "$PKZVZCH";
  std::size_t n = 0;
  for (const auto& [prn, status] : channels) {
    s += std::string(",") + prn + "," + status;
    ++n;
  }
  for (; n < 12; ++n) s += ",00,0";
  return s + "*00";
}

TEST_F(NmeaDecoderTest, ZchFillsTheChannelTableAndTheChannelList) {
  const NmeaFields left = decode(zch({{"05", "B"}}));
  EXPECT_EQ(p.tables.ChanPRN[1], "5");
  // The status is a hexadecimal digit with one bit per flag. B is 8 + 2 + 1, so flags 4, 2 and 1
  // are set and flag 3 is not.
  EXPECT_EQ(p.tables.ChanFlag4[1], "Y");
  EXPECT_EQ(p.tables.ChanFlag3[1], "N");
  EXPECT_EQ(p.tables.ChanFlag2[1], "Y");
  EXPECT_EQ(p.tables.ChanFlag1[1], "Y");
  EXPECT_EQ(p.tables.ChanText[1], "n/a");
  EXPECT_EQ(p.tables.ChanLine[1], "5\tY\tN\tY\t\tY\t       n/a");
  EXPECT_EQ(p.tables.ChanPRN[2], "0");
  EXPECT_EQ(p.tables.ChanLine[2], "0\tN\tN\tN\t\tN\t       n/a");
  // All twelve channels get a line in the table, but idle ones, with satellite number 0, are left
  // out of the list on screen.
  EXPECT_EQ(p.channels().Channel_List.items(), std::vector<std::string>{"5\tY\tN\tY\t\tY\t       n/a"});
  EXPECT_TRUE(allEmpty(left));
}

TEST_F(NmeaDecoderTest, ZchStatusDigitBits) {
  struct Case {
    const char* status;
    const char* flags;  // ChanFlag4, 3, 2, 1
  };
  // With two digits the last one decides: "0F" sets all four flags and "F0" none. A lower-case "f"
  // is not accepted as a digit and reads as no flags, like empty or other text.
  for (const Case& c : {Case{"1", "NNNY"}, Case{"2", "NNYN"}, Case{"4", "NYNN"}, Case{"8", "YNNN"},
                        Case{"F", "YYYY"}, Case{"0F", "YYYY"}, Case{"F0", "NNNN"}, Case{"f", "NNNN"},
                        Case{"", "NNNN"}, Case{"x", "NNNN"}}) {
    decode(zch({{"07", c.status}}));
    const std::string flags = p.tables.ChanFlag4[1] + p.tables.ChanFlag3[1] + p.tables.ChanFlag2[1] +
                              p.tables.ChanFlag1[1];
    EXPECT_EQ(flags, c.flags) << "'" << c.status << "'";
  }
}

TEST_F(NmeaDecoderTest, ZchTakesTheCNoOfTheMatchingSatellite) {
  decode(kGSV1);  // PRNs 1, 2, 12, 14 with C/No 46, 41, 39, 45
  // The match is on the number without leading zeros, so channel "02" finds satellite 2. Satellite
  // 9 is not in view and gets "n/a".
  decode(zch({{"12", "F"}, {"02", "F"}, {"09", "F"}}));
  EXPECT_EQ(p.tables.ChanText[1], "39");
  EXPECT_EQ(p.tables.ChanText[2], "41");
  EXPECT_EQ(p.tables.ChanText[3], "n/a");
}

// A GSA rewrites the PRN slots with the satellites used, in its own order;
// each channel still gets its own satellite's C/No.
TEST_F(NmeaDecoderTest, ZchAfterAGsaPairsEachChannelWithItsOwnSatellite) {
  decode(kGSV1);  // PRNs 1, 2, 12, 14 with C/No 46, 41, 39, 45
  decode("$GPGSA,A,3,02,12,,,,,,,,,,,2.5,1.3,2.1*00");
  ASSERT_EQ(p.tables.SatPRN[1], "2");
  ASSERT_EQ(p.tables.SatPRN[2], "12");
  // The GSA has put 12 into slot 2, where the GSV stored the 41 of satellite 2. Pairing through
  // that slot would give channel 12 the value 41 instead of its own 39. Satellite 14 is no longer
  // in the PRN slots at all and must still get its 45.
  decode(zch({{"12", "F"}, {"02", "F"}, {"014", "F"}}));
  EXPECT_EQ(p.tables.ChanText[1], "39");
  EXPECT_EQ(p.tables.ChanText[2], "41");
  EXPECT_EQ(p.tables.ChanText[3], "45");
}

// A channel whose satellite has left the satellites in view shows no C/No,
// not the one it showed for the satellite it tracked before.
TEST_F(NmeaDecoderTest, ZchChannelWithoutASatelliteInViewShowsNotAvailable) {
  decode(kGSV1);
  decode(zch({{"12", "F"}}));
  ASSERT_EQ(p.tables.ChanText[1], "39");
  decode(zch({{"17", "F"}}));
  EXPECT_EQ(p.tables.ChanText[1], "n/a");
  EXPECT_EQ(p.tables.ChanLine[1], "17\tY\tY\tY\t\tY\t       n/a");
}

TEST_F(NmeaDecoderTest, ZchMatchWithAnEmptyCNoShowsNotAvailable) {
  decode("$GPGSV,1,1,01,09,40,083,,,,,,,,,,,,,*00");
  // The planted value shows that a matched satellite without a C/No overwrites the channel's old
  // text, just as a missing satellite does.
  p.tables.ChanText[1] = "33";
  decode(zch({{"09", "F"}}));
  EXPECT_EQ(p.tables.ChanText[1], "n/a");
}

TEST_F(NmeaDecoderTest, ZchDropsTheLinesOfDepartedSatellitesInOnePass) {
  decode(zch({{"03", "F"}, {"07", "F"}, {"11", "F"}, {"15", "F"}, {"19", "F"}}));
  EXPECT_EQ(p.channels().Channel_List.listCount(), 5);
  // 7 and 11 (one after the other) leave; 15 changes its flags in place.
  decode(zch({{"03", "F"}, {"00", "0"}, {"00", "0"}, {"15", "1"}, {"19", "F"}}));
  EXPECT_EQ(p.channels().Channel_List.items(),
            (std::vector<std::string>{"3\tY\tY\tY\t\tY\t       n/a", "15\tN\tN\tN\t\tY\t       n/a",
                                      "19\tY\tY\tY\t\tY\t       n/a"}));
}

TEST_F(NmeaDecoderTest, ZchKeepsThreeDigitPrnsApartFromTwoDigitOnes) {
  decode("$GPGSV,1,1,02,120,40,083,46,12,17,308,41,,,,,,,,*00");
  // 12 is the beginning of 120, so comparing only the first characters, in the satellite lookup or
  // in the list, would mix up the two.
  decode(zch({{"120", "F"}, {"12", "1"}}));
  EXPECT_EQ(p.tables.ChanText[1], "46");
  EXPECT_EQ(p.tables.ChanText[2], "41");
  EXPECT_EQ(p.channels().Channel_List.items(),
            (std::vector<std::string>{"120\tY\tY\tY\t\tY\t       46", "12\tN\tN\tN\t\tY\t       41"}));
}

// ---- BIT and RID ----------------------------------------------------------------

std::string bit(const char* rom, const char* ram, const char* eep, const char* dpr, const char* dsp,
                const char* version) {
  return std::string("$PKZVBIT,") + rom + "," + ram + "," + eep + "," + dpr + "," + dsp + ",a,b,c,d,e," + version +
         "*00";
}

TEST_F(NmeaDecoderTest, BitThatPassesRecordsTheReportValues) {
  runTest(1);
  const NmeaFields left = decode(bit("0000", "0000", "0000", "0000", "0000", "02.30"));
  EXPECT_EQ(p.test.TestFailed, 0);
  EXPECT_EQ(p.test.TestGotBit, 1);
  EXPECT_EQ(test().TstFWrev.caption(), "02.30");
  EXPECT_TRUE(allEmpty(left));

  decode(bit("0001", "0002", "0003", "0004", "0005", "02.30"));
  const auto& r = p.test.TestReport;
  // The report order differs from the sentence order for the first two results: ROM comes first in
  // the sentence but is filed as value 3, RAM second and filed as value 2. Failing values are
  // recorded as well.
  EXPECT_EQ(r[2], "0002") << "value 2 is the RAM result";
  EXPECT_EQ(r[3], "0001") << "value 3 is the ROM result";
  EXPECT_EQ(r[4], "0003");
  EXPECT_EQ(r[5], "0004");
  EXPECT_EQ(r[6], "0005");
  EXPECT_EQ(r[7], "02.30");
}

TEST_F(NmeaDecoderTest, BitFailuresAppendInFieldOrder) {
  runTest(1);
  struct Case {
    std::string sentence;
    const char* failures;
  };
  // Results and version are compared as text and not as numbers: "0000" with a trailing blank
  // fails, and so does "2.30" although it equals 02.30 in value. Each failure adds a blank and its
  // name, in the order ROM, RAM, EEP, DPR, DSP, version.
  const Case cases[] = {
      {bit("0100", "0000", "0000", "0000", "0001", "02.30"), " ROM BIT DSP BIT"},
      {bit("0000", "FFFF", "0001", "0002", "0000", "02.30"), " RAM BIT EEP BIT DPR BIT"},
      {bit("0000 ", "0000", "0000", "0000", "0000", "02.30"), " ROM BIT"},
      {bit("", "0000", "0000", "0000", "0000", "02.30"), " ROM BIT"},
      {bit("0000", "0000", "0000", "0000", "0000", "2.30"), " FW-VER"},
      {bit("0000", "0000", "0000", "0000", "0000", ""), " FW-VER"},
  };
  for (const Case& c : cases) {
    p.test.TestFailList = "X";
    p.test.TestFailed = 0;
    p.test.TestGotBit = 0;
    // The state is put back by hand for each case. Otherwise the red left by the first wrong
    // version could stand in for the second one's.
    test().TstFWrev.setBackColor(forms::color::kWhite);
    decode(c.sentence);
    EXPECT_EQ(p.test.TestFailList, std::string("X") + c.failures) << c.sentence;
    EXPECT_EQ(p.test.TestFailed, 1) << c.sentence;
    EXPECT_EQ(p.test.TestGotBit, 1) << c.sentence;
    const bool versionFailed = std::string(c.failures) == " FW-VER";
    EXPECT_EQ(test().TstFWrev.backColor() == forms::color::kRed, versionFailed) << c.sentence;
  }
  // The last case sent an empty version. It is displayed as received, even though it fails.
  EXPECT_EQ(test().TstFWrev.caption(), "");
}

TEST_F(NmeaDecoderTest, RidAtStepTwoChecksDateAndVersion) {
  runTest(2);
  NmeaFields left = decode("$PKZVRID,x,02.30,06/19/00,y,*00");
  EXPECT_EQ(test().TstFWdate.caption(), "06/19/00");
  EXPECT_EQ(test().TstFWrev.caption(), "02.30");
  // The sentence has the version before the date, but the report files the date as 9 and the
  // version as 10, and the failure texts below follow that order too.
  EXPECT_EQ(p.test.TestReport[9], "06/19/00");
  EXPECT_EQ(p.test.TestReport[10], "02.30");
  EXPECT_EQ(p.test.TestFailed, 0);
  EXPECT_EQ(p.test.TestGotRid, 1);
  EXPECT_TRUE(allEmpty(left));

  // Both values are near misses: the date differs only in its separators and the version lacks its
  // last zero. Both are compared as exact text, so both fail.
  decode("$PKZVRID,x,02.3,06-19-00,y,*00");
  EXPECT_EQ(p.test.TestFailList, " FW-DATE FW-VER");
  EXPECT_EQ(test().TstFWdate.backColor(), forms::color::kRed);
  EXPECT_EQ(test().TstFWrev.backColor(), forms::color::kRed);
  EXPECT_EQ(test().TstFWdate.caption(), "06-19-00");
}

TEST_F(NmeaDecoderTest, RidOutsideStepTwoOrAfterTheTestIsIgnored) {
  // Both values are wrong, so a RID that was checked by mistake would leave failures, report
  // entries and a changed caption behind.
  const std::string rid = "$PKZVRID,x,01.00,01/01/99,y,*00";
  const std::string idle = test().TstFWrev.caption();
  runTest(3);
  NmeaFields left = decode(rid);
  EXPECT_EQ(left, SplitNmea(rid, 6)) << "an ignored sentence keeps its fields";
  // A test that ended at step 2.
  p.test.TestRunning = 0;
  p.test.TestStep = 2;
  decode(rid);
  EXPECT_EQ(p.test.TestGotRid, 0);
  EXPECT_EQ(p.test.TestFailed, 0);
  EXPECT_TRUE(p.test.TestReport[9].empty());
  EXPECT_EQ(test().TstFWrev.caption(), idle);
}

TEST_F(NmeaDecoderTest, WrongVersionInBothBitAndRidIsReportedTwice) {
  runTest(2);
  // BIT is checked at step 2 as well, so the same wrong version is caught once here and once by
  // the RID. Appending does not look for a text that is already in the list.
  decode(bit("0000", "0000", "0000", "0000", "0000", "02.31"));
  decode("$PKZVRID,x,02.31,06/19/00,y,*00");
  EXPECT_EQ(p.test.TestFailList, " FW-VER FW-VER");
}

}  // namespace
}  // namespace skytally::decode
