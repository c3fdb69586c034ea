/*
 * Checks how typed angles are read and written as NMEA fields, then the commands that send the
 * binary switch, the initial time and the initial position. The command tests first call
 * useRs232() or useUsb(), which load the main window, start the program running and clear what was
 * sent. They then fill options, labels or entries, call the command and compare the exact text
 * sent. Values kept for later are checked in the settings file, as raw text where order or blanks
 * matter and through ReadIniValue otherwise. The position tests share a SetUp and an entry helper,
 * and their tables vary one aspect at a time.
 */
#include "commands/nmea_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "commands/settings_ini.h"
#include "tests/commands/command_fixture.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/views.h"

namespace {

using namespace skytally::commands;
using testsupport::CommandTest;

// Opened in binary so that the "\r\n" line ends reach the comparisons unchanged on any platform. A
// file that can't be opened gives an empty string.
std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---------------------------------------------------------------------------
// Reading an entered angle and writing it as an NMEA field.

struct AngleCase {
  // Becomes the end of the test's name, so it has to be unique in its table and hold only letters,
  // digits and underscores.
  const char* name;
  const char* text;
  // Degrees plus minutes / 60 plus seconds / 3600: 33d45m30s is 33 + 0.75 + 0.008333 = 33.758333.
  double degrees;
};

// The table's tests run as suite "Texts/EntryAngle", so the plain TESTs named EntryAngle below
// don't clash with this fixture.
class EntryAngle : public ::testing::TestWithParam<AngleCase> {};

// Every piece typed is read, whatever format positions are shown in.
TEST_P(EntryAngle, ReadsDegreesMinutesAndSeconds) {
  const auto angle = ReadEntryAngle(GetParam().text);
  // Stops the test here when nothing was read, because the next line dereferences the optional.
  ASSERT_TRUE(angle) << GetParam().text;
  // The expected values are written to twelve decimals, so an exact comparison would fail. 1e-9
  // degrees is far finer than the thousandth of a minute that is sent.
  EXPECT_NEAR(*angle, GetParam().degrees, 1e-9) << GetParam().text;
}

// Decimals may stand in any part and the parts still add up: 45d 30.5m 59s is 45 + 0.508333 +
// 0.016389 = 45.524722, and 33.5d 10m 0s is 33.666667. Blanks and tabs may stand around the
// numbers and their letters.
INSTANTIATE_TEST_SUITE_P(
    Texts, EntryAngle,
    ::testing::Values(AngleCase{"DegreesMinutesSeconds", "33d45m30s", 33.758333333333},  //
                      AngleCase{"NegativeDegreesMinutesSeconds", "-33d45m30s", -33.758333333333},
                      AngleCase{"PlusSign", "+33d45m30s", 33.758333333333},
                      AngleCase{"WithBlanks", "10d 20m 30s", 10.341666666667},
                      AngleCase{"BlanksEverywhereBetween", " 10 d\t20 m 30 s ", 10.341666666667},
                      AngleCase{"WholeMinutes", "33d 45m 0s", 33.75},
                      // The sign of the first character also turns the minutes.
                      AngleCase{"MinusZeroDegrees", "-0d 30m 0s", -0.5},
                      // Blanks in front: the sign is still the first character's.
                      AngleCase{"BlankBeforeTheSign", " -10d 30m 0s", -10.5},
                      AngleCase{"BlanksBeforeMinusZero", "  -0d 30m 0s", -0.5},
                      AngleCase{"DecimalMinutes", "45d 30.5m 0s", 45.508333333333},
                      AngleCase{"DecimalMinutesAndSeconds", "45d 30.5m 59s", 45.524722222222},
                      AngleCase{"DecimalDegrees", "33.5d 0m 0s", 33.5},  //
                      AngleCase{"DecimalDegreesAndMinutes", "33.5d 10m 0s", 33.666666666667},
                      AngleCase{"JustBelowSixty", "0d 59m 59.5s", 0.999861111111}),
    [](const auto& info) { return std::string(info.param.name); });

// -0.0 equals 0.0 in a comparison, so only signbit can tell that the minus was kept.
TEST(EntryAngle, MinusZeroKeepsItsSign) {
  const auto angle = ReadEntryAngle("-0d 0m 0s");
  ASSERT_TRUE(angle);
  EXPECT_TRUE(std::signbit(*angle));
}

// Anything but the whole form is no angle: nothing is read from its start.
TEST(EntryAngle, RefusesEveryOtherText) {
  // The texts cover minutes and seconds of 60 or more, signs on parts other than the degrees,
  // doubled or detached signs, capital unit letters, an exponent, missing parts or letters, and
  // text left over at either end. A blank inside a number ("3 3d") also refuses it.
  for (const char* text :
       {"abcd efm ghs", "N33d 45m 0s", "33d 45m 0s S", "33xd 45m 30s", "33d 4xm 0s", "W117d 45m 30s", "33d 75m 0s",
        "33d 45m 60s", "33d -5m 0s", "33d +5m 0s", "33d 5m -0s", "--33d 0m 0s", "- 33d 0m 0s", "33D45M30S",
        "+N/-S 90 degrees", "", "   ", "33d 30m", "33 30m 0s", "d m s", "33d m 0s", "1e1d 0m 0s", "33d 45m 0s 0s",
        "3 3d 0m 0s", "33d 45m 0s;"}) {
    // The quotes make the empty and the all-blank text visible in a failure message.
    EXPECT_EQ(ReadEntryAngle(text), std::nullopt) << '"' << text << '"';
  }
}

struct FieldCase {
  const char* name;
  double degrees;
  // Width of the whole degrees: 2 for a latitude, 3 for a longitude. The minutes take two more
  // digits before the point in both.
  int digits;
  const char* field;
};

class AngleField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(AngleField, ZeroPaddedDegreesAndMinutesWithThreeDecimals) {
  EXPECT_EQ(NmeaAngleField(GetParam().degrees, GetParam().digits), GetParam().field);
}

// The fraction of a degree times 60 gives the minutes: 0.758333 * 60 = 45.5, hence "3345.500". For
// 10.99999999 the minutes are 59.9999994, which round to 60.000; the field must then read 11
// degrees and 00.000, never "1060.000".
INSTANTIATE_TEST_SUITE_P(
    Fields, AngleField,
    ::testing::Values(FieldCase{"Latitude", 33.758333333333, 2, "3345.500"},
                      FieldCase{"OneDigitMinutes", 33 + 5.5 / 60, 2, "3305.500"},   // 33°5'30"
                      FieldCase{"NegativeLatitude", -33.758333333333, 2, "3345.500"},  // the sign goes in the hemisphere
                      FieldCase{"Longitude", 117.758333333333, 3, "11745.500"}, FieldCase{"SmallLongitude", 5.0, 3, "00500.000"},
                      FieldCase{"Zero", 0.0, 2, "0000.000"}, FieldCase{"Pole", 90.0, 2, "9000.000"},
                      // Rounding to a thousandth of a minute carries into the degrees.
                      FieldCase{"RoundingCarriesIntoDegrees", 10.99999999, 2, "1100.000"}, FieldCase{"RoundingUpTo180", 179.9999999, 3, "18000.000"}),
    [](const auto& info) { return std::string(info.param.name); });

// 100 needs three digits where two are allowed, and infinity and NaN have no digits to write. The
// result is then empty instead of a field of the wrong width.
TEST(AngleField, RefusesDegreesThatDoNotFitTheField) {
  EXPECT_EQ(NmeaAngleField(100.0, 2), std::nullopt);
  EXPECT_EQ(NmeaAngleField(INFINITY, 3), std::nullopt);
  EXPECT_EQ(NmeaAngleField(NAN, 3), std::nullopt);
}

// ---------------------------------------------------------------------------
// The switch to the binary protocol.

// The standard build: binary data is read as native messages (the Keldor
// build reads "@@" until the receiver is switched, tested with the entries).
class BinaryMode : public CommandTest {
 protected:
  BinaryMode() : CommandTest(skytally::Config{.keldorOption = false}) {}
};

TEST_F(BinaryMode, Rs232WritesTheSentenceOneCharacterPerWriteAndSwitchesTheProgram) {
  useRs232();
  // The NMEA choices are set and the later controls disabled first, so that the checks after the
  // call can only pass if the command changed them.
  p.options().GPSDataType[0].setValue(true);
  p.nav().MnuSetRcvr[0].setChecked(true);
  p.nav().MnuWindowType[2].setEnabled(false);
  p.satellites().SatMaskAngEntry.setEnabled(false);
  p.satellites().SatMaskAngSet.setEnabled(false);
  // Taken after the set-up, so that only time passing within the command counts.
  const auto start = loop().elapsed();

  SetBinaryMode(p);

  // The two digits after "*" are the XOR of the characters between "$" and "*", in hex; for this
  // sentence that is 34.
  EXPECT_EQ(port().writtenText(), "$PKZVIPRO,0,RBIN*34\r\n");
  // 19 characters up to the checksum plus CR and LF make 21 writes of one byte.
  EXPECT_EQ(port().outputs().size(), 21u);
  for (const auto& write : port().outputs()) EXPECT_EQ(write.size(), 1u);
  EXPECT_TRUE(usb().outputData().empty());
  // A lower bound only: the command lets at least 1000 pass on the loop's clock before it returns.
  EXPECT_GE(loop().elapsed() - start, 1000u);
  EXPECT_TRUE(p.options().GPSDataType[1].value());
  EXPECT_TRUE(p.nav().MnuSetRcvr[1].checked());
  EXPECT_FALSE(p.nav().MnuSetRcvr[0].checked());
  EXPECT_TRUE(p.nav().MnuWindowType[2].enabled());
  EXPECT_TRUE(p.satellites().SatMaskAngEntry.enabled());
  EXPECT_TRUE(p.satellites().SatMaskAngSet.enabled());
  // The choice is saved as well as shown.
  EXPECT_EQ(ReadIniValue(p, ini::DataType), "BINARY");
}

// The control gets the sentence in one assignment, unlike the serial port. Comparing the whole
// journal also fixes the order: the sentence goes out before DataType changes. useUsb() cleared
// the journal, so its own port opening does not appear.
TEST_F(BinaryMode, UsbAssignsTheWholeSentenceThenTheDataType) {
  useUsb();
  p.options().GPSDataType[0].setValue(true);
  SetBinaryMode(p);
  const std::vector<std::string> expected{"OutputData=$PKZVIPRO,0,RBIN*34\r\n", "DataType=BINARY"};
  EXPECT_EQ(usb().journal(), expected);
  EXPECT_TRUE(port().outputs().empty());
  EXPECT_TRUE(p.options().GPSDataType[1].value());
  EXPECT_TRUE(p.nav().MnuSetRcvr[1].checked());
  EXPECT_EQ(ReadIniValue(p, ini::DataType), "BINARY");
}

TEST_F(BinaryMode, GoesOutWhileStoppedForTheProductionTest) {
  useRs232();
  // useRs232() leaves the program running, so the flag is cleared after it. The sentence must
  // still go out, without a box.
  p.gps().RunFlag.setChecked(false);
  SetBinaryMode(p);
  EXPECT_EQ(port().writtenText(), "$PKZVIPRO,0,RBIN*34\r\n");
  EXPECT_TRUE(prompts().log().empty());
}

// ---------------------------------------------------------------------------
// The initial time sentence.

class InitTime : public CommandTest {
 protected:
  // The arguments stand in the order in which the command saves them: offset, year, month, day,
  // hour, minute. Call it after the set-up, which loads the main window.
  void setLabels(const char* offset, const char* year, const char* month, const char* day, const char* hour,
                 const char* minute) {
    auto& nav = p.nav();
    nav.NavUTCOffset.setCaption(offset);
    nav.NavUTCYear.setCaption(year);
    nav.NavUTCMonth.setCaption(month);
    nav.NavUTCDay.setCaption(day);
    nav.NavUTCHr.setCaption(hour);
    nav.NavUTCMin.setCaption(minute);
  }
};

// Hour 9 and minute 5 are padded to 09 and 05 with seconds 00, and the date is day, month and
// two-digit year: 7, 3, 2004 gives 070304. The offset of -5 is saved but does not shift the time
// sent.
TEST_F(InitTime, SendsTimeAndDateFieldsAndSavesTheLabelsInOrder) {
  useRs232();
  setLabels("-5", "2004", "3", "7", "9", "5");
  SendInitTime(p);
  EXPECT_EQ(port().writtenText(), "$PKZVINIT,A,,,,,,,,,,,,090500,070304,*6C\r\n");
  EXPECT_EQ(port().outputs().size(), port().written().size());  // one character per write
  // New keys go to the end of their section, so the file shows the order.
  EXPECT_EQ(fileText(p.paths.settingsIni()),
            "[GPS]\r\nINIT_UTC_OF=-5\r\nINIT_UTC_YR=2004\r\nINIT_UTC_MO=3\r\nINIT_UTC_DY=7\r\n"
            "INIT_UTC_HR=9\r\nINIT_UTC_MI=5\r\n");
}

// The blank is dropped from the sentence but kept in the file. The hour is sent as shown, so 24
// gives 240000 and is not wrapped to 00. ReadIniValue would hide the saved blank, which is why the
// raw file is searched too.
TEST_F(InitTime, UpDownCaptionsWithTheirLeadingBlankAreTrimmedAndSavedAsShown) {
  useRs232();
  setLabels(" 7", " 2001", " 12", " 31", " 24", " 0");
  SendInitTime(p);
  EXPECT_EQ(port().writtenText(), "$PKZVINIT,A,,,,,,,,,,,,240000,311201,*66\r\n");
  EXPECT_EQ(ReadIniValue(p, ini::InitUtcYear), "2001");  // the profile read trims
  EXPECT_NE(fileText(p.paths.settingsIni()).find("INIT_UTC_YR= 2001\r\n"), std::string::npos);
}

TEST_F(InitTime, EmptyLabelsKeepTheFieldsTwoDigitsWide) {
  useRs232();
  setLabels("", "", "", "", "", "");
  SendInitTime(p);
  // The 38 characters end with the "*", so the checksum is left out of this comparison.
  EXPECT_EQ(port().writtenText().substr(0, 38), "$PKZVINIT,A,,,,,,,,,,,,000000,000000,*");
}

// useUsb() opens only the USB control, so the test opens the serial port itself. The sentence
// equals the one sent with offset -5, checksum included, which shows again that the offset is not
// part of it.
TEST_F(InitTime, GoesToTheSerialPortOnUsbToo) {
  useUsb();
  (void)p.gps().Comm1.setPortOpen(true);
  setLabels("0", "2004", "3", "7", "9", "5");
  SendInitTime(p);
  EXPECT_EQ(port().writtenText(), "$PKZVINIT,A,,,,,,,,,,,,090500,070304,*6C\r\n");
  EXPECT_TRUE(usb().outputData().empty());
}

// ---------------------------------------------------------------------------
// The initial position and velocity sentence.

class InitPosition : public CommandTest {
 protected:
  // Runs before each position test. The serial port comes first because useRs232() loads the main
  // window and with it the settings; the format is set after that.
  void SetUp() override {
    useRs232();
    p.ui.LatLonFormat = 3;
  }
  // Fills all five entries, so nothing is left over from an earlier call in the same test.
  void enter(const char* lat, const char* lon, const char* alt, const char* spd, const char* dir) {
    auto& nav = p.nav();
    nav.NavInitPosLAT.setText(lat);
    nav.NavInitPosLON.setText(lon);
    nav.NavInitPosALT.setText(alt);
    nav.NavInitVelSpd.setText(spd);
    nav.NavInitVelDir.setText(dir);
  }
  // The sentence between "$" and "*".
  std::string body() {
    // Takes the text up to the first "*", so with several sentences sent it returns the first;
    // clear the outputs between sends. Gives an empty string when nothing was sent or no "*" is
    // found.
    const std::string text = port().writtenText();
    const auto star = text.find('*');
    if (text.empty() || star == std::string::npos) return {};
    return text.substr(1, star - 1);
  }
};

// The sign of the longitude becomes the hemisphere: -117d45m30s is sent as 11745.500,W. The time
// and date fields stay empty. The file keeps the five texts as entered, in the order of the
// entries.
TEST_F(InitPosition, SendsTheWholeSentenceAndSavesTheEntriesAsTyped) {
  enter("33d45m30s", "-117d45m30s", "150.25", "12.5", "90");
  SendInitPosition(p);
  EXPECT_EQ(port().writtenText(), "$PKZVINIT,A,,,3345.500,N,11745.500,W,150.25,12.5,K,90,T,,,*5D\r\n");
  EXPECT_EQ(port().outputs().size(), port().written().size());
  EXPECT_EQ(fileText(p.paths.settingsIni()),
            "[GPS]\r\nINIT_LAT=33d45m30s\r\nINIT_LON=-117d45m30s\r\nINIT_ALT=150.25\r\nINIT_SPD=12.5\r\n"
            "INIT_DIR=90\r\n");
}

struct PositionCase {
  const char* name;
  // Goes into LatLonFormat. Rows in different formats give the same fields for the same position,
  // since the entry is read alike in each.
  int format;
  const char* lat;
  const char* lon;
  const char* fields;  // items 4 to 7
};

// GoogleTest finds this overload through the argument's type and prints the name; otherwise it
// would dump the bytes of the struct, pointers included.
void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.name; }

class PositionFields : public InitPosition, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(PositionFields, LatitudeAndLongitudeInNmeaForm) {
  // Replaces the 3 that SetUp put there.
  p.ui.LatLonFormat = static_cast<std::int16_t>(GetParam().format);
  enter(GetParam().lat, GetParam().lon, "0", "0", "0");
  SendInitPosition(p);
  // Altitude, speed and direction are entered as 0, so the end of the sentence is the same in each
  // row and only the position fields vary.
  EXPECT_EQ(body(), std::string("PKZVINIT,A,,,") + GetParam().fields + "0,0,K,0,T,,,");
}

// In DmsInDecimalMinutes the 30 seconds add half a minute to 45.5, giving 11746.000. In
// DecimalDegrees 0.758333 * 60 is 45.49998, which rounds to 45.500. Zero counts as N or E, while
// -0d30m0s is S although its degrees are zero.
INSTANTIATE_TEST_SUITE_P(
    InitPosition, PositionFields,
    ::testing::Values(PositionCase{"Dms", 3, "33d45m30s", "117d45m30s", "3345.500,N,11745.500,E,"},
                      PositionCase{"DmsSouth", 3, "-33d45m30s", "117d45m30s", "3345.500,S,11745.500,E,"},
                      PositionCase{"MinutesZeroPadded", 3, "33d5m30s", "5d0m0s", "3305.500,N,00500.000,E,"},
                      PositionCase{"DecimalMinutes", 2, "33d45.5m0s", "-117d45.5m0s", "3345.500,N,11745.500,W,"},
                      PositionCase{"DecimalDegrees", 1, "33.758333d0m0s", "-0.5d0m0s", "3345.500,N,00030.000,W,"},
                      // Minutes and seconds count in every format.
                      PositionCase{"DmsInDecimalDegrees", 1, "33d45m30s", "-117d45m0s", "3345.500,N,11745.000,W,"},
                      PositionCase{"DmsInDecimalMinutes", 2, "33d45m30s", "117d45.5m30s", "3345.500,N,11746.000,E,"},
                      PositionCase{"SouthOfTheEquatorByMinutes", 3, "-0d30m0s", "0d0m0s", "0030.000,S,00000.000,E,"},
                      PositionCase{"LeadingBlank", 3, " -10d30m0s", "10d0m0s", "1030.000,S,01000.000,E,"},
                      PositionCase{"Poles", 3, "-90d0m0s", "180d0m0s", "9000.000,S,18000.000,E,"}),
    [](const auto& info) { return std::string(info.param.name); });

// The numbers are written afresh: " +150.250 " is sent as 150.25 and "+12.50" as 12.5, without
// plus sign, blanks or closing zeros.
TEST_F(InitPosition, SendsTheNumbersReadNotTheRawText) {
  enter("33d45m30s", "117d45m30s", " +150.250 ", "+12.50", "\t90 ");
  SendInitPosition(p);
  EXPECT_EQ(body(), "PKZVINIT,A,,,3345.500,N,11745.500,E,150.25,12.5,K,90,T,,,");
  // The raw texts are still what is saved.
  EXPECT_EQ(fileText(p.paths.settingsIni()),
            "[GPS]\r\nINIT_LAT=33d45m30s\r\nINIT_LON=117d45m30s\r\nINIT_ALT= +150.250 \r\nINIT_SPD=+12.50\r\n"
            "INIT_DIR=\t90 \r\n");
}

// The unit field names the unit typed after the number, "K" without one.
TEST_F(InitPosition, TheSpeedUnitIsTheOneTypedAfterTheNumber) {
  // The number is sent as typed and not converted: 5 knots goes out as 5 with unit N, 5 m/sec as 5
  // with unit M. The blank before the unit may be missing.
  const std::pair<const char*, const char*> cases[] = {
      {"5", ",5,K,0,T,,,"}, {"0.25", ",0.25,K,0,T,,,"}, {"+5", ",5,K,0,T,,,"}, {"1000", ",1000,K,0,T,,,"},
      {"5 m/sec", ",5,M,0,T,,,"}, {"5knots", ",5,N,0,T,,,"}, {" 5 knots ", ",5,N,0,T,,,"}};
  for (const auto& [speed, tail] : cases) {
    // Without this, body() would keep returning the sentence of the first case.
    port().clearOutputs();
    enter("0d0m0s", "0d0m0s", "0", speed, "0");
    SendInitPosition(p);
    EXPECT_TRUE(body().ends_with(tail)) << speed << ": " << body();
  }
}

struct RangeCase {
  const char* name;
  const char* lat;
  const char* lon;
  const char* alt;
  const char* spd;
  const char* dir;
  // The text of the one box expected; it also selects the box title in the test below.
  const char* box;  // nullptr: accepted
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class PositionRange : public InitPosition, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(PositionRange, OutOfRangeRefusesWithABoxSendsAndSavesNothing) {
  const auto& c = GetParam();
  enter(c.lat, c.lon, c.alt, c.spd, c.dir);
  // Announced before the send, because the box comes up while the command runs. An angle that
  // can't be read has a different title from a value out of range.
  if (c.box != nullptr) {
    prompts().expect(c.box, c.box == kAngleFormRequired ? "Skytally - Error" : "Data Entry Error");
  }
  SendInitPosition(p);
  if (c.box != nullptr) {
    EXPECT_TRUE(port().outputs().empty());
    // No test step before the send saves anything, so a missing file proves that the refused
    // entries were not stored.
    EXPECT_FALSE(std::filesystem::exists(p.paths.settingsIni()));
    // Must hold before log()[0] is read, and shows that one faulty entry brings up a single box.
    ASSERT_EQ(prompts().log().size(), 1u);
    EXPECT_EQ(prompts().log()[0].buttons, platform::MsgButtons::Ok);
  } else {
    EXPECT_FALSE(port().outputs().empty());
    EXPECT_TRUE(prompts().log().empty());
  }
}

// These have to match the program's box texts character for character. The limits named in them
// are themselves accepted, as the two Bounds rows show.
constexpr const char* kLatBox = "Latitude must be between +/- 90 Degrees!";
constexpr const char* kLonBox = "Longitude must be between +/- 180 Degrees!";
constexpr const char* kAltBox = "Altitude must be between +/- 40,000 Meters!";
constexpr const char* kSpdBox = "Speed must be between 0 - 1,000 m/sec!";
constexpr const char* kDirBox = "Direction must be between 0 & 360 degrees! (CW from North)";
// 400 nines exceed the largest double, about 1.8e308. The string lives at namespace scope because
// its table row keeps only the c_str() pointer, which must stay valid until the test runs.
const std::string kHugeLat = std::string(400, '9') + "d0m0s";

// Rows just past a limit pin it closely: -90d0m30s is only 0.0083 degrees too far, and 1000.5 only
// half a unit. Except for LatBeforeSpeed, a refused row has one faulty entry, so the box can be
// traced to it.
INSTANTIATE_TEST_SUITE_P(
    InitPosition, PositionRange,
    ::testing::Values(RangeCase{"Lat91", "91d0m0s", "0d0m0s", "0", "0", "0", kLatBox},
                      RangeCase{"LatMinus90d0m30s", "-90d0m30s", "0d0m0s", "0", "0", "0", kLatBox},
                      RangeCase{"Lon181", "0d0m0s", "181d0m0s", "0", "0", "0", kLonBox},
                      RangeCase{"LonMinus180d1m", "0d0m0s", "-180d1m0s", "0", "0", "0", kLonBox},
                      RangeCase{"Alt40001", "0d0m0s", "0d0m0s", "40001", "0", "0", kAltBox},
                      RangeCase{"AltMinus40001", "0d0m0s", "0d0m0s", "-40001", "0", "0", kAltBox},
                      RangeCase{"SpeedMinus1", "0d0m0s", "0d0m0s", "0", "-1", "0", kSpdBox},
                      RangeCase{"Speed1000point5", "0d0m0s", "0d0m0s", "0", "1000.5", "0", kSpdBox},
                      RangeCase{"DirMinus1", "0d0m0s", "0d0m0s", "0", "0", "-1", kDirBox},
                      RangeCase{"Dir361", "0d0m0s", "0d0m0s", "0", "0", "361", kDirBox},
                      // Only the first faulty field is reported.
                      RangeCase{"LatBeforeSpeed", "95d0m0s", "0d0m0s", "0", "-1", "0", kLatBox},
                      // A digit string too long for a number is out of range, not zero.
                      RangeCase{"HugeLat", kHugeLat.c_str(), "0d0m0s", "0", "0", "0", kLatBox},
                      // What does not read whole is refused, never sent as the number it starts with.
                      RangeCase{"LatWithHemisphere", "N33d45m0s", "0d0m0s", "0", "0", "0", kAngleFormRequired.data()},
                      RangeCase{"LonSeventyFiveMinutes", "0d0m0s", "0d75m0s", "0", "0", "0",
                                kAngleFormRequired.data()},
                      RangeCase{"AltLetters", "0d0m0s", "0d0m0s", "abc", "0", "0", kAltBox},
                      RangeCase{"AltEmpty", "0d0m0s", "0d0m0s", "", "0", "0", kAltBox},
                      RangeCase{"AltWithSentenceCharacters", "0d0m0s", "0d0m0s", "150.25,*$x", "0", "0", kAltBox},
                      RangeCase{"SpeedNumberThenLetters", "0d0m0s", "0d0m0s", "0", "12abc", "0", kSpdBox},
                      RangeCase{"SpeedUnitWithoutNumber", "0d0m0s", "0d0m0s", "0", "m/sec", "0", kSpdBox},
                      RangeCase{"SpeedInKnotsOutOfRange", "0d0m0s", "0d0m0s", "0", "1001 knots", "0", kSpdBox},
                      RangeCase{"DirSignAlone", "0d0m0s", "0d0m0s", "0", "0", "-", kDirBox},
                      RangeCase{"Bounds", "90d0m0s", "-180d0m0s", "-40000", "1000", "360", nullptr},
                      RangeCase{"LowBounds", "-90d0m0s", "180d0m0s", "40000", "0", "0", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// 50000 is past the 40000 limit and the other entries are valid, so the altitude is the field
// refused. The focus is compared by address, so it has to be that very control.
TEST_F(InitPosition, ARefusedFieldTakesTheFocus) {
  enter("0d0m0s", "0d0m0s", "50000", "0", "0");
  prompts().expect(kAltBox, "Data Entry Error");
  SendInitPosition(p);
  EXPECT_EQ(p.nav().focused(), &p.nav().NavInitPosALT);
}

}  // namespace
