// The Test window and the test options: start-up of the bench, the display
// at load, the options, the menus, RUN's unit dispatch and the USB front
// half, STOP, the watchdog, loops and the report row.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "commands/settings_ini.h"
#include "link/delay.h"
#include "prodtest/core.h"
#include "prodtest/forms.h"
#include "prodtest/meter.h"
#include "prodtest/window.h"
#include "tests/prodtest/bench_fixture.h"
#include "tests/support/pipe_wait.h"
#include "ui/about_splash.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"

namespace prodtesting {
namespace {

namespace prodtest = skytally::prodtest;
namespace commands = skytally::commands;
using Status = StatusRecorder::Status;

// Reads in binary, so the "\r\n" line ends the log tests compare stay as written. A file that does
// not exist reads as an empty string, not as an error.
std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using TestWindowStartUp = BenchTest;

// The first testForm() call builds the window, and its load does the port writes and GPIB calls.
// So t0 has to be read before that call, or the expected times would be off by the 100 ms the load
// takes.
TEST_F(TestWindowStartUp, PutsTheFixtureAndTheBusIntoAKnownState) {
  const std::uint64_t t0 = loop().elapsed();
  p.testForm();
  EXPECT_EQ(writes(), (std::vector<Write>{{t0, 643, 0x80}, {t0 + 100, 642, 0}}));
  // The whole GPIB sequence falls after the 100 ms pause and takes no virtual time itself. The
  // order counts as well as the content: the registration comes before the first bus call, and the
  // device at address 22 is opened before it is cleared.
  const std::vector<GpibCall> expected{{t0 + 100, "RegisterGpibGlobalsForThread() -> 0"},
                                       {t0 + 100, "ibtmo(0,12)"},
                                       {t0 + 100, "ibdev(0,22,0,12,1,0)"},
                                       {t0 + 100, "ibclr(0)"},
                                       {t0 + 100, "SendIFC(0)"},
                                       {t0 + 100, "DevClear(0,10)"}};
  EXPECT_EQ(gpibCalls, expected);
  EXPECT_TRUE(p.forms.isLoaded("SampleMain"));
  EXPECT_TRUE(p.forms.isLoaded("frmOptions"));
  EXPECT_FALSE(p.forms.find("SampleMain")->visible());
  EXPECT_FALSE(p.testForm().visible());
}

TEST_F(TestWindowStartUp, LoadShowsTheIdleDisplay) {
  prodtest::Test& t = p.testForm();
  EXPECT_EQ(t.caption(), "Velmira USB GPS System Test : ZR41-K200-009.DM Rev A");
  // These labels share one placeholder. TstFWdate is checked apart from them because its
  // placeholder has a leading blank.
  for (forms::Label* l : {&t.TstSolution, &t.TstDate, &t.TstTime, &t.TstSetTime, &t.TstTTFF, &t.TstFWrev,
                          &t.TstSpeedCur, &t.TstSpeedAvg, &t.TstRateCur, &t.TstRateAvg, &t.TstFOM, &t.TstEHPE,
                          &t.TstEVPE, &t.TstEHVE, &t.TstE3DPE, &t.TstETE, &t.TstPosLat, &t.TstPosLon,
                          &t.TstPosHgt, &t.TstNavMode}) {
    EXPECT_EQ(l->caption(), "- - -") << l->name();
  }
  EXPECT_EQ(t.TstFWdate.caption(), " - - -");
  EXPECT_EQ(t.TstProgress.value(), 0);
  EXPECT_EQ(t.TstSatList.listCount(), 0);
  EXPECT_EQ(t.TstStatus.caption(), "Test Status: Stopped");
  EXPECT_EQ(t.TstStatus.backColor(), 0xC0C0C0u);
  EXPECT_EQ(t.TstTimeLog.caption(), "Test Time = 000 sec");
  EXPECT_EQ(t.TstRun.caption(), "RUN");
  EXPECT_EQ(t.TstStop.caption(), "STOP");
  // The timer is off while no test runs. Its period is 25 s, and since a halt needs two ticks that
  // see the same test time, a stalled test can go on for up to two periods.
  EXPECT_FALSE(t.Watchdog.enabled());
  EXPECT_EQ(t.Watchdog.interval(), 25000u);
  EXPECT_EQ(t.mnuTestFileType[1].caption(), "&Goto Skytally");
  EXPECT_EQ(t.mnuTestOptionsType[3].caption(), "&Number of Loops to Run...");
}

// One stored site value and what loading the Test window makes of it.
struct SiteRow {
  const char* name;
  const char* stored;  // nullptr: no key
  // Index into OpTestLocation. It must be 0 or 1, because the test reads the other button as 1 -
  // selected.
  int selected;
  // Whether restoring the site loads the options window. That happens only for a site name the
  // program knows; otherwise button 0 is simply the state the window has when it is loaded later.
  bool optionsLoaded;
};

class TestSite : public BenchTest, public ::testing::WithParamInterface<SiteRow> {};

// The order matters: isLoaded has to be asked before testOptions(), since that call loads the
// window itself and would hide the difference between a restored and an unread site. The unit type
// is button 1 whatever the site.
TEST_P(TestSite, IsRestoredFromTheSettingsFile) {
  if (GetParam().stored != nullptr) commands::WriteIniValue(p, commands::ini::TestAt, GetParam().stored);
  p.testForm();
  EXPECT_EQ(p.forms.isLoaded("TestOptions"), GetParam().optionsLoaded);
  EXPECT_TRUE(p.testOptions().OpTestLocation[GetParam().selected].value());
  EXPECT_FALSE(p.testOptions().OpTestLocation[1 - GetParam().selected].value());
  EXPECT_TRUE(p.testOptions().OpUutType[1].value());
}

// The match is exact: "klt" is treated like an empty or absent key. "DUNMORE" and an absent key
// both end at button 0, and only optionsLoaded tells them apart.
INSTANTIATE_TEST_SUITE_P(Table, TestSite,
                         ::testing::Values(SiteRow{"Klt", "KLT", 1, true}, SiteRow{"LowerCase", "klt", 0, false},
                                           SiteRow{"Empty", "", 0, false}, SiteRow{"Absent", nullptr, 0, false},
                                           SiteRow{"Dunmore", "DUNMORE", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

using TestOptionsWindow = BenchTest;

// A click writes the setting at once, without waiting for the window to close. The names stored
// here are the two that the Test window recognises when it restores the site.
TEST_F(TestOptionsWindow, SiteClicksAreStored) {
  prodtest::TestOptions& o = p.testOptions();
  EXPECT_EQ(o.caption(), "Velmira GPS System Test - Options");
  o.OpTestLocation[1].click();
  EXPECT_EQ(commands::ReadIniValue(p, commands::ini::TestAt), "KLT");
  o.OpTestLocation[0].click();
  EXPECT_EQ(commands::ReadIniValue(p, commands::ini::TestAt), "DUNMORE");
}

// The second click turns the printer off again, so the modes have to follow the box in both
// directions and not just be enabled once.
TEST_F(TestOptionsWindow, PrinterOnEnablesThePrintModes) {
  prodtest::TestOptions& o = p.testOptions();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(o.TstOpPrintMode[i].enabled());
  o.TstOpPrinterOn.click();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(o.TstOpPrintMode[i].enabled());
  o.TstOpPrinterOn.click();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(o.TstOpPrintMode[i].enabled());
}

// Exit only hides the window. Had it been unloaded, the last testOptions() call would build a new
// one with unit type 1 selected, and the choice of type 2 would be lost.
TEST_F(TestOptionsWindow, ExitHidesItAndShowsTheTestWindowKeepingTheChoice) {
  prodtest::mnuTestOptionsType_Click(p, 0);
  prodtest::TestOptions& o = p.testOptions();
  EXPECT_TRUE(o.visible());
  o.OpUutType[2].click();
  o.mnuFileType[0].click();
  EXPECT_FALSE(o.visible());
  EXPECT_TRUE(p.testForm().visible());
  EXPECT_TRUE(p.testOptions().OpUutType[2].value());
}

class TestWindowMenus : public BenchTest {
 protected:
  // The window is loaded before the logs are cleared, so the port writes and GPIB calls of its
  // start-up do not count in tests that look at writes() or gpibCalls.
  void SetUp() override {
    BenchTest::SetUp();
    p.testForm();
    clearLogs();
  }
};

TEST_F(TestWindowMenus, HowToRunShowsTheInstructions) {
  // The meter address the operator is told, 22, is the one that start-up opens with ibdev. A
  // change to one needs the other changed too.
  prompts().expect(
      "Connect the UUT's USB Cable to the Test Adapter\r\rPlace the UUT on top of the Re-Rad Antenna Adapter\r\r"
      "Click the 'RUN' Command Button\r\r=================================\rNOTE: HP34401A DMM IEEE ADDR=22\r"
      "=================================",
      "Velmira USB Test - How To Run");
  prodtest::mnuTestHelpType_Click(p, 0);
  ASSERT_EQ(prompts().log().size(), 1u);
  EXPECT_EQ(prompts().log()[0].icon, platform::MsgIcon::Question);
}

TEST_F(TestWindowMenus, AboutAndGotoShowTheirWindows) {
  prodtest::mnuTestHelpType_Click(p, 1);
  EXPECT_TRUE(p.forms.get<skytally::ui::frmAbout>().visible());
  prodtest::mnuTestFileType_Click(p, 1);
  EXPECT_TRUE(p.forms.get<skytally::ui::frmSplash>().visible());
}

struct LoopRow {
  const char* name;
  const char* answer;
  std::int16_t count;
};
// GoogleTest would otherwise print a row as raw bytes when a case fails.
void PrintTo(const LoopRow& r, std::ostream* os) { *os << r.name; }
class LoopAnswers : public ::testing::TestWithParam<LoopRow> {};
// A tie goes to the even neighbour, so 2.5 gives 2 while 3.5 gives 4. The result is 16 bits wide
// and too large a number is held at the limit: 99999 gives 32767. A negative count is kept as it
// is, and text that is not one plain number gives 0.
TEST_P(LoopAnswers, RoundHalfToEven) { EXPECT_EQ(prodtest::LoopCountOf(GetParam().answer), GetParam().count); }
INSTANTIATE_TEST_SUITE_P(Table, LoopAnswers,
                         ::testing::Values(LoopRow{"TwoAndAHalf", "2.5", 2}, LoopRow{"ThreeAndAHalf", "3.5", 4},
                                           LoopRow{"Text", "abc", 0}, LoopRow{"Empty", "", 0},
                                           LoopRow{"TooMany", "99999", 32767}, LoopRow{"Negative", "-2", -2},
                                           LoopRow{"BlanksAround", " 4 ", 4}, LoopRow{"PlusSign", "+2", 2},
                                           // Only a number as a whole counts, not the one a text starts with.
                                           LoopRow{"NumberThenWord", "3 loops", 0},
                                           LoopRow{"NumberThenLetters", "12abc", 0},
                                           LoopRow{"Exponent", "1E3", 0}, LoopRow{"TwoNumbers", "2 3", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Cancel is not "leave it as it was": it sets the count to 0, and the loop menu then runs nothing.
TEST_F(TestWindowMenus, NumberOfLoopsAsksAndCancelGivesNone) {
  prompts().answerInput("3");
  prodtest::mnuTestOptionsType_Click(p, 3);
  ASSERT_EQ(prompts().log().size(), 1u);
  EXPECT_EQ(prompts().log()[0].text, "How many Loops would you like the Test to Run?");
  EXPECT_EQ(prompts().log()[0].title, "Test Loops");
  EXPECT_EQ(prompts().log()[0].defaultText, "1");
  EXPECT_EQ(p.test.LoopCount, 3);
  prompts().answerInput(std::nullopt);
  prodtest::mnuTestOptionsType_Click(p, 3);
  EXPECT_EQ(p.test.LoopCount, 0);
  // A typed answer that is not one number runs nothing.
  prompts().answerInput("3");
  // Puts the count back to 3, so that the 0 at the end must come from rejecting "12abc" and is not
  // left over from the cancelled dialog.
  prodtest::mnuTestOptionsType_Click(p, 3);
  prompts().answerInput("12abc");
  prodtest::mnuTestOptionsType_Click(p, 3);
  EXPECT_EQ(p.test.LoopCount, 0);
}

// Slot numbers are not column numbers. The verdict and the test time, slots 19 and 20, move up to
// columns three and four, the altitude in slot 12 comes after the longitude in slot 15, and slot
// 18 has no column. The 20 columns must stay in step with the header, so a new column has to go
// into both at the same place.
TEST_F(TestWindowMenus, ReportRowTakesTheSlotsInColumnOrder) {
  for (int i = 0; i <= 20; ++i) p.test.TestReport[static_cast<std::size_t>(i)] = "s" + std::to_string(i);
  EXPECT_EQ(prodtest::TestLogRow(p),
            "s0\ts1\ts19\ts20\ts2\ts3\ts4\ts5\ts6\ts7\ts8\ts9\ts10\ts11\ts13\ts14\ts15\ts12\ts16\ts17");
  EXPECT_EQ(prodtest::TestLogHeader(),
            "PN\tSN\tPASS/FAIL\tTEST-TIME\tBIT-RAM\tBIT-ROM\tBIT-EE\tBIT-DPR\tBIT-DSP\tBIT-SW\tCURRENT\tFW-DATE\t"
            "FW-VER\tEPOCH\tTTFF\tLATITUDE\tLONGITUDE\tALTITUDE\tSPEED\tNAV DATE");
}

TEST_F(TestWindowMenus, LogFileStartsWithTheHeader) {
  const auto path = dir() / "units.log";
  prompts().answerFile(path.string());
  prodtest::mnuTestOptionsType_Click(p, 2);
  ASSERT_EQ(prompts().log().size(), 1u);
  EXPECT_EQ(prompts().log()[0].title, "Log Test Data to a File");
  EXPECT_EQ(prompts().log()[0].defaultText, "LOG Files (*.log)|*.log");
  EXPECT_EQ(p.test.ReportToFile, 1);
  EXPECT_EQ(p.test.TestRunning, 1);
  EXPECT_EQ(fileText(path), prodtest::TestLogHeader() + "\r\n");
}

// A name typed without an extension gets ".log" added. The last check makes sure that no second,
// bare file is left beside it.
TEST_F(TestWindowMenus, ALogNamedWithoutAnExtensionIsTheLogFile) {
  prompts().answerFile((dir() / "units").string());
  prodtest::mnuTestOptionsType_Click(p, 2);
  EXPECT_EQ(p.test.ReportToFile, 1);
  EXPECT_EQ(fileText(dir() / "units.log"), prodtest::TestLogHeader() + "\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir() / "units"));
}

// Units of an earlier day stay in the log: choosing it is no replacement,
// so the dialog asks nothing about it.
TEST_F(TestWindowMenus, AnExistingLogIsAddedToWithoutAReplaceQuestion) {
  const auto path = dir() / "units.log";
  std::ofstream(path, std::ios::binary) << "earlier\r\n";
  prompts().answerFile(path.string());
  prodtest::mnuTestOptionsType_Click(p, 2);
  ASSERT_EQ(prompts().log().size(), 1u);
  const platform::FileDialogRequest& asked = prompts().log()[0].request;
  EXPECT_EQ(asked.mode, platform::FileDialogRequest::Mode::Save);
  EXPECT_FALSE(asked.confirmReplace);
  // The header is written again after the earlier rows, so a log used on several days holds one
  // header for each time it was chosen.
  EXPECT_EQ(fileText(path), "earlier\r\n" + prodtest::TestLogHeader() + "\r\n");
}

// A log that cannot be opened says why; a pipe or a folder of the name is
// refused at once (no open waits for a pipe's reader) and left as it was.
TEST_F(TestWindowMenus, LogThatCannotBeOpenedSaysWhy) {
  const auto pipe = dir() / "pipe.log";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::filesystem::create_directory(dir() / "folder.log");
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {dir() / "no-such-folder" / "units.log", "No such file or directory"},
      {pipe, "not a plain file"},
      {dir() / "folder.log", "not a plain file"}};
  // The three cases share one window, and a refusal must leave ReportToFile at 0; otherwise a
  // later run would try to write its row to a log that never opened.
  for (const auto& [path, reason] : cases) {
    SCOPED_TRACE(path.string());
    prompts().answerFile(path.string());
    prompts().expect("Could not open the test log " + path.string() + ": " + reason + ".");
    EXPECT_TRUE(testsupport::returnsWithoutWaitingOn(pipe, [this] {
      prodtest::mnuTestOptionsType_Click(p, 2);
      return true;
    }));
    EXPECT_EQ(p.test.ReportToFile, 0);
  }
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  EXPECT_TRUE(std::filesystem::is_directory(dir() / "folder.log"));
}

// ProgramEnded is how the end of the program shows up in a test. The log is closed before it is
// thrown, which is why ReportToFile is already 0, and the file holds nothing but its header.
TEST_F(TestWindowMenus, ExitEndsTheProgramWithoutARowForAnUntestedUnit) {
  const auto path = dir() / "units.log";
  prompts().answerFile(path.string());
  prodtest::mnuTestOptionsType_Click(p, 2);
  EXPECT_THROW(prodtest::mnuTestFileType_Click(p, 2), platform::ProgramEnded);
  EXPECT_EQ(fileText(path), prodtest::TestLogHeader() + "\r\n");
  EXPECT_EQ(p.test.ReportToFile, 0);
}

TEST_F(TestWindowMenus, PowerUpUsbRunsThePowerUp) {
  StatusRecorder& rec = recordStatuses();
  prodtest::mnuTestOptionsType_Click(p, 1);
  EXPECT_EQ(rec.texts().back(), "Test Status: USB Power Up Completed");
  // This menu item leaves the relays switched on, unlike a RUN, which ends by writing 0 to them.
  EXPECT_EQ(relays(), 5u);
}

// The second argument takes the relay output away while the meter stays, so the two kinds of
// trouble can be told apart.
class PowerUpMenuWithoutLumox : public BenchTest {
 protected:
  PowerUpMenuWithoutLumox() : BenchTest(Meter::WithRegistration, false) {}
};

// The power-up does not give up silently when the relays cannot be switched. Only the start of the
// text is compared, because the reason that follows depends on the failure.
TEST_F(PowerUpMenuWithoutLumox, ABoxSaysTheRelaysAreOutOfReach) {
  p.testForm();
  meterReplies("+2.0E-02\n");  // a unit powered some other way
  prompts().answer(platform::MsgAnswer::Ok);
  prodtest::mnuTestOptionsType_Click(p, 1);
  ASSERT_EQ(prompts().log().size(), 1u);
  EXPECT_TRUE(prompts().log()[0].text.starts_with("Could not switch the fixture relays.\r\n\r\n"))
      << prompts().log()[0].text;
}

using WatchdogTest = TestWindowMenus;

// The watchdog takes the seconds from the text of the time label, so the wording of that caption
// matters to it. The first tick only remembers 25; the second finds 25 again and halts. The
// handler is called directly, so no virtual time has to pass.
TEST_F(WatchdogTest, ATimeThatStandsStillHaltsTheTestAsLockedUp) {
  prodtest::Test& t = p.testForm();
  t.TstTimeLog.setCaption("Test Time =  25 sec");
  prodtest::Watchdog_Timer(p);
  EXPECT_EQ(p.test.WatchdogLastSeconds, 25);
  EXPECT_EQ(p.test.TestHalted, 0);
  prodtest::Watchdog_Timer(p);
  EXPECT_EQ(p.test.TestFailList, "Program Locked Up");
  EXPECT_EQ(p.test.TestFailed, 1);
  EXPECT_EQ(p.test.TestHalted, 1);
  // The watchdog only sets the failure text and the flags. The banner is left to the running test,
  // which shows it once it notices the halt.
  EXPECT_EQ(t.TstStatus.backColor(), 0xC0C0C0u);
}

// The second tick sees 50 where 25 was remembered, stores the new value and leaves the test
// running.
TEST_F(WatchdogTest, ATimeThatMovesOnDoesNotHalt) {
  prodtest::Test& t = p.testForm();
  t.TstTimeLog.setCaption("Test Time =  25 sec");
  prodtest::Watchdog_Timer(p);
  t.TstTimeLog.setCaption("Test Time =  50 sec");
  prodtest::Watchdog_Timer(p);
  EXPECT_EQ(p.test.WatchdogLastSeconds, 50);
  EXPECT_EQ(p.test.TestHalted, 0);
  EXPECT_EQ(p.test.TestFailed, 0);
}

// STOP works without a test under way: it clears the progress bar, shows two statuses in a row and
// writes 0 to the relays. TestHalted has to be back at 0 afterwards, or the next RUN would start
// out halted.
TEST_F(TestWindowMenus, StopWhenIdleShowsStoppedThenTheHaltBanner) {
  prodtest::SetStatus(p, "TEST PASSED!! - Load Next UUT", prodtest::banner::kPassed);
  StatusRecorder& rec = recordStatuses();
  p.testForm().TstProgress.setValue(40);
  prodtest::TstStop_Click(p);
  EXPECT_EQ(p.testForm().TstProgress.value(), 0);
  const std::vector<Status> expected{{"Test Status: Stopped", prodtest::banner::kStopped},
                                     {"TEST HALTED!! - Stop Selected by User", prodtest::banner::kFailed}};
  EXPECT_EQ(rec.statuses, expected);
  EXPECT_EQ(p.test.TestHalted, 0);
  EXPECT_EQ(writes().back().value, 0u);
}

// RUN of a USB unit, its front half on the simulated bench.
class UsbRun : public TestWindowMenus {
 protected:
  // t0 is taken after the window has loaded, so the 100 ms of its start-up are not part of the
  // run's times. Button 1 is the USB unit type that RUN dispatches on.
  void SetUp() override {
    TestWindowMenus::SetUp();
    t0 = loop().elapsed();
    p.testOptions().OpUutType[1].setValue(true);
  }
  std::uint64_t t0 = 0;
};

// The meter's +1.0E-02 A is reported as 10.00 mA, which is out of limits. The run is then cut
// short: the relays go off at 5600 ms and RUN returns at 5700 ms.
TEST_F(UsbRun, CurrentOutOfLimitsEndsTheRunWithTheFailureBanner) {
  meterReplies("+1.0E-02\n");
  const auto path = dir() / "units.log";
  prompts().answerFile(path.string());
  prodtest::mnuTestOptionsType_Click(p, 2);
  clearLogs();
  t0 = loop().elapsed();
  StatusRecorder& rec = recordStatuses();
  prodtest::TstRun_Click(p);

  const std::vector<Status> statuses{{"Test Status: Power Up External Supply...", prodtest::banner::kUnderWay},
                                     {"Test Status: Measure UUT Current...", prodtest::banner::kUnderWay},
                                     {"TEST FAILED!! - PS Current Test", prodtest::banner::kFailed}};
  EXPECT_EQ(rec.statuses, statuses);
  // Stops the test here if too little was recorded, since end() - 2 below would otherwise point
  // before the start of the vector.
  ASSERT_GE(rec.progress.size(), 2u);
  EXPECT_EQ(std::vector<int>(rec.progress.end() - 2, rec.progress.end()), (std::vector<int>{2, 4}));
  EXPECT_EQ(writes().back(), (Write{t0 + 5600, 642, 0}));
  EXPECT_EQ(loop().elapsed(), t0 + 5700);
  EXPECT_EQ(p.test.TestReport[19], "TEST FAILED!! - PS Current Test");
  // Whole seconds, cut and not rounded: a run of 5.7 s is reported as 5.
  EXPECT_EQ(p.test.TestReport[20], "5");
  EXPECT_EQ(p.test.TestReport[0], "ZR41-M300-007");
  EXPECT_EQ(p.test.TestReport[8], "10.00");
  EXPECT_EQ(p.testForm().TstTimeLog.caption(), "Test Time = 5 sec");
  EXPECT_EQ(p.test.TestRunning, 0);
  EXPECT_EQ(prompts().beeps(), 20);
  EXPECT_FALSE(p.testForm().Watchdog.enabled());
  // RUN sets the main window's options itself: USB as the port and NMEA as the data type. They
  // stay that way after a failed test.
  EXPECT_TRUE(p.options().IO_Mode[1].value());
  EXPECT_TRUE(p.options().GPSDataType[0].value());
  EXPECT_EQ(p.IoMode(), "USB");
  // Slots the run never reached stay empty but keep their tabs, so the row still has 20 columns:
  // six empty ones lie between the time and the current, and nine follow the current.
  const std::string row = p.test.TestReport[0] + "\t\tTEST FAILED!! - PS Current Test\t5\t\t\t\t\t\t\t10.00\t\t\t\t\t\t\t\t\t";
  EXPECT_EQ(fileText(path), prodtest::TestLogHeader() + "\r\n" + row + "\r\n");
}

// TstRun_Click keeps the loop turning while it waits, so the STOP at 1.5 s is handled inside the
// RUN call. RUN returns only at 3.2 s, without having touched the meter, and must not add a second
// banner of its own.
TEST_F(UsbRun, StopDuringThePowerUpEndsItOnceWithTheHaltBanner) {
  loop().callAfter(1500, [&] { prodtest::TstStop_Click(p); });
  StatusRecorder& rec = recordStatuses();
  prodtest::TstRun_Click(p);
  const std::vector<std::string> expected{"Test Status: Power Up External Supply...", "Test Status: Stopped",
                                          "TEST HALTED!! - Stop Selected by User"};
  EXPECT_EQ(rec.texts(), expected);
  EXPECT_TRUE(gpibCalls.empty());
  EXPECT_EQ(loop().elapsed(), t0 + 3200);
  EXPECT_EQ(p.test.TestRunning, 0);
  EXPECT_EQ(p.test.TestHalted, 0);
}

// A missing receiver ends the run with a plain status line, not with the "TEST FAILED!!" banner
// that a failed measurement gets.
TEST_F(UsbRun, NoReceiverFailsToInitializeAndABoxSaysWhy) {
  fakeUsb().setDevicePresent(false);
  prompts().answer(platform::MsgAnswer::Ok);
  prodtest::TstRun_Click(p);
  EXPECT_EQ(p.testForm().TstStatus.caption(), "Test Status: FAILED to Initialize USB");
  EXPECT_EQ(p.test.TestRunning, 0);
  ASSERT_EQ(prompts().log().size(), 1u);
  EXPECT_EQ(prompts().log()[0].text, "Could not reach the USB receiver.\r\n\r\nUSB receiver not found");
}

// A meter that cannot be read fails the same step as a current out of limits, with the same
// banner. The difference shows in the box and in slot 8, which stays empty here but holds "10.00"
// after a real reading.
TEST_F(UsbRun, AMeterThatIsOffFailsAtTheCurrentAndABoxNamesTheFailedCall) {
  meterAt(-1);
  const auto path = dir() / "units.log";
  prompts().answerFile(path.string());
  prodtest::mnuTestOptionsType_Click(p, 2);
  prompts().expect(
      "Could not read the multimeter.\r\n\r\n"
      "Send \"CONF:CURR:DC 500MA\" to address 22 failed: ENOL, no listener at the address (ibsta 0x8000, iberr 2)");
  prodtest::TstRun_Click(p);
  EXPECT_EQ(p.testForm().TstStatus.caption(), "TEST FAILED!! - PS Current Test");
  EXPECT_EQ(prompts().log().size(), 2u);  // the log file's dialog and the one box
  // No measured value in the unit's row.
  EXPECT_EQ(p.test.TestReport[8], "");
}

class UsbRunWithoutTheMeterLibrary : public BenchTest {
 protected:
  UsbRunWithoutTheMeterLibrary() : BenchTest(Meter::Missing) {}
};

TEST_F(UsbRunWithoutTheMeterLibrary, FailsAtTheCurrentAndABoxNamesTheLibrary) {
  p.testOptions().OpUutType[1].setValue(true);
  prompts().answer(platform::MsgAnswer::Ok);
  prodtest::TstRun_Click(p);
  EXPECT_EQ(p.testForm().TstStatus.caption(), "TEST FAILED!! - PS Current Test");
  // Counts the boxes since the start of the test, so loading the window without the library must
  // not raise one of its own.
  ASSERT_EQ(prompts().log().size(), 1u);
  const std::string& text = prompts().log()[0].text;
  EXPECT_TRUE(text.starts_with("Could not read the multimeter.\r\n\r\n")) << text;
  EXPECT_NE(text.find("/nonexistent/libgpib.so.0"), std::string::npos) << text;
  // Told once: the next RUN that meets the same trouble tells it again.
  prompts().answer(platform::MsgAnswer::Ok);
  prodtest::TstRun_Click(p);
  EXPECT_EQ(prompts().log().size(), 2u);
}

// A count of 0 is what a cancelled or unreadable answer leaves behind. The loop menu must then
// return at once: no status and no virtual time used.
TEST_F(UsbRun, LoopCountZeroRunsNothing) {
  p.test.LoopCount = 0;
  StatusRecorder& rec = recordStatuses();
  prodtest::mnuTestFileType_Click(p, 0);
  EXPECT_TRUE(rec.statuses.empty());
  EXPECT_EQ(loop().elapsed(), t0);
}

// A pass takes 5.7 s and the pause 6 s, so passes start at 0, 11.7 and 23.4 s. The run ends at
// 29.1 s, which shows that no pause follows the last pass. The log is closed after the loop, not
// between passes, so the header appears once.
TEST_F(UsbRun, LoopsRunTestsSixSecondsApartAndCloseTheLog) {
  meterReplies("+1.0E-02\n");  // each pass fails at the current: 5.7 s
  const auto path = dir() / "units.log";
  prompts().answerFile(path.string());
  prodtest::mnuTestOptionsType_Click(p, 2);
  clearLogs();
  t0 = loop().elapsed();
  p.test.LoopCount = 3;
  prodtest::mnuTestFileType_Click(p, 0);
  std::vector<std::uint64_t> starts;
  for (const auto& w : writes()) {
    // A pass writes to port 643 once, at its start, so these writes mark where the passes begin.
    if (w.port == 643) starts.push_back(w.ms - t0);
  }
  EXPECT_EQ(starts, (std::vector<std::uint64_t>{0, 11700, 23400}));
  EXPECT_EQ(loop().elapsed(), t0 + 23400 + 5700);
  EXPECT_EQ(p.test.ReportToFile, 0);
  std::istringstream lines(fileText(path));
  int rows = 0;
  for (std::string line; std::getline(lines, line);) ++rows;
  EXPECT_EQ(rows, 4);  // the header and three units
}

// The second pass runs from 11.7 to 17.4 s, so a STOP at 12 s lands inside it. It ends that pass
// and also the loop, and the third pass never starts.
TEST_F(UsbRun, LoopsStopAtAPassThatWasStopped) {
  meterReplies("+1.0E-02\n");
  p.test.LoopCount = 3;
  loop().callAfter(12000, [&] { prodtest::TstStop_Click(p); });
  prodtest::mnuTestFileType_Click(p, 0);
  int passes = 0;
  for (const auto& w : writes()) passes += w.port == 643 ? 1 : 0;
  EXPECT_EQ(passes, 2);
}

// RUN of a serial unit: the port, the menus and the settings for its type.
struct SerialUnitRow {
  const char* name;
  // Index into OpUutType.
  int uutType;
  const char* settings;
  // Whether RUN selects the binary data type, GPSDataType[1].
  bool binary;
  // The item of MnuComSpeed that must be ticked for the speed in settings.
  int speedItem;
};

class SerialRunSetUp : public TestWindowMenus, public ::testing::WithParamInterface<SerialUnitRow> {};

// Making the port unavailable ends the run as soon as it tries to open it, which leaves the
// prepared options, menus and settings in place to be checked.
TEST_P(SerialRunSetUp, PreparesThePortForTheUnitType) {
  p.testOptions().OpUutType[GetParam().uutType].setValue(true);
  p.gps();
  port().setAvailable(1, false);  // the serial test then stops at its port: no box is scripted
  prompts().expect("Could not open port.");
  prodtest::TstRun_Click(p);
  EXPECT_TRUE(p.options().IO_Mode[0].value());
  EXPECT_EQ(p.options().GPSDataType[1].value(), GetParam().binary);
  EXPECT_EQ(p.gps().Comm1.settings(), GetParam().settings);
  // Goes through the neighbouring speeds too, so that a tick left on an old item fails the test as
  // well as a missing one.
  for (int item = 4; item <= 6; ++item) {
    EXPECT_EQ(p.nav().MnuComSpeed[item].checked(), item == GetParam().speedItem) << item;
  }
  // The unit's settings are also saved to the settings file and replace what was stored there.
  EXPECT_EQ(commands::ReadIniValue(p, commands::ini::BaudRate), GetParam().settings);
  EXPECT_EQ(p.test.TestRunning, 0);
  EXPECT_FALSE(p.testForm().Watchdog.enabled());
}

// The two types differ in everything RUN prepares: type 2 gets 9600 baud, binary data and menu
// item 5, type 0 gets 4800 baud, no binary data and item 4.
INSTANTIATE_TEST_SUITE_P(Table, SerialRunSetUp,
                         ::testing::Values(SerialUnitRow{"Ombrel", 2, "9600,n,8,1", true, 5},
                                           SerialUnitRow{"SerialVelmira", 0, "4800,n,8,1", false, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace prodtesting
