// The options dialog: live settings on every click, the settings file and
// the port's speed on OK only, statistics reset.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ui/ui_fixture.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/views.h"

namespace {

using uitest::checkedOf;
using uitest::selectedOf;
using skytally::ui::frmOptions;
using skytally::ui::NavigationFm;

// The standard build (the Keldor build reads "@@" in binary mode, which
// turns the binary entries off; tested with the entries).
class Options : public uitest::UiTest {
 protected:
  Options() : UiTest(skytally::Config{.keldorOption = false}) {}
  // Started from a settings file of an RS232 set-up at 19200 baud, binary data.
  void SetUp() override {
    // The file is written before start(), so the program reads it while starting. Its 19200 baud
    // and BINARY differ from most of what the tests choose, which lets a later look at the file
    // tell a stored choice from a live one.
    writeIni("[BAUD]\r\nRATE=19200,n,8,1\r\n[DATA]\r\nTYPE=BINARY\r\n[SERIAL]\r\nMODE=RS232\r\n");
    start();
  }
  frmOptions& opt() { return p.options(); }
  // The whole file as raw bytes, where ini() gives one value. Binary mode keeps the CR LF line
  // ends, which one test looks for.
  std::string iniText() {
    std::ifstream f(p.paths.settingsIni(), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

TEST_F(Options, ChoosingUsbForces4800AndTheFastPollButKeepsTheDataType) {
  opt().IO_Mode[1].click();
  NavigationFm& nav = p.nav();
  EXPECT_TRUE(opt().BaudRate[0].value());
  // Items 4, 5 and 6 of this menu go with 4800, 9600 and 19200 baud, so the check moves from 6 to
  // 4 here.
  EXPECT_EQ(checkedOf(nav.MnuComSpeed, {4, 5, 6}), std::vector<int>{4});
  EXPECT_EQ(p.gps().Comm1.settings(), "4800,n,8,1");
  // USB polls every 100 ms. OK at 9600 baud on RS232 gives 700 ms instead.
  EXPECT_EQ(nav.Timer1.interval(), 100u);
  // The protocol check follows the data type, which stays.
  EXPECT_EQ(checkedOf(nav.MnuSetRcvr, {0, 1, 2, 3, 4}), (std::vector<int>{1, 2}));
  EXPECT_TRUE(opt().GPSDataType[1].value());
  // The settings file waits for OK.
  EXPECT_EQ(ini("SERIAL", "MODE"), "RS232");
  EXPECT_EQ(ini("BAUD", "RATE"), "19200,n,8,1");
}

// In MnuSetRcvr, items 0 and 1 are the protocols and 2 to 4 the speeds. The expected pair {0, 2}
// therefore reads as NMEA at the first speed.
TEST_F(Options, ChoosingUsbInNmeaChecksTheNmeaItem) {
  opt().GPSDataType[0].click();
  opt().IO_Mode[1].click();
  EXPECT_EQ(checkedOf(p.nav().MnuSetRcvr, {0, 1, 2, 3, 4}), (std::vector<int>{0, 2}));
}

// The way back is not the mirror image of the way in. The first click brought the 100 ms poll and
// 4800 baud, and the second changes only the mode that IoMode() reports.
TEST_F(Options, Rs232AfterUsbChangesNothingUntilOk) {
  opt().IO_Mode[1].click();
  opt().IO_Mode[0].click();
  EXPECT_EQ(p.nav().Timer1.interval(), 100u);
  EXPECT_EQ(p.gps().Comm1.settings(), "4800,n,8,1");
  EXPECT_EQ(p.IoMode(), "RS232");
  opt().cmdOK.click();
  EXPECT_EQ(ini("SERIAL", "MODE"), "RS232");
  // The USB click left the 4800 button on, and OK stores the button's speed, so the 19200 from the
  // file is not restored.
  EXPECT_EQ(ini("BAUD", "RATE"), "4800,n,8,1");
}

TEST_F(Options, NmeaTakesEffectAtOnceAndCancelKeepsTheFile) {
  p.options().show();
  opt().GPSDataType[0].click();
  NavigationFm& nav = p.nav();
  EXPECT_EQ(checkedOf(nav.MnuSetRcvr, {0, 1}), std::vector<int>{0});
  EXPECT_FALSE(nav.mnuMessage.enabled());
  EXPECT_FALSE(nav.MnuWindowType[2].enabled());
  // Cancel only hides the dialog. The data type clicked before it stays in effect for this run,
  // while the file still holds the old one for the next start.
  opt().cmdCancel.click();
  EXPECT_FALSE(opt().visible());
  EXPECT_TRUE(opt().GPSDataType[0].value());
  EXPECT_EQ(ini("DATA", "TYPE"), "BINARY");
}

TEST_F(Options, BinaryEnablesTheBinaryMenusAgain) {
  opt().GPSDataType[0].click();
  opt().GPSDataType[1].click();
  NavigationFm& nav = p.nav();
  EXPECT_EQ(checkedOf(nav.MnuSetRcvr, {0, 1}), std::vector<int>{1});
  EXPECT_TRUE(nav.mnuMessage.enabled());
  EXPECT_TRUE(nav.MnuWindowType[2].enabled());
}

TEST_F(Options, ASpeedButtonChecksItsSetRcvrItemOnly) {
  // Button 1 is 9600 baud. The click moves the check among items 2 to 4, but the port and the Com
  // menu stay at 19200 until OK.
  opt().BaudRate[1].click();
  EXPECT_EQ(checkedOf(p.nav().MnuSetRcvr, {2, 3, 4}), std::vector<int>{3});
  EXPECT_EQ(p.gps().Comm1.settings(), "19200,n,8,1");
  EXPECT_EQ(checkedOf(p.nav().MnuComSpeed, {4, 5, 6}), std::vector<int>{6});
}

TEST_F(Options, OkWritesTheFourSettingsSetsThePortAndShowsTheMainWindow) {
  // The main window is hidden first, so that finding it visible at the end proves that OK showed
  // it.
  p.nav().hide();
  opt().show();
  opt().Units[1].click();
  // The format number is one more than the button's index: Units[1] gives 2, and 2 is also what
  // the file gets.
  EXPECT_EQ(p.ui.LatLonFormat, 2);
  opt().BaudRate[1].click();
  opt().GPSDataType[0].click();
  opt().cmdOK.click();
  EXPECT_EQ(ini("UNITS", "LATLON"), "2");
  // ini() returns just the value, so the raw text is searched as well to pin down how the line is
  // written, with its CR LF.
  EXPECT_NE(iniText().find("LATLON=2\r\n"), std::string::npos);
  EXPECT_EQ(ini("BAUD", "RATE"), "9600,n,8,1");
  EXPECT_EQ(p.gps().Comm1.settings(), "9600,n,8,1");
  EXPECT_EQ(ini("DATA", "TYPE"), "NMEA");
  EXPECT_EQ(ini("SERIAL", "MODE"), "RS232");
  // From here on the checks cover what choosing NMEA turns off in other windows: both mask angle
  // controls and the third window item.
  EXPECT_FALSE(p.satellites().SatMaskAngEntry.enabled());
  EXPECT_FALSE(p.satellites().SatMaskAngSet.enabled());
  EXPECT_FALSE(p.nav().MnuWindowType[2].enabled());
  EXPECT_FALSE(opt().visible());
  EXPECT_TRUE(p.nav().visible());
  // The polling and the Com menu's check follow the new speed.
  EXPECT_EQ(p.nav().Timer1.interval(), 700u);
  EXPECT_EQ(checkedOf(p.nav().MnuComSpeed, {4, 5, 6}), std::vector<int>{5});
}

TEST_F(Options, OkWithoutASpeedButtonStores19200) {
  // With all three buttons off there is no speed to take, and OK falls back to 19200 for the file
  // and the port alike.
  for (int i = 0; i < 3; ++i) opt().BaudRate[i].setValue(false);
  opt().cmdOK.click();
  EXPECT_EQ(ini("BAUD", "RATE"), "19200,n,8,1");
  EXPECT_EQ(p.gps().Comm1.settings(), "19200,n,8,1");
}

// The first OK, in NMEA, turns the mask angle controls off. Without that round trip the checks at
// the end would pass on controls that had been on since the start.
TEST_F(Options, OkInBinaryModeEnablesTheMaskAngleEntry) {
  opt().GPSDataType[0].click();
  opt().cmdOK.click();
  opt().GPSDataType[1].click();
  opt().cmdOK.click();
  EXPECT_EQ(ini("DATA", "TYPE"), "BINARY");
  EXPECT_TRUE(p.satellites().SatMaskAngEntry.enabled());
  EXPECT_TRUE(p.satellites().SatMaskAngSet.enabled());
  EXPECT_TRUE(p.nav().MnuWindowType[2].enabled());
}

TEST_F(Options, ResetStatsZeroesBothRecordsAndShowsThem) {
  // The fields are the bad count, the total and the ratio in percent: 3 of 10 is 30.0, and 1 of 4
  // below is 25.0.
  p.stats.HdrPktStats = {3, 10, 30.0};
  p.stats.DataPktStats = {1, 4, 25.0};
  opt().NavPktStatsReset.click();
  // A total of zero has to show as 0.00%, so the ratio may not come from dividing by it.
  EXPECT_EQ(opt().NavHdrPktStats.caption(), "Bad Hdr Pkts: 0/0 = 0.00%");
  EXPECT_EQ(opt().NavPktStats.caption(), "Bad Data Pkts: 0/0 = 0.00%");
  EXPECT_EQ(p.stats.HdrPktStats.TotalCount, 0);
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 0);
  EXPECT_EQ(p.stats.DataPktStats.BadRatio, 0.0);
}

TEST_F(Options, TheCloseBoxHidesTheDialogAndKeepsTheLiveSettings) {
  opt().show();
  opt().GPSDataType[0].click();
  // False means that the window refused to close. It is hidden but stays loaded, and so its
  // buttons keep their state.
  EXPECT_FALSE(p.forms.closeBox("frmOptions"));
  EXPECT_TRUE(p.forms.isLoaded("frmOptions"));
  EXPECT_FALSE(opt().visible());
  EXPECT_TRUE(opt().GPSDataType[0].value());
  EXPECT_TRUE(p.rs232());
}

TEST_F(Options, DoubleClickOnTheFileNameStartsRecording) {
  // The hook takes the place of the recording command and counts its calls. The double click must
  // start recording exactly once and leave the file name as it was.
  int calls = 0;
  p.hooks.RecordLiveData = [&] { ++calls; };
  opt().Text1.dblClick();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(opt().Text1.text(), "c:\\tessaron\\gps\\myfile.txt");
}

// This test uses the bare program parts, without the settings file and the start of the fixture,
// so the captions are those of the design, with asterisks in place of counts.
TEST(OptionsDesign, TabsAndButtonsAsDesigned) {
  testsupport::ProgramParts parts;
  frmOptions& opt = parts.program->options();
  EXPECT_EQ(opt.caption(), "Skytally - Options");
  EXPECT_EQ(opt.OptionsTab.tabs(), (std::vector<std::string>{"GPS Data", "I/O", "UNITS", "Diagnostics"}));
  EXPECT_EQ(opt.NavPktStats.caption(), "Bad Data Pkts: * * * * ");
  EXPECT_EQ(opt.NavHdrPktStats.caption(), "Bad Hdr Pkts: * * * *");
  EXPECT_EQ(opt.Units[2].caption(), "Degrees, Minutes, Seconds, Fraction of a Second");
  // No port button is preselected. The index is added to the message to tell which button failed.
  for (const auto& [i, b] : opt.RS232Port) EXPECT_FALSE(b->value()) << i;
}

}  // namespace
