// The main window's data entry: "Set Pos+Vel" and "Set UTC" (message 1200 in
// binary mode, the $PKZVINIT sentence in NMEA mode) and the UTC up-downs.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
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

constexpr const char* kFileRun = "You Must Select 'File-Run' from the Menu Bar First!";
constexpr const char* kEntryError = "Data Entry Error";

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
    const Words w = wordsSent();
    return w.size() == 27 ? Words(w.begin() + 16, w.begin() + 25) : Words{};
  }
};

TEST_F(SetPosVel, TheWorkedExampleGoesOutByteForByteAndTheTextsAreKept) {
  startRunning();
  p.ui.LatLonFormat = 3;
  enter("33d 30m 0s", "-117d 45m 30s", "150.25", "12.5", "90");
  set();
  Bytes expected{0xFF, 0x81, 0xB0, 0x04, 0x15, 0x00, 0x00, 0x07, 0x3C, 0x72, 0x00, 0x00, 0xF8, 0x00};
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
  EXPECT_LT(text.find("INIT_LAT"), text.find("INIT_DIR"));
  EXPECT_TRUE(prompts().log().empty());
  EXPECT_EQ(p.nav().mousePointer(), forms::MousePointer::Default);
}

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

TEST_P(SetPosVelValues, BecomeTheMessageWords) {
  const PositionCase& c = GetParam();
  startRunning();
  p.ui.LatLonFormat = static_cast<std::int16_t>(c.format);
  enter(c.lat, c.lon, c.alt, c.spd, c.dir);
  set();
  EXPECT_EQ(positionWords(), c.words);
  EXPECT_TRUE(prompts().log().empty());
}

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

struct RefusalCase {
  const char* name;
  const char* lat;
  const char* lon;
  const char* alt;
  const char* spd;
  const char* dir;
  const char* text;
  const char* field;
};

class SetPosVelRefused : public SetPosVel, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SetPosVelRefused, TheFirstBadFieldIsNamedAndNothingIsSentOrSaved) {
  const RefusalCase& c = GetParam();
  startRunning();
  p.ui.LatLonFormat = 3;
  enter(c.lat, c.lon, c.alt, c.spd, c.dir);
  prompts().expect(c.text, kEntryError);
  set();
  EXPECT_TRUE(port().written().empty());
  EXPECT_EQ(ini("GPS", "INIT_LAT"), "");
  ASSERT_NE(p.nav().focused(), nullptr);
  EXPECT_EQ(p.nav().focused()->name(), c.field);
  EXPECT_EQ(p.nav().mousePointer(), forms::MousePointer::Default);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, SetPosVelRefused,
    ::testing::Values(
        RefusalCase{"Latitude", "90d 0m 1s", "0d 0m 0s", "0", "0", "0", "Latitude must be between +/- 90 Degrees!",
                    "NavInitPosLAT"},
        RefusalCase{"Longitude", "0d 0m 0s", "-180d 1m 0s", "0", "0", "0",
                    "Longitude must be between +/- 180 Degrees!", "NavInitPosLON"},
        // After good angles, the altitude is the first fault though the speed is bad too.
        RefusalCase{"Altitude", "0d 0m 0s", "0d 0m 0s", "40000.5", "-1", "0",
                    "Altitude must be between +/- 40,000 Meters!", "NavInitPosALT"},
        RefusalCase{"Speed", "0d 0m 0s", "0d 0m 0s", "0", "-1", "0", "Speed must be between 0 - 1,000 m/sec!",
                    "NavInitVelSpd"},
        RefusalCase{"Direction", "0d 0m 0s", "0d 0m 0s", "0", "0", "360.1",
                    "Direction must be between 0 & 360 degrees!", "NavInitVelDir"},
        RefusalCase{"HugeNumber", "9999999999999999999999999999999999999999d 0m 0s", "0d 0m 0s", "0", "0", "0",
                    "Latitude must be between +/- 90 Degrees!", "NavInitPosLAT"}),
    [](const auto& info) { return std::string(info.param.name); });

struct DelimiterCase {
  const char* name;
  const char* lat;
  const char* lon;
};

class SetPosVelDelimiters : public SetPosVel, public ::testing::WithParamInterface<DelimiterCase> {};

TEST_P(SetPosVelDelimiters, AreRequiredInBothAnglesWhateverTheFormat) {
  startRunning();
  enter(GetParam().lat, GetParam().lon, "0", "0", "0");
  prompts().expect(
      "You Must Enter LAT and LON data as XXXd YYm ZZs (The d,m,s delimiters are required by the software)!",
      "Skytally - Error");
  set();
  EXPECT_TRUE(port().written().empty());
  EXPECT_EQ(p.nav().mousePointer(), forms::MousePointer::Default);
}

INSTANTIATE_TEST_SUITE_P(Texts, SetPosVelDelimiters,
                         ::testing::Values(DelimiterCase{"UpperCase", "33D 30M 0S", "117d 0m 0s"},
                                           DelimiterCase{"HintTexts", "+N/-S 90 degrees", "+E/-W 180 degrees"},
                                           DelimiterCase{"Empty", "", ""},
                                           DelimiterCase{"LongitudeWithoutSeconds", "33d 30m 0s", "117d 30m"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a stored format positions show in decimal degrees; the entry's
// minutes still go out.
TEST_F(SetPosVel, TheDefaultFormatSendsTheMinutesToo) {
  startRunning();
  ASSERT_EQ(p.ui.LatLonFormat, 1);
  enter("33d 45m 0s", "0d 0m 0s", "0", "0", "0");
  set();
  EXPECT_EQ(positionWords(), (Words{0xD11E, 0x0382, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ini("GPS", "INIT_LAT"), "33d 45m 0s");
}

TEST_F(SetPosVel, RefusedWhileStopped) {
  startWith("BINARY", "RS232");
  enter("33d 30m 0s", "117d 0m 0s", "0", "0", "0");
  prompts().expect(kFileRun, "Skytally - Error");
  set();
  EXPECT_TRUE(port().written().empty());
}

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
    const Words w = wordsSent();
    return w.size() == 27 ? Words(w.begin() + 10, w.begin() + 15) : Words{};
  }
};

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

TEST_F(SetUtc, AnUpClickWritesTheValueWithItsSignColumnWhichIsKeptAndReadBack) {
  startRunning();
  showDate();
  NavigationFm& nav = p.nav();
  nav.NavUTCYearUpDown.setValue(2000);
  nav.NavUTCYearUpDown.up();
  EXPECT_EQ(nav.NavUTCYear.caption(), " 2001");
  set();
  EXPECT_EQ(dateWords(), (Words{0x0012, 0x0009, 0x07D1, 0x000C, 0x001E}));
  EXPECT_NE(iniText().find("INIT_UTC_YR= 2001\r\n"), std::string::npos);
}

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

TEST_F(SetUtc, TheUpDownsStopAtTheirRanges) {
  startWith("BINARY", "RS232");
  NavigationFm& nav = p.nav();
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

struct UtcRefusal {
  const char* name;
  const char* year;
  const char* month;
  const char* day;
  const char* hour;
  const char* minute;
  const char* text;
};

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

TEST_F(SetUtc, February29OfALeapYearIsSent) {
  startRunning();
  showDate("2000", "2", "29", "23", "59");
  set();
  EXPECT_EQ(dateWords(), (Words{0x001D, 0x0002, 0x07D0, 0x0017, 0x003B}));
}

TEST_F(SetUtc, RefusedWhileStopped) {
  startWith("BINARY", "RS232");
  showDate();
  prompts().expect(kFileRun, "Skytally - Error");
  set();
  EXPECT_TRUE(port().written().empty());
}

TEST_F(SetUtc, InNmeaTheSentenceGoesOutInstead) {
  startRunning("NMEA");
  showDate(" 2004", "3", "7", "9", "5");
  set();
  EXPECT_TRUE(port().writtenText().starts_with("$PKZVINIT,A,,,,,,,,,,,,090500,070304,*")) << port().writtenText();
  EXPECT_EQ(ini("GPS", "INIT_UTC_MO"), "3");
}

TEST_F(SetUtc, InNmeaHour24IsRefusedToo) {
  startRunning("NMEA");
  showDate("2004", "3", "7", "24", "0");
  prompts().expect("Hour must be between 0 and 23!", kEntryError);
  set();
  EXPECT_TRUE(port().written().empty());
}

}  // namespace
