// Start-up of the program from its main window: window order, the settings
// load (a table of settings files and the controls they give), the port
// restore through the Com menu, the production-test start and the data lamp.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/instance_lock.h"
#include "prodtest/forms.h"
#include "tests/ui/ui_fixture.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/views.h"

namespace {

using uitest::checkedOf;
using uitest::selectedOf;
using skytally::Program;
using skytally::ui::NavigationFm;

// Watches the forms while start-up runs and keeps what can't be read afterwards: the order in
// which windows were created, and whether the main window was already visible at a given moment. A
// test registers it before start() and must remove it again, because the log is local to the test
// body while the program outlives it.
struct FormLog : forms::Observer {
  explicit FormLog(Program& p) : p_(p) {}
  void formCreated(forms::Form& f) override {
    created.push_back(f.name());
    if (f.name() == "GPS") {
      const auto* nav = p_.forms.find<NavigationFm>();
      // Sampled at the moment the GPS window is created, since by the end of start-up the main
      // window is visible either way. The flag stays false if that window is never created or the
      // main window is not loaded yet.
      mainShownBeforePort = nav != nullptr && nav->visible();
    }
  }
  void formChanged(forms::Form& f, forms::Prop prop) override {
    // Counts every change of the main window's visibility, hiding as well as showing, so zero
    // means it was never touched.
    if (f.name() == "NavigationFm" && prop == forms::Prop::Visible) mainShownChanges++;
  }
  Program& p_;
  std::vector<std::string> created;
  bool mainShownBeforePort = false;
  int mainShownChanges = 0;
};

class StartUp : public uitest::UiTest {
 protected:
  StartUp() : UiTest(skytally::Config{.keldorOption = false}) {}
};

TEST_F(StartUp, LoadsTheWindowsInOrderAndShowsTheMainWindowBeforeTheSettings) {
  FormLog log(p);
  p.forms.addObserver(&log);
  start();
  p.forms.removeObserver(&log);
  const std::vector<std::string> order{"NavigationFm", "ChannelFm", "ErrorFm", "SatelliteFm",
                                       "SampleMain",   "frmOptions", "GPS"};
  EXPECT_EQ(log.created, order);
  EXPECT_TRUE(log.mainShownBeforePort);
  EXPECT_TRUE(p.nav().visible());
  // Loading and showing are separate: these six windows exist after start-up, as the order above
  // proves, but stay hidden.
  for (const char* hidden : {"ChannelFm", "ErrorFm", "SatelliteFm", "SampleMain", "frmOptions", "GPS"}) {
    EXPECT_FALSE(p.forms.find(hidden)->visible()) << hidden;
  }
  EXPECT_FALSE(p.forms.isLoaded("Test"));
}

TEST_F(StartUp, StartsStoppedWithClearedCountersAndTheReceiveStateHunting) {
  // The values set here differ from those start-up gives, so an assertion can't pass merely
  // because a field was never touched.
  p.rx.RxState = 6;
  p.stats.GoodDataPkts = 9;
  p.stats.DataPktStats = {2, 5, 40.0};
  p.stats.HdrPktStats = {1, 5, 20.0};
  p.rec.ReplayStepDelay = 900;
  start();
  EXPECT_EQ(p.rx.RxState, 1);
  EXPECT_EQ(p.stats.GoodDataPkts, 0);
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 0);
  EXPECT_EQ(p.stats.DataPktStats.TotalCount, 0);
  EXPECT_EQ(p.stats.DataPktStats.BadRatio, 40.0);  // the ratio is left as it was
  // Unlike the data packet total, the header packet total keeps the 5 it was given above.
  EXPECT_EQ(p.stats.HdrPktStats.TotalCount, 5);
  EXPECT_EQ(p.rec.ReplayStepDelay, 500);
  EXPECT_FALSE(p.running());
  EXPECT_FALSE(p.nav().Timer1.enabled());
  EXPECT_EQ(p.nav().MnuFileTypeRun[0].caption(), "&Run");
}

TEST_F(StartUp, AutoRunLeavesThePortOpenButTheProgramStopped) {
  // The flag has to be stored before start(), which reads it. Its effect is limited to the port:
  // the run itself still needs a click.
  userSettings().saveSetting("AutoRun", "RunFlag", "AutoRun", "True");
  start();
  EXPECT_FALSE(p.running());
  EXPECT_TRUE(p.gps().Comm1.portOpen());
}

TEST_F(StartUp, DuringAProductionTestTheTestWindowLoadsAndTheMainWindowStaysHidden) {
  // Set before start(), because start-up decides from it whether to load the Test window and
  // whether to show the main one.
  p.test.TestRunning = 1;
  FormLog log(p);
  p.forms.addObserver(&log);
  start();
  p.forms.removeObserver(&log);
  EXPECT_TRUE(p.forms.isLoaded("Test"));
  EXPECT_FALSE(p.nav().visible());
  // The check on visible() sees only the final state; a count of zero also rules out a main window
  // that was shown briefly and hidden again.
  EXPECT_EQ(log.mainShownChanges, 0);
}

TEST_F(StartUp, ASecondInstanceEndsTheStartUpAfterTheMainWindowShowed) {
  platform::InstanceLock other;
  // The test itself plays the first instance by holding the lock file that start-up tries to take.
  // Without the lock nothing below would be tested, hence the assertion that stops here.
  ASSERT_EQ(other.acquire(dir() / "skytally.lock"), platform::InstanceLock::Outcome::Acquired);
  prompts().expect("There is an instance of Ferrow running.  Please start it.");
  EXPECT_THROW(start(), platform::ProgramEnded);
  EXPECT_TRUE(p.nav().visible());
  // An empty journal shows that start-up ended before it did anything with the port.
  EXPECT_TRUE(port().journal().empty());
}

TEST_F(StartUp, TheStandardBuildHidesTheKeldorFunctions) {
  start();
  NavigationFm& nav = p.nav();
  EXPECT_EQ(nav.caption(), "Skytally - Navigation");
  EXPECT_FALSE(nav.mnuKeldor.visible());
  // Items 12 to 14 belong to the Keldor build alone; item 11, checked next, is the last one before
  // them and must stay visible.
  for (int i = 12; i <= 14; ++i) EXPECT_FALSE(nav.mnuMessageType[i].visible()) << i;
  EXPECT_TRUE(nav.mnuMessageType[11].visible());
  EXPECT_TRUE(p.options().IO_Mode[1].enabled());
}

class KeldorStartUp : public uitest::UiTest {
 protected:
  KeldorStartUp() : UiTest(skytally::Config{.keldorOption = true}) {}
};

TEST_F(KeldorStartUp, TheKeldorBuildShowsItsMenusAndRefusesUsb) {
  // Start-up must clear this flag, so it begins at 1; the last assertion expects 0.
  p.rx.KeldorSwitchedToBinary = 1;
  // RS232 is named because a missing mode selects USB in the standard build, and this build
  // disables the USB button.
  writeIni("[SERIAL]\r\nMODE=RS232\r\n");
  start();
  NavigationFm& nav = p.nav();
  EXPECT_EQ(nav.caption(), "Skytally - Keldor Navigation");
  EXPECT_TRUE(nav.mnuKeldor.visible());
  // The menu is shown but can't be used yet: visibility follows the build, while enabling is a
  // separate state.
  EXPECT_FALSE(nav.mnuKeldor.enabled());
  for (int i = 12; i <= 14; ++i) EXPECT_TRUE(nav.mnuMessageType[i].visible()) << i;
  EXPECT_FALSE(p.options().IO_Mode[1].enabled());
  EXPECT_EQ(p.rx.KeldorSwitchedToBinary, 0);
}

// --- the settings load: a settings file in, the controls it gives out ---

struct LoadCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // characters googletest accepts there.
  const char* name;
  const char* ini;  // nullptr: no settings file at all
  // Runs after start-up has finished, so it sees the controls as the whole load left them.
  std::function<void(Program&)> check;
};

class SettingsLoad : public uitest::UiTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsLoad, GivesTheControls) {
  if (GetParam().ini != nullptr) writeIni(GetParam().ini);
  start();
  GetParam().check(p);
}

// Shared by the case without a file and the case with USB and a stored 9600. Both must end at 4800
// with a poll interval of 100, which shows that the USB mode outranks the stored rate.
void expectUsbSpeedSettings(Program& p) {
  NavigationFm& nav = p.nav();
  EXPECT_EQ(nav.Timer1.interval(), 100u);
  EXPECT_EQ(selectedOf(p.options().BaudRate), 0);
  EXPECT_EQ(p.gps().Comm1.settings(), "4800,n,8,1");
  EXPECT_EQ(checkedOf(nav.MnuComSpeed, {4, 5, 6}), std::vector<int>{4});
  // No data type stored is binary, and the protocol item says so.
  EXPECT_EQ(checkedOf(nav.MnuSetRcvr, {0, 1, 2, 3, 4}), (std::vector<int>{1, 2}));
}

// The same speed appears under different indexes. For 4800, 9600 and 19200 the option buttons are
// 0, 1 and 2 and the MnuComSpeed items 4, 5 and 6; in MnuSetRcvr, items 0 and 1 are the protocols
// NMEA and binary, and the speeds follow from 2. On RS232 the poll interval is 350 at 19200 and
// 700 at the two slower speeds. A change to one of these mappings has to be made in all of them.
const LoadCase kLoadCases[] = {
    {"NoFile", nullptr,
     [](Program& p) {
       NavigationFm& nav = p.nav();
       expectUsbSpeedSettings(p);
       EXPECT_EQ(selectedOf(p.options().IO_Mode), 1);
       EXPECT_EQ(p.IoMode(), "USB");
       EXPECT_EQ(selectedOf(p.options().GPSDataType), 1);
       // No format stored: decimal degrees, as the selected button says.
       EXPECT_EQ(p.ui.LatLonFormat, 1);
       EXPECT_EQ(selectedOf(p.options().Units), 0);
       for (forms::TextBox* t : {&nav.NavInitPosLAT, &nav.NavInitPosLON, &nav.NavInitPosALT, &nav.NavInitVelSpd,
                                 &nav.NavInitVelDir, &p.satellites().SatMaskAngEntry, &p.errors().ErrEHPE_Entry,
                                 &p.errors().ErrEVPE_Entry}) {
         EXPECT_EQ(t->text(), "") << t->name();
       }
       // The labels take the stored text as it is, so they stay empty here, while the up-downs
       // below need a number and can't.
       for (forms::Label* l :
            {&nav.NavUTCOffset, &nav.NavUTCYear, &nav.NavUTCMonth, &nav.NavUTCDay, &nav.NavUTCHr, &nav.NavUTCMin}) {
         EXPECT_EQ(l->caption(), "") << l->name();
       }
       // Each up-down is offered 0 and keeps to its range.
       EXPECT_EQ(nav.NavUTCYearUpDown.value(), 1980);
       EXPECT_EQ(nav.NavUTCMonthUpDown.value(), 1);
       EXPECT_EQ(nav.NavUTCDayUpDown.value(), 1);
       EXPECT_EQ(nav.NavUTCHrUpDown.value(), 0);
       EXPECT_EQ(nav.NavUTCOffsetUpDown.value(), 0);
       EXPECT_FALSE(nav.mnuMessage.enabled());
       EXPECT_TRUE(nav.MnuWindowType[2].enabled());
       EXPECT_TRUE(p.satellites().SatMaskAngSet.enabled());
       EXPECT_FALSE(nav.MnuWindow.enabled());
       EXPECT_FALSE(nav.MnuSet.enabled());
     }},
    {"Rs232At19200", "[BAUD]\r\nRATE=19200,n,8,1\r\n[SERIAL]\r\nMODE=RS232\r\n",
     [](Program& p) {
       NavigationFm& nav = p.nav();
       EXPECT_EQ(nav.Timer1.interval(), 350u);
       EXPECT_EQ(selectedOf(p.options().BaudRate), 2);
       EXPECT_EQ(checkedOf(nav.MnuComSpeed, {4, 5, 6}), std::vector<int>{6});
       EXPECT_EQ(checkedOf(nav.MnuSetRcvr, {2, 3, 4}), std::vector<int>{4});
       EXPECT_EQ(p.gps().Comm1.settings(), "19200,n,8,1");
       EXPECT_EQ(p.IoMode(), "RS232");
     }},
    {"Rs232At9600", "[BAUD]\r\nRATE=9600,n,8,1\r\n[SERIAL]\r\nMODE=RS232\r\n",
     [](Program& p) {
       EXPECT_EQ(p.nav().Timer1.interval(), 700u);
       EXPECT_EQ(selectedOf(p.options().BaudRate), 1);
       EXPECT_EQ(checkedOf(p.nav().MnuComSpeed, {4, 5, 6}), std::vector<int>{5});
     }},
    {"Rs232At4800", "[BAUD]\r\nRATE=4800,n,8,1\r\n[SERIAL]\r\nMODE=RS232\r\n",
     [](Program& p) {
       EXPECT_EQ(p.nav().Timer1.interval(), 700u);
       EXPECT_EQ(selectedOf(p.options().BaudRate), 0);
       EXPECT_EQ(checkedOf(p.nav().MnuSetRcvr, {2, 3, 4}), std::vector<int>{2});
     }},
    {"UsbOverridesTheStoredSpeed", "[BAUD]\r\nRATE=9600,n,8,1\r\n[SERIAL]\r\nMODE=USB\r\n", expectUsbSpeedSettings},
    {"UnknownSpeedIs19200", "[BAUD]\r\nRATE=57600\r\n[SERIAL]\r\nMODE=RS232\r\n",
     [](Program& p) {
       EXPECT_EQ(p.nav().Timer1.interval(), 350u);
       EXPECT_EQ(selectedOf(p.options().BaudRate), 2);
       EXPECT_EQ(p.gps().Comm1.settings(), "19200,n,8,1") << "the port runs at the speed the menus show";
     }},
    // A malformed speed the port refuses, or a speed the menus do not offer,
    // gives way to the menus' speed: port, menus and poll interval agree.
    {"MalformedSpeedOf9600", "[BAUD]\r\nRATE=9600,x,8,1\r\n[SERIAL]\r\nMODE=RS232\r\n",
     [](Program& p) {
       // Only the speed is compared: the x is no parity the port accepts, so the framing is
       // replaced, but the readable 9600 survives.
       EXPECT_EQ(platform::baudOfSettings(p.gps().Comm1.settings()), 9600);
       EXPECT_EQ(selectedOf(p.options().BaudRate), 1);
       EXPECT_EQ(checkedOf(p.nav().MnuComSpeed, {4, 5, 6}), std::vector<int>{5});
       EXPECT_EQ(p.nav().Timer1.interval(), 700u);
     }},
    {"SpeedWithoutItsFraming", "[BAUD]\r\nRATE=4800\r\n[SERIAL]\r\nMODE=RS232\r\n",
     [](Program& p) {
       // The bare 4800 is a speed the menus offer, so it is kept and gets the framing n,8,1.
       EXPECT_EQ(p.gps().Comm1.settings(), "4800,n,8,1");
       EXPECT_EQ(selectedOf(p.options().BaudRate), 0);
       EXPECT_EQ(p.nav().Timer1.interval(), 700u);
     }},
    {"ASpeedTheMenusDoNotOffer", "[BAUD]\r\nRATE=38400,n,8,1\r\n[SERIAL]\r\nMODE=RS232\r\n",
     [](Program& p) {
       // This string is well formed, yet no menu item could show 38400, so the load falls back to
       // 19200 as it does for an unknown speed.
       EXPECT_EQ(p.gps().Comm1.settings(), "19200,n,8,1");
       EXPECT_EQ(checkedOf(p.nav().MnuComSpeed, {4, 5, 6}), std::vector<int>{6});
       EXPECT_EQ(p.nav().Timer1.interval(), 350u);
     }},
    {"AnotherFramingIsKept", "[BAUD]\r\nRATE=4800,e,7,1\r\n[SERIAL]\r\nMODE=RS232\r\n",
     [](Program& p) {
       // The framing is replaced only when the port refuses it. Here both the port and the menus
       // can take the value, so e,7,1 stays.
       EXPECT_EQ(p.gps().Comm1.settings(), "4800,e,7,1");
       EXPECT_EQ(selectedOf(p.options().BaudRate), 0);
     }},
    {"Nmea", "[DATA]\r\nTYPE=NMEA\r\n[SERIAL]\r\nMODE=RS232\r\n",
     [](Program& p) {
       NavigationFm& nav = p.nav();
       EXPECT_EQ(selectedOf(p.options().GPSDataType), 0);
       // Window item 2 and the mask angle controls are enabled with binary data, as the NoFile
       // case shows, and must be disabled for NMEA.
       EXPECT_FALSE(nav.MnuWindowType[2].enabled());
       EXPECT_FALSE(p.satellites().SatMaskAngEntry.enabled());
       EXPECT_FALSE(p.satellites().SatMaskAngSet.enabled());
       EXPECT_EQ(checkedOf(nav.MnuSetRcvr, {0, 1}), std::vector<int>{0});
       EXPECT_FALSE(nav.mnuMessage.enabled());
     }},
    {"LowerCaseTypeAndModeDoNotMatch", "[DATA]\r\nTYPE=nmea\r\n[SERIAL]\r\nMODE=rs232\r\n",
     [](Program& p) {
       // The comparison is case sensitive. An unmatched text acts like a missing one, giving
       // binary data and the USB bus.
       EXPECT_EQ(selectedOf(p.options().GPSDataType), 1);
       EXPECT_EQ(selectedOf(p.options().IO_Mode), 1);
       // The bus text follows the selected button.
       EXPECT_EQ(p.IoMode(), "USB");
     }},
    {"LatLonDegreesAndMinutes", "[UNITS]\r\nLATLON=2\r\n",
     [](Program& p) {
       EXPECT_EQ(p.ui.LatLonFormat, 2);
       // The button index is the format minus one: format 2 selects button 1.
       EXPECT_EQ(selectedOf(p.options().Units), 1);
     }},
    {"LatLonSeconds", "[UNITS]\r\nLATLON= 3\r\n",
     [](Program& p) {
       // The blank before the 3 does not spoil the number.
       EXPECT_EQ(p.ui.LatLonFormat, 3);
       EXPECT_EQ(selectedOf(p.options().Units), 2);
     }},
    {"LatLonZeroIsDegrees", "[UNITS]\r\nLATLON=0\r\n",
     [](Program& p) {
       // Formats run from 1 to 3; a value on either side, 0 here and 4 in the next case, becomes
       // 1.
       EXPECT_EQ(p.ui.LatLonFormat, 1);
       EXPECT_EQ(selectedOf(p.options().Units), 0);
     }},
    {"LatLonFourIsDegrees", "[UNITS]\r\nLATLON=4\r\n", [](Program& p) { EXPECT_EQ(p.ui.LatLonFormat, 1); }},
    {"Entries",
     "[GPS]\r\nINIT_UTC_OF=-5\r\nINIT_UTC_MI=45\r\nINIT_UTC_HR=24\r\nINIT_UTC_DY= 7\r\nINIT_UTC_MO=13\r\n"
     "INIT_UTC_YR=\" 2001\"\r\nINIT_LAT=33d 30m 0s\r\nINIT_LON=-117d 45m 30s\r\nINIT_ALT=150.25\r\n"
     "INIT_SPD=12.5\r\nINIT_DIR=90\r\nSAT_MASK_ANG=+/- 90 degrees\r\nERR_EHPE=0.5\r\nERR_EVPE=abc\r\n",
     [](Program& p) {
       NavigationFm& nav = p.nav();
       EXPECT_EQ(nav.NavUTCOffset.caption(), "-5");
       EXPECT_EQ(nav.NavUTCOffsetUpDown.value(), -5);
       // The hour's range includes 24, so the value is not lowered to 23.
       EXPECT_EQ(nav.NavUTCHrUpDown.value(), 24);
       EXPECT_EQ(nav.NavUTCDay.caption(), "7");  // values are trimmed as the profile reads them
       // 13 is above the range and is lowered to 12.
       EXPECT_EQ(nav.NavUTCMonthUpDown.value(), 12);
       // Quotes protect the leading blank from the trimming that the unquoted day went through;
       // the up-down still reads 2001 from it.
       EXPECT_EQ(nav.NavUTCYear.caption(), " 2001");
       EXPECT_EQ(nav.NavUTCYearUpDown.value(), 2001);
       EXPECT_EQ(nav.NavUTCMinUpDown.value(), 45);
       // Entry texts arrive unchanged and unchecked, even the abc further down. Only their length
       // is limited: the last case of the table stores 40 digits and gets the first 31 back.
       EXPECT_EQ(nav.NavInitPosLAT.text(), "33d 30m 0s");
       EXPECT_EQ(nav.NavInitPosLON.text(), "-117d 45m 30s");
       EXPECT_EQ(nav.NavInitPosALT.text(), "150.25");
       EXPECT_EQ(nav.NavInitVelSpd.text(), "12.5");
       EXPECT_EQ(nav.NavInitVelDir.text(), "90");
       EXPECT_EQ(p.satellites().SatMaskAngEntry.text(), "+/- 90 degrees");
       EXPECT_EQ(p.errors().ErrEHPE_Entry.text(), "0.5");
       EXPECT_EQ(p.errors().ErrEVPE_Entry.text(), "abc");
     }},
    {"LongValuesAreCut", "[GPS]\r\nINIT_LAT=0123456789012345678901234567890123456789\r\n",
     [](Program& p) { EXPECT_EQ(p.nav().NavInitPosLAT.text(), "0123456789012345678901234567890"); }},
};

INSTANTIATE_TEST_SUITE_P(Table, SettingsLoad, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the order in which the load reads and applies the keys ---

// What the load has applied when each of its steps with a handler runs.
struct LoadProgress {
  std::string step;
  // One flag per key or group of keys, declared in the order in which the load applies them, so a
  // correct run fills each row from the left.
  bool utc, latLon, entries, speed, dataType, bus, maskAngle, thresholds;
  bool operator==(const LoadProgress&) const = default;
};

// Lets googletest print the rows by name when the comparison fails, instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const LoadProgress& s) {
  return os << s.step << ": utc " << s.utc << " latlon " << s.latLon << " entries " << s.entries << " speed "
            << s.speed << " type " << s.dataType << " bus " << s.bus << " mask " << s.maskAngle << " thresholds "
            << s.thresholds;
}

// Each key is applied before the next is read, in the order UTC entries,
// LATLON, position and velocity entries, PORT, RATE, TYPE, MODE, mask angle,
// thresholds: seen from the handlers that the PORT, TYPE and MODE steps run.
TEST_F(StartUp, TheLoadAppliesTheKeysInItsOrder) {
  // Each value is one its control does not hold before the load reaches that key; otherwise a flag
  // would be true too early and prove nothing.
  writeIni(
      "[GPS]\r\nINIT_UTC_MI=45\r\nINIT_LAT=33d 30m 0s\r\nSAT_MASK_ANG=12\r\nERR_EHPE=5\r\n[UNITS]\r\nLATLON=2\r\n"
      "[COM]\r\nPORT= 2\r\n[BAUD]\r\nRATE=4800,n,8,1\r\n[DATA]\r\nTYPE=NMEA\r\n[SERIAL]\r\nMODE=RS232\r\n");
  std::vector<LoadProgress> seen;
  auto progress = [this, &seen](const char* step) {
    seen.push_back({step, p.nav().NavUTCMin.caption() == "45", p.ui.LatLonFormat == 2,
                    p.nav().NavInitPosLAT.text() == "33d 30m 0s", p.gps().Comm1.settings() == "4800,n,8,1",
                    p.options().GPSDataType[0].value(), p.options().IO_Mode[0].value(),
                    p.satellites().SatMaskAngEntry.text() == "12", p.errors().ErrEHPE_Entry.text() == "5"});
  };
  // The hook is the first point inside the load where the test gets control. The option buttons
  // are wrapped here and not before start(), because their window is itself created during
  // start-up.
  p.hooks.MnuComPort_Click = [&](int) {
    progress("PORT");
    // The option buttons' handlers show the TYPE and MODE steps.
    auto& options = p.options();
    // The old handler is captured before the assignment replaces it, and it is called after the
    // sample, so the load goes on as it would without the test.
    options.GPSDataType.onClick = [progress, old = options.GPSDataType.onClick](int i) {
      progress("TYPE");
      old(i);
    };
    options.IO_Mode.onClick = [progress, old = options.IO_Mode.onClick](int i) {
      progress("MODE");
      old(i);
    };
  };
  start();
  // Mask angle and thresholds run no handler that could be wrapped, so they are seen only in this
  // sample after the load.
  progress("end");
  // A flag turns true in the row of its own step and stays true. Speed, for example, is false at
  // PORT and true at TYPE, so RATE was applied between them. The data type is already true in its
  // own row because the button is selected before its handler runs.
  const std::vector<LoadProgress> expected{
      {"PORT", true, true, true, false, false, false, false, false},
      {"TYPE", true, true, true, true, true, false, false, false},
      {"MODE", true, true, true, true, true, true, false, false},
      {"end", true, true, true, true, true, true, true, true},
  };
  EXPECT_EQ(seen, expected);
}

// The port choice lets events run in the middle of the load: File > Run
// chosen then waits until the load has finished and runs on the stored
// settings (RS232 at 19200 with binary data), not on the design's.
TEST_F(StartUp, RunChosenWhileTheSettingsLoadRunsOnceTheyAreLoaded) {
  writeIni("[COM]\r\nPORT= 1\r\n[BAUD]\r\nRATE=19200,n,8,1\r\n[DATA]\r\nTYPE=BINARY\r\n"
           "[SERIAL]\r\nMODE=RS232\r\n");
  // Starts as true so that the assertion after start() also fails if the posted click never ran
  // during the load.
  bool loaded = true;
  // The posted call waits in the loop until the port choice lets events run. MODE is applied after
  // PORT, so the RS232 button is still unselected at that moment.
  loop().post([this, &loaded] {
    loaded = p.options().IO_Mode[0].value();
    p.nav().MnuFileTypeRun[0].click();
  });
  // A run started on the USB bus holds the program in the control's loop:
  // Stop ends it after a while, so that the test ends either way.
  loop().callAfter(10000, [this] {
    if (p.nav().Timer1.enabled()) p.nav().MnuFileTypeRun[0].click();
  });
  start();
  ASSERT_FALSE(loaded);  // the click came while the load ran
  // The click was remembered, not carried out: start() returns with the program stopped, and the
  // next round of events starts the run.
  EXPECT_FALSE(p.running());
  loop().doEvents();
  EXPECT_TRUE(p.running());
  EXPECT_TRUE(p.options().IO_Mode[0].value());
  EXPECT_TRUE(p.gps().Comm1.portOpen());
  EXPECT_EQ(p.gps().Comm1.settings(), "19200,n,8,1");
  EXPECT_EQ(p.nav().Timer1.interval(), 350u);
  EXPECT_TRUE(p.nav().mnuMessage.enabled());
  // The serial start's three output enables, 1102, 1003 and 1012.
  std::vector<int> ids;
  const auto words = wordsSent();
  // The word after each 0x81FF is taken as the message number. Comparing i + 1 with the size keeps
  // that read in range and also copes with no words at all.
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i] == 0x81FF) ids.push_back(words[i + 1]);
  }
  EXPECT_EQ(ids, (std::vector<int>{1102, 1003, 1012}));
  EXPECT_TRUE(prompts().log().empty());
}

// --- the stored port goes through the Com menu's port choice ---

struct PortCase {
  const char* name;
  const char* stored;
  // The menu indexes expected, in order; an empty list means the port choice must not be called.
  std::vector<int> calls;
};

class PortSetting : public uitest::UiTest, public ::testing::WithParamInterface<PortCase> {};

TEST_P(PortSetting, ChoosesThePortThroughTheComMenu) {
  std::vector<int> calls;
  // Replaces the real port choice, so the test sees only which index the load asks for. It must be
  // in place before start().
  p.hooks.MnuComPort_Click = [&](int i) { calls.push_back(i); };
  writeIni(std::string("[COM]\r\nPORT=") + GetParam().stored + "\r\n");
  start();
  EXPECT_EQ(calls, GetParam().calls);
}

// The index is the stored number minus one: " 3" gives 2 and "1" gives 0. Zero, an empty text, a
// text without a number and 5 lead to no call, so the port is left alone.
INSTANTIATE_TEST_SUITE_P(Table, PortSetting,
                         ::testing::Values(PortCase{"Com3", " 3", {2}}, PortCase{"Com1", "1", {0}},
                                           PortCase{"Zero", "0", {}}, PortCase{"Empty", "", {}},
                                           PortCase{"NoNumber", "abc", {}}, PortCase{"Com5", "5", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the data lamp ---

class DataLamp : public uitest::UiTest {};

TEST_F(DataLamp, StartsAndStopsTheRun) {
  start();
  NavigationFm& nav = p.nav();
  // The lamp is a toggle: the same click starts a stopped program and stops a running one. Port,
  // timer, both lamps and the menu caption have to change together in each direction.
  nav.dataRx.click();
  EXPECT_TRUE(p.running());
  EXPECT_TRUE(p.gps().Comm1.portOpen());
  EXPECT_TRUE(nav.Timer1.enabled());
  EXPECT_EQ(nav.dataRx.backColor(), forms::color::kGreen);
  EXPECT_EQ(p.gps().LED.backColor(), forms::color::kGreen);
  EXPECT_EQ(nav.MnuFileTypeRun[0].caption(), "&Stop");
  nav.dataRx.click();
  EXPECT_FALSE(p.running());
  EXPECT_FALSE(p.gps().Comm1.portOpen());
  EXPECT_FALSE(nav.Timer1.enabled());
  EXPECT_EQ(nav.dataRx.backColor(), forms::color::kRed);
  EXPECT_EQ(p.gps().LED.backColor(), forms::color::kRed);
  EXPECT_EQ(nav.MnuFileTypeRun[0].caption(), "&Run");
}

TEST_F(DataLamp, APortThatDoesNotOpenLeavesEverythingStopped) {
  // Auto-run left the port open, so opening it again fails.
  userSettings().saveSetting("AutoRun", "RunFlag", "AutoRun", "True");
  start();
  NavigationFm& nav = p.nav();
  prompts().expect("Could not open port", "Skytally");
  nav.dataRx.click();
  // A failed open must leave no half-started run: the timer stays off, both lamps stay red and the
  // menu still offers Run, so the user can try again.
  EXPECT_FALSE(p.running());
  EXPECT_FALSE(nav.Timer1.enabled());
  EXPECT_EQ(nav.dataRx.backColor(), forms::color::kRed);
  EXPECT_EQ(p.gps().LED.backColor(), forms::color::kRed);
  EXPECT_EQ(nav.MnuFileTypeRun[0].caption(), "&Run");
}

TEST_F(DataLamp, DoubleClickOnTheFileNameStartsRecording) {
  int calls = 0;
  // Stands in for the recording itself, so the test covers only the path from the double click to
  // the hook, and that it is taken once.
  p.hooks.RecordLiveData = [&] { ++calls; };
  start();
  p.nav().LogFileName.dblClick();
  EXPECT_EQ(calls, 1);
}

TEST_F(StartUp, ClosingTheMainWindowEndsTheProgram) {
  start();
  // The end of the program is an exception that travels out of the close call, as it does out of
  // start() for a second instance.
  EXPECT_THROW(p.forms.closeBox("NavigationFm"), platform::ProgramEnded);
}

}  // namespace
