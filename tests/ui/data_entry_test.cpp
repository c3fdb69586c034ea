// The main window's data entry: "Set Pos+Vel" and "Set UTC" (message 1200 in
// binary mode, the $PKZVINIT sentence in NMEA mode) and the UTC up-downs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/ui/live_fixture.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"

namespace {

using livetest::LiveTest;
using skytally::ui::NavigationFm;
using Bytes = std::vector<std::uint8_t>;
using Words = std::vector<std::uint16_t>;

// Shown by both Set buttons when no run is active. Its title is "Skytally - Error", unlike that of
// the range boxes.
constexpr const char* kFileRun = "You Must Select 'File-Run' from the Menu Bar First!";
// The title of the range boxes, for positions and dates alike.
constexpr const char* kEntryError = "Data Entry Error";

// The settings file is read raw, in binary mode, so that line ends and leading blanks stay as
// written. Tests that look for "\r\n" or for a blank after the equals sign depend on this.
class DataEntry : public LiveTest {
 protected:
  std::string iniText() {
    std::ifstream f(p.paths.settingsIni(), std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
};

// --- Set Pos+Vel ---

class SetPosVel : public DataEntry {
 protected:
  // Fills the boxes in the order latitude, longitude, altitude, speed, direction, without pressing
  // Set. The table rows pass their texts in the same order.
  void enter(std::string lat, std::string lon, std::string alt, std::string spd, std::string dir) {
    NavigationFm& nav = p.nav();
    nav.NavInitPosLAT.setText(std::move(lat));
    nav.NavInitPosLON.setText(std::move(lon));
    nav.NavInitPosALT.setText(std::move(alt));
    nav.NavInitVelSpd.setText(std::move(spd));
    nav.NavInitVelDir.setText(std::move(dir));
  }
  void set() { p.nav().NavInitPosCmd.click(); }
  // Data words 12 to 20 of the message sent (message words 17 to 25).
  Words positionWords() {
    // A message 1200 is 27 words: 5 of header, 21 of data and a checksum. Any other length gives
    // an empty list, so a missing or wrong message fails the comparison instead of reading past
    // the end.
    const Words w = wordsSent();
    return w.size() == 27 ? Words(w.begin() + 16, w.begin() + 25) : Words{};
  }
};

// Words go out low byte first: 0xB0, 0x04 is 0x04B0, or 1200. Angles are in units of 1e-8 radian,
// so 33.5 degrees, 0.58468530 radian, becomes 58468530 or 0x037C28B2, sent with its low word
// first. Altitude and speed are in hundredths: 150.25 gives 15025 (0x3AB1) and 12.5 gives 1250
// (0x04E2). The direction is in thousandths of a radian: 90 degrees gives 1571 (0x0623).
TEST_F(SetPosVel, TheWorkedExampleGoesOutByteForByteAndTheTextsAreKept) {
  startRunning();
  p.ui.LatLonFormat = 3;
  enter("33d 30m 0s", "-117d 45m 30s", "150.25", "12.5", "90");
  set();
  Bytes expected{0xFF, 0x81, 0xB0, 0x04, 0x15, 0x00, 0x00, 0x07, 0x3C, 0x72, 0x00, 0x00, 0xF8, 0x00};
  // Nine zero words fill the message between its second data word and the latitude.
  expected.insert(expected.end(), 18, 0x00);
  for (std::uint8_t b : {0xB2, 0x28, 0x7C, 0x03, 0xE8, 0xE7, 0xBF, 0xF3, 0xB1, 0x3A, 0x00, 0x00,
                         0xE2, 0x04, 0x00, 0x00, 0x23, 0x06, 0x00, 0x00, 0x7D, 0xB1}) {
    expected.push_back(b);
  }
  EXPECT_EQ(port().written(), expected);
  EXPECT_EQ(ini("GPS", "INIT_LAT"), "33d 30m 0s");
  EXPECT_EQ(ini("GPS", "INIT_LON"), "-117d 45m 30s");
  EXPECT_EQ(ini("GPS", "INIT_ALT"), "150.25");
  EXPECT_EQ(ini("GPS", "INIT_SPD"), "12.5");
  EXPECT_EQ(ini("GPS", "INIT_DIR"), "90");
  const std::string text = iniText();
  // The keys are written in the order of the entry boxes, so the latitude stands before the
  // direction.
  EXPECT_LT(text.find("INIT_LAT"), text.find("INIT_DIR"));
  EXPECT_TRUE(prompts().log().empty());
  EXPECT_EQ(p.nav().mousePointer(), forms::MousePointer::Default);
}

// One entry with its display format and the nine words it should become. Each two-word value has
// its low word first.
struct PositionCase {
  const char* name;
  int format;
  const char* lat;
  const char* lon;
  const char* alt;
  const char* spd;
  const char* dir;
  Words words;  // latitude, longitude, altitude, speed (two words each), direction
};

class SetPosVelValues : public SetPosVel, public ::testing::WithParamInterface<PositionCase> {};

// Each row must also pass without a box, so the bounds are tested as accepted values and not
// merely as values that convert.
TEST_P(SetPosVelValues, BecomeTheMessageWords) {
  const PositionCase& c = GetParam();
  startRunning();
  p.ui.LatLonFormat = static_cast<std::int16_t>(c.format);
  enter(c.lat, c.lon, c.alt, c.spd, c.dir);
  set();
  EXPECT_EQ(positionWords(), c.words);
  EXPECT_TRUE(prompts().log().empty());
}

// Worked values: 40000 m is 4000000 cm, or 0x003D0900, and 360 degrees is 6283 thousandths of a
// radian, or 0x188B. "-0d 30m 0s" must take its sign from the text, because the number -0 read as
// an integer would lose it; half a degree is 872665 units and the result 0xFFF2AF27. A millionth
// of a degree is 1.745 units and becomes 2, so values are rounded to the nearest unit, not cut
// off. Negative values fill the high word with ones.
INSTANTIATE_TEST_SUITE_P(
    Entries, SetPosVelValues,
    ::testing::Values(
        // The bounds are accepted.
        PositionCase{"UpperBounds", 3, "90d 0m 0s", "180d 0m 0s", "40000", "1000", "360",
                     {0xD851, 0x095C, 0xB0A1, 0x12B9, 0x0900, 0x003D, 0x86A0, 0x0001, 0x188B}},
        PositionCase{"LowerBounds", 3, "-90d 0m 0s", "-180d 0m 0s", "-40000", "0", "0",
                     {0x27AF, 0xF6A3, 0x4F5F, 0xED46, 0xF700, 0xFFC2, 0x0000, 0x0000, 0x0000}},
        PositionCase{"Minus10", 3, "-10d 0m 0s", "0d 0m 0s", "0", "0", "0",
                     {0xAF13, 0xFEF5, 0, 0, 0, 0, 0, 0, 0}},
        PositionCase{"HalfADegreeSouthByTheSign", 3, "-0d 30m 0s", "0d 0m 0s", "0", "0", "0",
                     {0xAF27, 0xFFF2, 0, 0, 0, 0, 0, 0, 0}},
        // The sign is the first character after the blanks.
        PositionCase{"BlankBeforeTheSign", 3, " -10d 30m 0s", "0d 0m 0s", "0", "0", "0",
                     {0x5E3B, 0xFEE8, 0, 0, 0, 0, 0, 0, 0}},
        PositionCase{"SecondsFormat", 3, "10d 20m 30s", "0d 0m 0s", "0", "0", "0",
                     {0x6A4D, 0x0113, 0, 0, 0, 0, 0, 0, 0}},
        PositionCase{"DecimalMinutesFormat", 2, "45d 30.5m 0s", "0d 0m 0s", "0", "0", "0",
                     {0xF5D1, 0x04BB, 0, 0, 0, 0, 0, 0, 0}},
        PositionCase{"DecimalDegreesFormat", 1, "33.5d 0m 0s", "0d 0m 0s", "0", "0", "0",
                     {0x28B2, 0x037C, 0, 0, 0, 0, 0, 0, 0}},
        // Every piece typed counts, whatever format positions are shown in.
        PositionCase{"MinutesAndSecondsInTheDegreesFormat", 1, "33d 45m 0s", "-117d 45m 30s", "0", "0", "0",
                     {0xD11E, 0x0382, 0xE7E8, 0xF3BF, 0, 0, 0, 0, 0}},
        PositionCase{"SecondsInTheMinutesFormat", 2, "45d 30.5m 59s", "0d 0m 0s", "0", "0", "0",
                     {0x658D, 0x04BC, 0, 0, 0, 0, 0, 0, 0}},
        PositionCase{"TinyNegativeIsAllOnesHigh", 1, "-0.000001d 0m 0s", "0.000001d 0m 0s", "0", "0", "0",
                     {0xFFFE, 0xFFFF, 0x0002, 0x0000, 0, 0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// What is typed is what is sent: every entry is read whole, on both paths and
// in every display format; a text that is not an angle or one number gets a
// box, and nothing is sent or saved.

constexpr const char* kAngleForm =
    "You Must Enter LAT and LON data as XXXd YYm ZZs (The d,m,s delimiters are required by the software)!";
// The four bounds named in these boxes belong to the accepted range: exactly 90 passes, while 90
// degrees and one second does not.
constexpr const char* kLatBox = "Latitude must be between +/- 90 Degrees!";
constexpr const char* kLonBox = "Longitude must be between +/- 180 Degrees!";
constexpr const char* kAltBox = "Altitude must be between +/- 40,000 Meters!";
constexpr const char* kSpdBox = "Speed must be between 0 - 1,000 m/sec!";
constexpr const char* kDirBox = "Direction must be between 0 & 360 degrees!";
// The NMEA path names the direction's sense in its box and the binary path does not, so rows that
// refuse a direction need the text of their own mode.
constexpr const char* kDirBoxNmea = "Direction must be between 0 & 360 degrees! (CW from North)";
// Message 1200 up to its latitude (words 1 to 16) as it goes on the wire.
const std::string kPosHead = "FF81B004150000073C720000F800" + std::string(36, '0');
// The worked example's words 17 to 27 on the wire.
const std::string kWorkedTail = "B2287C03E8E7BFF3B13A0000E2040000230600007DB1";
// Degrees and minutes run together with three decimals: 117d 45m 30s is 11745.500, and the sign
// turns into the letter W. The two digits at the end are the exclusive or of the characters
// between '$' and '*'.
const std::string kWorkedSentence = "$PKZVINIT,A,,,3330.000,N,11745.500,W,150.25,12.5,K,90,T,,,*5A\r\n";

// One entry and what should come of it, for either mode. A refused row leaves sent empty, and the
// test compares against that too, so a refusal that still sent something fails.
struct TypedRow {
  const char* name;
  const char* type;  // "BINARY" or "NMEA"
  int format;
  const char* lat;
  const char* lon;
  const char* alt;
  const char* spd;
  const char* dir;
  const char* box;    // nullptr: accepted
  const char* field;  // the field a range box puts the focus on
  std::string sent;   // the port's bytes in hex (BINARY) or its text (NMEA)
};

// GoogleTest finds this function by the type's namespace and prints the row's name on a failure,
// in place of a dump of the struct's bytes.
void PrintTo(const TypedRow& r, std::ostream* os) { *os << r.name; }

// Builds a row that must end in a box with nothing sent. The field is left out for the angle form
// box, and the test then makes no check of the focus.
TypedRow refused(const char* name, const char* type, int format, const char* lat, const char* lon, const char* alt,
                 const char* spd, const char* dir, const char* box, const char* field = nullptr) {
  return {name, type, format, lat, lon, alt, spd, dir, box, field, {}};
}

// Builds a row without box or field, so the test expects no prompt and compares the sent text and
// the five saved ones.
TypedRow accepted(const char* name, const char* type, int format, const char* lat, const char* lon, const char* alt,
                  const char* spd, const char* dir, std::string sent) {
  return {name, type, format, lat, lon, alt, spd, dir, nullptr, nullptr, std::move(sent)};
}

class SetPosVelTyped : public SetPosVel, public ::testing::WithParamInterface<TypedRow> {
 protected:
  // In binary mode the bytes become upper-case hex without gaps, the form in which the expected
  // strings are written. The buffer holds two digits and the closing zero.
  std::string sentNow(const TypedRow& r) {
    if (std::string_view(r.type) == "NMEA") return port().writtenText();
    std::string hex;
    char digits[3];
    for (std::uint8_t b : port().written()) {
      std::snprintf(digits, sizeof digits, "%02X", b);
      hex += digits;
    }
    return hex;
  }
  // The value a key has in the settings file as written, or nullopt.
  std::optional<std::string> saved(std::string_view key) {
    const std::string text = iniText();
    // The newline in front and the equals sign behind tie the match to a whole key at the start of
    // a line, so a key that merely ends in the same letters is not taken.
    const std::string line = "\n" + std::string(key) + "=";
    const auto at = text.find(line);
    if (at == std::string::npos) return std::nullopt;
    const auto from = at + line.size();
    // Takes the rest of the line up to its CR LF without trimming, because the test compares
    // blanks as well.
    return text.substr(from, text.find("\r\n", from) - from);
  }
};

// The entry is read completely before anything happens. A refused one gives exactly one box and
// leaves no INIT_ key in the file, so not even the good fields are saved. An accepted one sends
// its message and saves all five texts as typed, not in the cleaned form that was sent.
TEST_P(SetPosVelTyped, SendsAndKeepsOnlyWhatReadsWhole) {
  const TypedRow& r = GetParam();
  startRunning(r.type);
  p.ui.LatLonFormat = static_cast<std::int16_t>(r.format);
  enter(r.lat, r.lon, r.alt, r.spd, r.dir);
  if (r.box != nullptr) {
    // The angle form box has its own title and the range boxes share another. The string_view
    // makes this a comparison of texts, not of pointers.
    prompts().expect(r.box, r.box == std::string_view(kAngleForm) ? "Skytally - Error" : kEntryError);
  }
  set();
  EXPECT_EQ(sentNow(r), r.sent);
  if (r.box != nullptr) {
    EXPECT_EQ(prompts().log().size(), 1u);
    // Searches for the shared start of the five keys, so one check covers them all; the file's
    // text is printed if it fails.
    EXPECT_EQ(iniText().find("INIT_"), std::string::npos) << iniText();
  } else {
    EXPECT_TRUE(prompts().log().empty());
    // Kept exactly as typed, blanks and signs included.
    EXPECT_EQ(saved("INIT_LAT"), r.lat);
    EXPECT_EQ(saved("INIT_LON"), r.lon);
    EXPECT_EQ(saved("INIT_ALT"), r.alt);
    EXPECT_EQ(saved("INIT_SPD"), r.spd);
    EXPECT_EQ(saved("INIT_DIR"), r.dir);
  }
  if (r.field != nullptr) {
    // Stops the test here if no field has the focus, since the next line reads through the
    // pointer.
    ASSERT_NE(p.nav().focused(), nullptr);
    EXPECT_EQ(p.nav().focused()->name(), r.field);
  }
  EXPECT_EQ(p.nav().mousePointer(), forms::MousePointer::Default);
}

// Many of the refusals come in both modes and with different display formats, so a check made on
// one path only would show. Order decides which box appears: both angles must be readable first,
// then the ranges are tested from latitude to direction. Among the accepted rows, 45 m 59.5 s is
// 45.992 minutes, and "+0.25" loses its plus in the sentence. A named unit changes only the unit
// letter and so the checksum: K to M differs by 0x06, which turns 5A into 5C.
INSTANTIATE_TEST_SUITE_P(
    Entries, SetPosVelTyped,
    ::testing::Values(
        // Angles that are not degrees, minutes and seconds as a whole.
        refused("LettersBinary", "BINARY", 3, "abcd efm ghs", "-117d 45m 30s", "150.25", "12.5", "90", kAngleForm),
        refused("LettersNmea", "NMEA", 1, "abcd efm ghs", "-117d 45m 30s", "150.25", "12.5", "90", kAngleForm),
        refused("HemisphereLetterInFrontBinary", "BINARY", 1, "N33d 45m 0s", "0d 0m 0s", "0", "0", "0", kAngleForm),
        refused("HemisphereLetterInFrontNmea", "NMEA", 3, "N33d 45m 0s", "0d 0m 0s", "0", "0", "0", kAngleForm),
        refused("HemisphereLetterBehindBinary", "BINARY", 2, "33d 45m 0s S", "0d 0m 0s", "0", "0", "0", kAngleForm),
        refused("HemisphereLetterBehindNmea", "NMEA", 2, "33d 45m 0s S", "0d 0m 0s", "0", "0", "0", kAngleForm),
        refused("LetterInTheDegreesBinary", "BINARY", 3, "33xd 45m 30s", "0d 0m 0s", "0", "0", "0", kAngleForm),
        refused("LetterInTheDegreesNmea", "NMEA", 2, "33xd 45m 30s", "0d 0m 0s", "0", "0", "0", kAngleForm),
        refused("LetterInTheMinutesBinary", "BINARY", 2, "33d 4xm 0s", "0d 0m 0s", "0", "0", "0", kAngleForm),
        refused("LetterInTheMinutesNmea", "NMEA", 3, "33d 4xm 0s", "0d 0m 0s", "0", "0", "0", kAngleForm),
        refused("WestLetterInFrontBinary", "BINARY", 3, "33d 30m 0s", "W117d 45m 30s", "0", "0", "0", kAngleForm),
        refused("WestLetterInFrontNmea", "NMEA", 1, "33d 30m 0s", "W117d 45m 30s", "0", "0", "0", kAngleForm),
        refused("SeventyFiveMinutesBinary", "BINARY", 1, "33d 75m 0s", "0d 0m 0s", "0", "0", "0", kAngleForm),
        refused("SeventyFiveMinutesNmea", "NMEA", 3, "33d 75m 0s", "0d 0m 0s", "0", "0", "0", kAngleForm),
        refused("SixtySecondsBinary", "BINARY", 3, "0d 0m 0s", "117d 45m 60s", "0", "0", "0", kAngleForm),
        refused("SignedMinutesNmea", "NMEA", 3, "33d -5m 0s", "0d 0m 0s", "0", "0", "0", kAngleForm),
        // Upper-case letters are no delimiters; the hints and empty fields are no angles.
        refused("UpperCaseBinary", "BINARY", 1, "33D 30M 0S", "117d 0m 0s", "0", "0", "0", kAngleForm),
        refused("HintTextsBinary", "BINARY", 1, "+N/-S 90 degrees", "+E/-W 180 degrees", "0", "0", "0", kAngleForm),
        refused("EmptyBinary", "BINARY", 1, "", "", "0", "0", "0", kAngleForm),
        refused("LongitudeWithoutSecondsBinary", "BINARY", 1, "33d 30m 0s", "117d 30m", "0", "0", "0", kAngleForm),
        // Both angles are read before any range: the unreadable one is named.
        refused("UnreadableAfterOutOfRangeBinary", "BINARY", 3, "91d 0m 0s", "117d 0m", "0", "0", "0", kAngleForm),
        // A good angle or number out of range keeps its own box; the bounds are
        // accepted below.
        refused("LatitudeOutOfRangeNmea", "NMEA", 2, "90d 0.5m 0s", "0d 0m 0s", "0", "0", "0", kLatBox,
                "NavInitPosLAT"),
        refused("LatitudeOutOfRangeBinary", "BINARY", 3, "90d 0m 1s", "0d 0m 0s", "0", "0", "0", kLatBox,
                "NavInitPosLAT"),
        refused("LongitudeOutOfRangeBinary", "BINARY", 3, "0d 0m 0s", "-180d 1m 0s", "0", "0", "0", kLonBox,
                "NavInitPosLON"),
        // After good angles, the altitude is the first fault though the speed is bad too.
        refused("AltitudeOutOfRangeBinary", "BINARY", 3, "0d 0m 0s", "0d 0m 0s", "40000.5", "-1", "0", kAltBox,
                "NavInitPosALT"),
        refused("SpeedOutOfRangeBinary", "BINARY", 3, "0d 0m 0s", "0d 0m 0s", "0", "-1", "0", kSpdBox,
                "NavInitVelSpd"),
        refused("DirectionOutOfRangeBinary", "BINARY", 3, "0d 0m 0s", "0d 0m 0s", "0", "0", "360.1", kDirBox,
                "NavInitVelDir"),
        // A digit string too long for a number is out of range, not zero.
        refused("HugeDegreesBinary", "BINARY", 3, "9999999999999999999999999999999999999999d 0m 0s", "0d 0m 0s", "0",
                "0", "0", kLatBox, "NavInitPosLAT"),
        // Numbers that are not one number as a whole get their field's range box.
        refused("AltitudeLettersBinary", "BINARY", 3, "33d 30m 0s", "-117d 45m 30s", "abc", "12.5", "90", kAltBox,
                "NavInitPosALT"),
        refused("AltitudeLettersNmea", "NMEA", 3, "33d 30m 0s", "-117d 45m 30s", "abc", "12.5", "90", kAltBox,
                "NavInitPosALT"),
        refused("AltitudeEmptyBinary", "BINARY", 1, "33d 30m 0s", "-117d 45m 30s", "", "12.5", "90", kAltBox,
                "NavInitPosALT"),
        refused("AltitudeWithExponentNmea", "NMEA", 2, "33d 30m 0s", "-117d 45m 30s", "1E3", "12.5", "90", kAltBox,
                "NavInitPosALT"),
        refused("SpeedNumberThenLettersBinary", "BINARY", 3, "33d 30m 0s", "-117d 45m 30s", "150.25", "12abc", "90",
                kSpdBox, "NavInitVelSpd"),
        refused("SpeedNumberThenLettersNmea", "NMEA", 1, "33d 30m 0s", "-117d 45m 30s", "150.25", "12abc", "90",
                kSpdBox, "NavInitVelSpd"),
        refused("SpeedUnitAloneNmea", "NMEA", 3, "33d 30m 0s", "-117d 45m 30s", "150.25", "knots", "90", kSpdBox,
                "NavInitVelSpd"),
        refused("SpeedUnitInCapitalsNmea", "NMEA", 3, "33d 30m 0s", "-117d 45m 30s", "150.25", "12.5 Knots", "90",
                kSpdBox, "NavInitVelSpd"),
        refused("SpeedUnitThenMoreNmea", "NMEA", 3, "33d 30m 0s", "-117d 45m 30s", "150.25", "12.5 m/sec up", "90",
                kSpdBox, "NavInitVelSpd"),
        refused("DirectionWithUnitBinary", "BINARY", 2, "33d 30m 0s", "-117d 45m 30s", "150.25", "12.5", "90 deg",
                kDirBox, "NavInitVelDir"),
        refused("DirectionWithUnitNmea", "NMEA", 2, "33d 30m 0s", "-117d 45m 30s", "150.25", "12.5", "90 deg",
                kDirBoxNmea, "NavInitVelDir"),
        // The worked example gives its words in every format, and its sentence.
        accepted("WorkedExampleBinary3", "BINARY", 3, "33d 30m 0s", "-117d 45m 30s", "150.25", "12.5", "90",
                 kPosHead + kWorkedTail),
        accepted("WorkedExampleBinary2", "BINARY", 2, "33d 30m 0s", "-117d 45m 30s", "150.25", "12.5", "90",
                 kPosHead + kWorkedTail),
        accepted("WorkedExampleBinary1", "BINARY", 1, "33d 30m 0s", "-117d 45m 30s", "150.25", "12.5", "90",
                 kPosHead + kWorkedTail),
        accepted("WorkedExampleNmea3", "NMEA", 3, "33d 30m 0s", "-117d 45m 30s", "150.25", "12.5", "90",
                 kWorkedSentence),
        accepted("WorkedExampleNmea2", "NMEA", 2, "33d 30m 0s", "-117d 45m 30s", "150.25", "12.5", "90",
                 kWorkedSentence),
        accepted("WorkedExampleNmea1", "NMEA", 1, "33d 30m 0s", "-117d 45m 30s", "150.25", "12.5", "90",
                 kWorkedSentence),
        // A speed may name the unit the sentence's unit field carries; the
        // binary message carries metres per second and takes no other unit.
        accepted("SpeedInMetresPerSecondNmea", "NMEA", 3, "33d 30m 0s", "-117d 45m 30s", "150.25", "12.5 m/sec", "90",
                 "$PKZVINIT,A,,,3330.000,N,11745.500,W,150.25,12.5,M,90,T,,,*5C\r\n"),
        accepted("SpeedInKnotsNmea", "NMEA", 3, "33d 30m 0s", "-117d 45m 30s", "150.25", "12.5knots ", "90",
                 "$PKZVINIT,A,,,3330.000,N,11745.500,W,150.25,12.5,N,90,T,,,*5F\r\n"),
        accepted("SpeedInMetresPerSecondBinary", "BINARY", 3, "33d 30m 0s", "-117d 45m 30s", "150.25", "12.5 m/sec",
                 "90", kPosHead + kWorkedTail),
        refused("SpeedInKnotsBinary", "BINARY", 3, "33d 30m 0s", "-117d 45m 30s", "150.25", "12.5 knots", "90",
                kSpdBox, "NavInitVelSpd"),
        // Signs, decimals and blanks around and between the pieces.
        accepted("SignsAndBlanksBinary", "BINARY", 2, "  +45d 30.5m 0s ", "-0d 30m 0s", " -12.5 ", "+0.25", "360",
                 kPosHead + "D1F5BB0427AFF2FF1EFBFFFF190000008B180000A241"),
        accepted("SignsAndBlanksNmea", "NMEA", 2, "  +45d 30.5m 0s ", "-0d 30m 0s", " -12.5 ", "+0.25", "360",
                 "$PKZVINIT,A,,,4530.500,N,00030.000,W,-12.5,0.25,K,360,T,,,*4B\r\n"),
        accepted("BlanksBeforeDelimitersBinary", "BINARY", 3, "33 d 45 m 59.5 s", "\t117d0m0s", "40000", "1000", "0",
                 kPosHead + "CD41830302E62B0C00093D00A086010000000000AD37"),
        accepted("BlanksBeforeDelimitersNmea", "NMEA", 1, "33 d 45 m 59.5 s", "\t117d0m0s", "40000", "1000", "0",
                 "$PKZVINIT,A,,,3345.992,N,11700.000,E,40000,1000,K,0,T,,,*45\r\n"),
        accepted("MinusZeroIsSouthNmea", "NMEA", 3, "-0d 0m 0s", "0d 0m 0s", "0", "0", "0",
                 "$PKZVINIT,A,,,0000.000,S,00000.000,E,0,0,K,0,T,,,*69\r\n")),
    [](const auto& info) { return std::string(info.param.name); });

// A stored text is shown as it stands; only Set refuses it.
TEST_F(SetPosVel, AStoredAngleThatCannotBeReadIsShownAndRefusedAtSet) {
  // The settings hold a latitude with a letter in front. Loading must show it unchanged and
  // without a box, so the user can see and correct it; the refusal at Set then leaves both the box
  // and the file as they were.
  writeIni(
      "[COM]\r\nPORT= 1\r\n[BAUD]\r\nRATE=9600,n,8,1\r\n[DATA]\r\nTYPE=BINARY\r\n[SERIAL]\r\nMODE=RS232\r\n"
      "[GPS]\r\nINIT_LAT=N33d 45m 0s\r\nINIT_LON=-117d 45m 30s\r\nINIT_ALT=150.25\r\nINIT_SPD=12.5\r\n"
      "INIT_DIR=90\r\n");
  start();
  EXPECT_EQ(p.nav().NavInitPosLAT.text(), "N33d 45m 0s");
  EXPECT_TRUE(prompts().log().empty());
  clickRun();
  // Drops whatever starting the run wrote to the port, so that the check below sees only what Set
  // sends.
  port().clearOutputs();
  prompts().expect(kAngleForm, "Skytally - Error");
  set();
  EXPECT_TRUE(port().written().empty());
  EXPECT_EQ(ini("GPS", "INIT_LAT"), "N33d 45m 0s");
  EXPECT_EQ(p.nav().NavInitPosLAT.text(), "N33d 45m 0s");
}

// Without a stored format positions show in decimal degrees; the entry's
// minutes still go out.
TEST_F(SetPosVel, TheDefaultFormatSendsTheMinutesToo) {
  startRunning();
  // The format is read here and not set, because the test is about the value the program starts
  // with. Should that change, the test stops here.
  ASSERT_EQ(p.ui.LatLonFormat, 1);
  enter("33d 45m 0s", "0d 0m 0s", "0", "0", "0");
  set();
  // 33d 45m is 33.75 degrees, or 58904862 units, which is 0x0382D11E. If the minutes were dropped,
  // the words would be those of 33 degrees.
  EXPECT_EQ(positionWords(), (Words{0xD11E, 0x0382, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ini("GPS", "INIT_LAT"), "33d 45m 0s");
}

// The entry itself is valid, so the box can only come from the missing run.
TEST_F(SetPosVel, RefusedWhileStopped) {
  startWith("BINARY", "RS232");
  enter("33d 30m 0s", "117d 0m 0s", "0", "0", "0");
  prompts().expect(kFileRun, "Skytally - Error");
  set();
  EXPECT_TRUE(port().written().empty());
}

// The comparison ends at the '*', so the checksum is left to the table above. The 30 seconds
// become half a minute, 3345.500, while altitude and speed keep their typed form without added
// decimals.
TEST_F(SetPosVel, InNmeaTheSentenceGoesOutInstead) {
  startRunning("NMEA");
  p.ui.LatLonFormat = 3;
  enter("33d 45m 30s", "-117d 45m 30s", "150", "12", "90");
  set();
  EXPECT_TRUE(port().writtenText().starts_with("$PKZVINIT,A,,,3345.500,N,11745.500,W,150,12,K,90,T,,,*"))
      << port().writtenText();
  EXPECT_EQ(ini("GPS", "INIT_LAT"), "33d 45m 30s");
  EXPECT_EQ(p.nav().mousePointer(), forms::MousePointer::Default);
}

// --- Set UTC ---

class SetUtc : public DataEntry {
 protected:
  // The labels as designed: 18 September 2000, 12:30, offset 7.
  void showDate(std::string year = "2000", std::string month = "9", std::string day = "18",
                std::string hour = "12", std::string minute = "30") {
    // The labels are set directly and not through the up-downs, so a test can show what the arrows
    // would not reach, such as hour 24 or an empty text. The offset is 7 in each case.
    NavigationFm& nav = p.nav();
    nav.NavUTCOffset.setCaption("7");
    nav.NavUTCYear.setCaption(std::move(year));
    nav.NavUTCMonth.setCaption(std::move(month));
    nav.NavUTCDay.setCaption(std::move(day));
    nav.NavUTCHr.setCaption(std::move(hour));
    nav.NavUTCMin.setCaption(std::move(minute));
  }
  void set() { p.nav().NavUTCCmd.click(); }
  // Data words 6 to 10 of the message sent (message words 11 to 15).
  Words dateWords() {
    // The five words are day, month, year, hour and minute, in that order. As with positions, a
    // message of another length gives an empty list and fails the comparison.
    const Words w = wordsSent();
    return w.size() == 27 ? Words(w.begin() + 10, w.begin() + 15) : Words{};
  }
};

// The date goes out as whole numbers: 18 is 0x12, 2000 is 0x07D0 and 30 is 0x1E. The second data
// word is 0x0004 here, where a position has 0x00F8. The data words add up to 0x0819, so the
// checksum is 0xF7E7, sent as E7 F7. The offset of 7 appears nowhere in the message but is saved
// with the rest.
TEST_F(SetUtc, TheDesignCaptionsGoOutByteForByteAndAreKept) {
  startRunning();
  showDate();
  set();
  Bytes expected{0xFF, 0x81, 0xB0, 0x04, 0x15, 0x00, 0x00, 0x07, 0x3C, 0x72, 0x00, 0x00, 0x04, 0x00, 0x00,
                 0x00, 0x00, 0x00, 0x00, 0x00, 0x12, 0x00, 0x09, 0x00, 0xD0, 0x07, 0x0C, 0x00, 0x1E, 0x00};
  expected.insert(expected.end(), 22, 0x00);
  expected.push_back(0xE7);
  expected.push_back(0xF7);
  EXPECT_EQ(port().written(), expected);
  EXPECT_EQ(ini("GPS", "INIT_UTC_OF"), "7");
  EXPECT_EQ(ini("GPS", "INIT_UTC_YR"), "2000");
  EXPECT_EQ(ini("GPS", "INIT_UTC_MI"), "30");
  // Kept in the order offset, year, month, day, hour, minute.
  const std::string text = iniText();
  EXPECT_LT(text.find("INIT_UTC_OF"), text.find("INIT_UTC_YR"));
  EXPECT_LT(text.find("INIT_UTC_HR"), text.find("INIT_UTC_MI"));
  EXPECT_EQ(p.nav().mousePointer(), forms::MousePointer::Default);
}

// A positive number is written with a blank where a minus would stand. The label and the settings
// file keep that blank, and reading it must still give 2001, or 0x07D1.
TEST_F(SetUtc, AnUpClickWritesTheValueWithItsSignColumnWhichIsKeptAndReadBack) {
  startRunning();
  showDate();
  NavigationFm& nav = p.nav();
  // The up-down counts from its own value and not from the label's text, so it is set to the year
  // shown before the click.
  nav.NavUTCYearUpDown.setValue(2000);
  nav.NavUTCYearUpDown.up();
  EXPECT_EQ(nav.NavUTCYear.caption(), " 2001");
  set();
  EXPECT_EQ(dateWords(), (Words{0x0012, 0x0009, 0x07D1, 0x000C, 0x001E}));
  EXPECT_NE(iniText().find("INIT_UTC_YR= 2001\r\n"), std::string::npos);
}

// Five clicks from 0 give "-5", with the minus in the column that holds a blank for positive
// numbers. The message's checksum is the one of the same date with offset 7, so the offset has no
// part in the data.
TEST_F(SetUtc, TheOffsetShowsItsSignAndIsKeptButNeverSent) {
  startRunning();
  showDate();
  NavigationFm& nav = p.nav();
  nav.NavUTCOffsetUpDown.setValue(0);
  for (int i = 0; i < 5; ++i) nav.NavUTCOffsetUpDown.down();
  EXPECT_EQ(nav.NavUTCOffset.caption(), "-5");
  set();
  const Words w = wordsSent();
  ASSERT_EQ(w.size(), 27u);
  EXPECT_EQ(w[26], 0xF7E7);  // the checksum of the design date alone
  EXPECT_EQ(ini("GPS", "INIT_UTC_OF"), "-5");
}

// A click at the end of a range leaves the number where it is and does not wrap: 59 minutes stay
// 59 and do not become 0. The label is still rewritten, which is why each expected text has its
// sign column. The years run from 1980 to 2079, and the offset goes down to -12.
TEST_F(SetUtc, TheUpDownsStopAtTheirRanges) {
  startWith("BINARY", "RS232");
  NavigationFm& nav = p.nav();
  // Holds references, so the loop clicks the window's own controls and reads its own labels.
  struct Click {
    forms::UpDown& updown;
    forms::Label& label;
    int from;
    bool up;
    const char* shown;
  };
  for (const Click& c : {
           // The current year can be chosen, up to 2079.
           Click{nav.NavUTCYearUpDown, nav.NavUTCYear, 2020, true, " 2021"},
           Click{nav.NavUTCYearUpDown, nav.NavUTCYear, 2079, true, " 2079"},
           Click{nav.NavUTCYearUpDown, nav.NavUTCYear, 1980, false, " 1980"},
           Click{nav.NavUTCMinUpDown, nav.NavUTCMin, 59, true, " 59"},
           Click{nav.NavUTCOffsetUpDown, nav.NavUTCOffset, -12, false, "-12"},
       }) {
    c.updown.setValue(c.from);
    if (c.up) {
      c.updown.up();
    } else {
      c.updown.down();
    }
    EXPECT_EQ(c.label.caption(), c.shown) << c.updown.name() << " from " << c.from;
  }
}

// The five labels in the order showDate() takes them, and the text of the one box they should
// bring.
struct UtcRefusal {
  const char* name;
  const char* year;
  const char* month;
  const char* day;
  const char* hour;
  const char* minute;
  const char* text;
};

// The missing INIT_UTC_YR key shows that a refused date is not saved, just as it is not sent.
class SetUtcRefused : public SetUtc, public ::testing::WithParamInterface<UtcRefusal> {};

TEST_P(SetUtcRefused, ADateOrTimeThatDoesNotExistIsNotSent) {
  const UtcRefusal& c = GetParam();
  startRunning();
  showDate(c.year, c.month, c.day, c.hour, c.minute);
  prompts().expect(c.text, kEntryError);
  set();
  EXPECT_TRUE(port().written().empty());
  EXPECT_EQ(ini("GPS", "INIT_UTC_YR"), "");
  EXPECT_EQ(p.nav().mousePointer(), forms::MousePointer::Default);
}

// The upper day in the box depends on month and year: 30 for September, 28 for February 2001, 31
// for January. An empty label and one that holds no number share a box, because neither gives a
// value that could be tested against a range. The hour ends at 23 and the minute at 59.
INSTANTIATE_TEST_SUITE_P(
    Labels, SetUtcRefused,
    ::testing::Values(UtcRefusal{"Hour24", "2000", "9", "18", "24", "30", "Hour must be between 0 and 23!"},
                      UtcRefusal{"Minute60", "2000", "9", "18", "12", "60", "Minutes must be between 0 and 59!"},
                      UtcRefusal{"NegativeMinute", "2000", "9", "18", "12", "-1", "Minutes must be between 0 and 59!"},
                      UtcRefusal{"September31", "2000", "9", "31", "12", "30", "Day must be between 1 and 30!"},
                      UtcRefusal{"February29In2001", "2001", "2", "29", "12", "30", "Day must be between 1 and 28!"},
                      UtcRefusal{"Day0", "2000", "1", "0", "12", "30", "Day must be between 1 and 31!"},
                      UtcRefusal{"Month13", "2000", "13", "1", "12", "30", "Month must be between 1 and 12!"},
                      UtcRefusal{"Month0", "2000", "0", "1", "12", "30", "Month must be between 1 and 12!"},
                      UtcRefusal{"EmptyHour", "2000", "9", "18", "", "30",
                                 "Year, Month, Day, Hr and Min must all be set!"},
                      UtcRefusal{"NoNumber", "2000", "abc", "18", "12", "30",
                                 "Year, Month, Day, Hr and Min must all be set!"}),
    [](const auto& info) { return std::string(info.param.name); });

// 2000 divides by 400 and is a leap year, so day 29 (0x1D) passes where 2001 was refused. Hour 23
// (0x17) and minute 59 (0x3B) are the highest values accepted.
TEST_F(SetUtc, February29OfALeapYearIsSent) {
  startRunning();
  showDate("2000", "2", "29", "23", "59");
  set();
  EXPECT_EQ(dateWords(), (Words{0x001D, 0x0002, 0x07D0, 0x0017, 0x003B}));
}

// The date is the valid design date, so only the missing run can be the reason for the box.
TEST_F(SetUtc, RefusedWhileStopped) {
  startWith("BINARY", "RS232");
  showDate();
  prompts().expect(kFileRun, "Skytally - Error");
  set();
  EXPECT_TRUE(port().written().empty());
}

// The time is hours, minutes and seconds with the seconds at zero, and the date is day, month and
// two-digit year: 9:05 becomes 090500, and 7 March 2004 becomes 070304. The blank before the year
// is accepted. The saved month stays "3", without the zero added for the sentence.
TEST_F(SetUtc, InNmeaTheSentenceGoesOutInstead) {
  startRunning("NMEA");
  showDate(" 2004", "3", "7", "9", "5");
  set();
  EXPECT_TRUE(port().writtenText().starts_with("$PKZVINIT,A,,,,,,,,,,,,090500,070304,*")) << port().writtenText();
  EXPECT_EQ(ini("GPS", "INIT_UTC_MO"), "3");
}

// The range check must come before the choice of message, or an hour of 24 would go out as
// "240000" in the sentence.
TEST_F(SetUtc, InNmeaHour24IsRefusedToo) {
  startRunning("NMEA");
  showDate("2004", "3", "7", "24", "0");
  prompts().expect("Hour must be between 0 and 23!", kEntryError);
  set();
  EXPECT_TRUE(port().written().empty());
}

}  // namespace
