// Recording live data: the file choice, the record file and its settings
// file, the line writers, the settings kept whole from the start, the end of
// a recording (Stop, Exit, a new choice, a 1PPS log in the same slot) and the
// failures that stop a recording while the live view goes on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "commands/pps_log.h"
#include "commands/record.h"
#include "commands/run_choice.h"
#include "commands/settings_ini.h"
#include "tests/commands/record_fixture.h"
#include "tests/link/link_fixture.h"
#include "tests/support/file_size_limit.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/views.h"

namespace {

using recordtest::RecordReplayTest;
using skytally::commands::kRecordFile;

// Message 1000 with the data words 1234 and ABCD, on the wire.
const linktest::Bytes kMsg1000Wire = linktest::hexBytes("FF 81 E8 03 02 00 00 00 17 7A 34 12 CD AB FF 41");
const std::string kMsg1000Line = "81FF03E8000200007A171234ABCD41FF";

class Recording : public RecordReplayTest {
 protected:
  // Sets every entry a recording keeps to a known text.
  void fillEntries() {
    auto& nav = p.nav();
    nav.NavUTCOffset.setCaption("-7");
    nav.NavUTCMin.setCaption("30");
    nav.NavUTCHr.setCaption("12");
    nav.NavUTCDay.setCaption("18");
    nav.NavUTCMonth.setCaption("9");
    nav.NavUTCYear.setCaption("2000");
    nav.NavInitPosLAT.setText("33d 45m 0s");
    nav.NavInitPosLON.setText("-117d 49m 48s");
    nav.NavInitPosALT.setText("150");
    nav.NavInitVelSpd.setText("0");
    nav.NavInitVelDir.setText("90");
    p.satellites().SatMaskAngEntry.setText("5");
    p.errors().ErrEHPE_Entry.setText("100");
    p.errors().ErrEVPE_Entry.setText("200");
  }
};

// --- the file choice ---

// The settings file is whole before the recording's first line: a recording
// cut off at any point (the program killed) replays.
TEST_F(Recording, ChoosingAFileReplacesItAndItsSettingsFileWholeAndStartsLogging) {
  startWith("BINARY", "RS232");
  fillEntries();
  const std::string gps = file("run1.gps"), ini = file("run1.ini");
  writeFile(gps, "an older recording\r\n");
  writeFile(ini, "[GPS]\r\nINIT_LAT=1\r\nOTHER=2\r\n");
  chooseRecordFile(gps);

  ASSERT_EQ(prompts().log().size(), 1u);  // no question about the older files
  EXPECT_EQ(prompts().log()[0].text, "Record Live Data to File");
  EXPECT_EQ(prompts().log()[0].defaultText, "GPS Files (*.gps)|*.gps");
  // The older settings are gone; the 17 keys are there (in full below).
  const std::string settings = contents(ini);
  EXPECT_TRUE(settings.starts_with("[GPS]\r\nINIT_UTC_OF=-7\r\n")) << settings;
  EXPECT_TRUE(settings.ends_with("NMEA_BINARY=1\r\nRS232_USB=0\r\nBAUD=1\r\n")) << settings;
  EXPECT_EQ(settings.find("OTHER="), std::string::npos) << settings;
  EXPECT_EQ(contents(gps), ini + "\r\n");
  EXPECT_EQ(p.rec.RecordActive(), 1);
  EXPECT_EQ(p.nav().LogFileName.text(), gps);
  EXPECT_EQ(p.nav().LogFileNameStatus.caption(), "LOGGING");
  EXPECT_EQ(p.rec.FileDialogCancelled(), 0);
}

TEST_F(Recording, CancelOrAnEmptyNameEndsTheChoiceWithEmptyTexts) {
  startWith("BINARY", "RS232");
  for (const std::optional<std::string>& answer : {std::optional<std::string>(), std::optional<std::string>("")}) {
    skytally::commands::NoteFileDialog(p, false);
    p.nav().LogFileName.setText("/data/earlier.gps");
    p.nav().LogFileNameStatus.setCaption("IDLE");
    chooseRecordFile(answer);
    EXPECT_EQ(p.rec.FileDialogCancelled(), 1);
    EXPECT_EQ(p.nav().LogFileName.text(), "");
    EXPECT_EQ(p.nav().LogFileNameStatus.caption(), "");
    EXPECT_EQ(p.rec.RecordActive(), 0);
  }
}

// Each control that starts a recording: Options > "Datalog to a File", a
// double-click on the main window's file box, or on the options dialog's.
struct RecordControlCase {
  const char* name;
  void (*choose)(skytally::Program&);
};

class RecordControls : public Recording, public ::testing::WithParamInterface<RecordControlCase> {};

// The dialog takes a new name (a save dialog that does not ask about an
// existing file), and the recording it starts is of the live run that File >
// Run starts next, whatever replay was chosen before.
TEST_P(RecordControls, TakeANewFileAndEndAReplayChoice) {
  startWith("BINARY", "RS232");
  const std::string played = file("played.gps");
  writeFile(played, file("played.ini") + "\r\n" + kMsg1000Line + "\r\n");
  chooseReplayFile(played);
  ASSERT_EQ(p.rec.ReplayMode(), 1);
  prompts().clearLog();

  const std::string gps = file("run1.gps");
  prompts().answerFile(gps);
  GetParam().choose(p);
  ASSERT_EQ(prompts().log().size(), 1u);
  const platform::FileDialogRequest& asked = prompts().log()[0].request;
  EXPECT_EQ(asked.mode, platform::FileDialogRequest::Mode::Save);
  EXPECT_FALSE(asked.confirmReplace);
  EXPECT_EQ(asked.title, "Record Live Data to File");
  EXPECT_EQ(asked.filter, "GPS Files (*.gps)|*.gps");
  EXPECT_EQ(asked.defaultSuffix, "gps");
  EXPECT_EQ(p.rec.ReplayMode(), 0);
  EXPECT_FALSE(p.nav().NavReplayControl.visible());

  clickRun();
  EXPECT_TRUE(p.running());
  EXPECT_FALSE(p.rec.replaying());
  port().arrive(kMsg1000Wire);
  tick();
  clickRun();  // Stop
  EXPECT_EQ(afterFirstLine(contents(gps)), kMsg1000Line);
  EXPECT_EQ(afterFirstLine(contents(played)), kMsg1000Line + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecordControls,
    ::testing::Values(RecordControlCase{"OptionsMenu", [](skytally::Program& p) { p.nav().MnuOptionsType[1].click(); }},
                      RecordControlCase{"FileBox", [](skytally::Program& p) { p.nav().LogFileName.dblClick(); }},
                      RecordControlCase{"OptionsLogFileBox",
                                        [](skytally::Program& p) { p.options().Text1.dblClick(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Recording, ACancelledChoiceLeavesNoReplayBehindTheEmptiedFileBox) {
  startWith("BINARY", "RS232");
  const std::string played = file("played.gps");
  writeFile(played, file("played.ini") + "\r\n" + kMsg1000Line + "\r\n");
  chooseReplayFile(played);
  prompts().answerFile(std::nullopt);
  p.nav().LogFileName.dblClick();
  EXPECT_EQ(p.nav().LogFileName.text(), "");
  EXPECT_EQ(p.rec.ReplayMode(), 0);
  clickRun();
  EXPECT_TRUE(p.running());
  EXPECT_FALSE(p.rec.replaying());
}

struct SettingsPathCase {
  const char* name;
  const char* record;
  const char* settings;
  const char* earlier;  // the name it had before, where a moved recording may have it
};

class RecordSettingsPath : public ::testing::TestWithParam<SettingsPathCase> {};

// A ".gps" recording keeps the settings file it always had; any other name
// keeps all of itself, so that r.dat and r.gps never share one.
TEST_P(RecordSettingsPath, IsTheGpsNameWithIniOrTheWholeNameWithIniAfterIt) {
  EXPECT_EQ(skytally::commands::RecordSettingsPath(GetParam().record), GetParam().settings);
  EXPECT_EQ(skytally::commands::EarlierRecordSettingsPath(GetParam().record), GetParam().earlier);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecordSettingsPath,
    ::testing::Values(SettingsPathCase{"Gps", "/t/run1.gps", "/t/run1.ini", "/t/run1.ini"},
                      SettingsPathCase{"OtherThreeLetters", "/t/r.dat", "/t/r.dat.ini", "/t/r.ini"},
                      SettingsPathCase{"UpperCaseGps", "/t/RUN1.GPS", "/t/RUN1.GPS.ini", "/t/RUN1.ini"},
                      SettingsPathCase{"IniAsTheRecording", "/t/r.ini", "/t/r.ini.ini", "/t/r.ini.ini"},
                      SettingsPathCase{"FourLetterExtension", "x.data", "x.data.ini", "x.data.ini"},
                      SettingsPathCase{"OneLetterExtension", "/t/run.x", "/t/run.x.ini", "/t/run.x.ini"},
                      SettingsPathCase{"NoExtension", "/t/run1", "/t/run1.ini", "/t/run1.ini"},
                      SettingsPathCase{"GpsNotAtTheEnd", "/t/r.gps.bak", "/t/r.gps.bak.ini", "/t/r.gps.ini"},
                      SettingsPathCase{"DotInTheFolderOnly", "/t/a.gps/run", "/t/a.gps/run.ini", "/t/a.gps/run.ini"},
                      SettingsPathCase{"ShorterThanThree", "ab", "ab.ini", "ab.ini"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the line writers ---

// A line starts only where a reader says a message starts, never by the
// text of an item: a data word may read "81FF" as a header does.
TEST_F(Recording, EachMessageIsALineOfItsOwnWhateverItsWordsRead) {
  startWith("BINARY", "RS232");
  const std::string gps = file("items.gps");
  chooseRecordFile(gps);
  auto& h = p.hooks;
  h.RecordLineStart("81FF03E8000200007A17");
  h.RecordItem("81FF");
  h.RecordItem("ABCD");
  h.RecordItem("D432");
  h.RecordLineStart("81FF03EB0000000077E1");
  h.RecordItem("0000");
  // A sentence after a binary message starts a line of its own (a receiver
  // switched to NMEA): joined to the message's line it would never replay.
  h.RecordLineStart("$GPGGA,");
  h.RecordItem("a,");
  h.RecordItem("b,");
  h.RecordLine("*5C");
  h.RecordLineStart("$GPRMC,");
  h.RecordLine("*5D");
  h.RecordLineStart("81FF03E8000200007A17");
  p.hooks.CloseFile(kRecordFile);
  // Nothing before the first message: no empty line.
  EXPECT_EQ(afterFirstLine(contents(gps)),
            "81FF03E8000200007A1781FFABCDD432"
            "\r\n81FF03EB0000000077E10000"
            "\r\n$GPGGA,a,b,*5C\r\n"
            "$GPRMC,*5D\r\n"
            "81FF03E8000200007A17");
}

// A "@@" message starts a line of its own, after a binary message's open line
// as after a sentence's ended one; what follows it starts its own again.
TEST_F(Recording, AKeldorMessageStartsALineOfItsOwn) {
  startWith("BINARY", "RS232");
  const std::string gps = file("timing.gps");
  chooseRecordFile(gps);
  auto& h = p.hooks;
  h.RecordLineStart("4366");
  h.RecordItem("40404366250D0A");
  h.RecordLineStart("81FF03E8000200007A17");
  h.RecordItem("1234ABCD41FF");
  h.RecordLineStart("4366");
  h.RecordItem("40404366250D0A");
  h.RecordLineStart("$GPRMC,");
  h.RecordLine("*5D");
  h.RecordLineStart("4366");
  h.RecordItem("40404366250D0A");
  p.hooks.CloseFile(kRecordFile);
  EXPECT_EQ(afterFirstLine(contents(gps)),
            "43664040436625" "0D0A"
            "\r\n" + kMsg1000Line +
            "\r\n43664040436625" "0D0A"
            "\r\n$GPRMC,*5D\r\n"
            "43664040436625" "0D0A");
}

TEST_F(Recording, NothingIsWrittenWhileNoFileIsOpen) {
  startWith("NMEA", "RS232");
  p.hooks.RecordItem("$GPGGA,");
  p.hooks.RecordLine("*5C");
  EXPECT_FALSE(p.files.isOpen(kRecordFile));
  EXPECT_TRUE(prompts().log().empty());
}

// --- the settings file ---

TEST_F(Recording, SettingsAreSeventeenKeysOfTheEntriesAndLinkChoicesInOrder) {
  startWith("NMEA", "RS232");
  p.options().BaudRate[0].setValue(true);
  fillEntries();
  const std::string gps = file("run1.gps"), ini = file("run1.ini");
  chooseRecordFile(gps);
  EXPECT_EQ(contents(ini),
            "[GPS]\r\n"
            "INIT_UTC_OF=-7\r\n"
            "INIT_UTC_MI=30\r\n"
            "INIT_UTC_HR=12\r\n"
            "INIT_UTC_DY=18\r\n"
            "INIT_UTC_MO=9\r\n"
            "INIT_UTC_YR=2000\r\n"
            "INIT_LAT=33d 45m 0s\r\n"
            "INIT_LON=-117d 49m 48s\r\n"
            "INIT_ALT=150\r\n"
            "INIT_SPD=0\r\n"
            "INIT_DIR=90\r\n"
            "SAT_MASK_ANG=5\r\n"
            "ERR_EHPE=100\r\n"
            "ERR_EVPE=200\r\n"
            "NMEA_BINARY=0\r\n"
            "RS232_USB=0\r\n"
            "BAUD=0\r\n");
}

struct LinkChoiceCase {
  const char* name;
  int dataType;  // GPSDataType button
  int bus;       // IO_Mode button
  int baud;      // BaudRate button
  const char* stored;
};

class RecordedLinkChoices : public Recording, public ::testing::WithParamInterface<LinkChoiceCase> {};

TEST_P(RecordedLinkChoices, AreZeroOnlyForNmeaRs232And4800) {
  startWith("BINARY", "RS232");
  p.options().IO_Mode[GetParam().bus].setValue(true);
  p.options().GPSDataType[GetParam().dataType].setValue(true);
  p.options().BaudRate[GetParam().baud].setValue(true);
  const std::string gps = file("link.gps");
  chooseRecordFile(gps);
  const std::string ini = contents(file("link.ini"));
  EXPECT_NE(ini.find(GetParam().stored), std::string::npos) << ini;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecordedLinkChoices,
    ::testing::Values(LinkChoiceCase{"NmeaRs232At4800", 0, 0, 0, "NMEA_BINARY=0\r\nRS232_USB=0\r\nBAUD=0\r\n"},
                      LinkChoiceCase{"BinaryUsbAt9600", 1, 1, 1, "NMEA_BINARY=1\r\nRS232_USB=1\r\nBAUD=1\r\n"},
                      LinkChoiceCase{"BinaryRs232At19200", 1, 0, 2, "NMEA_BINARY=1\r\nRS232_USB=0\r\nBAUD=1\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Recording, TheSettingsAreThoseOfTheStartOfTheRunThenOfItsEnd) {
  startWith("BINARY", "RS232");
  fillEntries();
  const std::string ini = file("run1.ini");
  chooseRecordFile(file("run1.gps"));
  EXPECT_NE(contents(ini).find("INIT_LAT=33d 45m 0s\r\n"), std::string::npos);
  p.nav().NavInitPosLAT.setText("20d 0m 0s");
  clickRun();
  EXPECT_NE(contents(ini).find("INIT_LAT=20d 0m 0s\r\n"), std::string::npos);
  p.nav().NavInitPosLAT.setText("10d 0m 0s");
  clickRun();  // Stop
  EXPECT_NE(contents(ini).find("INIT_LAT=10d 0m 0s\r\n"), std::string::npos);
  EXPECT_EQ(p.rec.RecordActive(), 0);
  EXPECT_FALSE(p.files.isOpen(kRecordFile));
}

// Once Stop has closed the recording, the status says so; the next run
// records nothing.
TEST_F(Recording, StopEndsTheRecordingAndTheStatusNoLongerSaysLogging) {
  startWith("BINARY", "RS232");
  const std::string gps = file("stopped.gps");
  chooseRecordFile(gps);
  clickRun();
  port().arrive(kMsg1000Wire);
  tick();
  clickRun();  // Stop
  EXPECT_EQ(p.rec.RecordActive(), 0);
  EXPECT_EQ(p.nav().LogFileNameStatus.caption(), "IDLE");
  clickRun();
  port().arrive(kMsg1000Wire);
  tick();
  clickRun();
  EXPECT_EQ(afterFirstLine(contents(gps)), kMsg1000Line);
}

TEST_F(Recording, ARecordingChosenDuringARunGetsItsSettingsAtStop) {
  startWith("BINARY", "RS232");
  fillEntries();
  clickRun();
  chooseRecordFile(file("late.gps"));
  p.nav().NavInitPosALT.setText("200");
  clickRun();  // Stop
  const std::string ini = contents(file("late.ini"));
  EXPECT_NE(ini.find("INIT_ALT=200\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("BAUD=1\r\n"), std::string::npos) << ini;
}

// A bare CR inside a settings value ends its line (a file may have CR line
// ends): the value is read up to it, and every later recording can write
// what the replay put back.
TEST_F(Recording, ASettingReplayedWithABareCrInsideEndsThereAndBlocksNoRecording) {
  startWith("BINARY", "RS232");
  const std::string old = file("old.gps"), oldIni = file("old.ini");
  writeFile(oldIni, "[GPS]\r\nINIT_LAT=33\r45.0 N\r\nNMEA_BINARY=1\r\nRS232_USB=0\r\nBAUD=1\r\n");
  writeFile(old, oldIni + "\r\n" + kMsg1000Line + "\r\n");
  // The user's entry, sent and so kept in the settings file.
  p.nav().NavInitPosLAT.setText("10d 0m 0s");
  skytally::commands::WriteIniValue(p, skytally::commands::ini::InitLat, "10d 0m 0s");
  chooseReplayFile(old);
  // While it plays the entry shows what was read, up to the line break.
  std::string replayed;
  p.nav().NavRxData.onChange = [&] {
    if (replayed.empty()) replayed = p.nav().NavInitPosLAT.text();
  };
  loop().callAfter(100, [this] { p.nav().NavReplayControl.press(forms::ReplayBar::Button::Play); });
  clickRun();
  ASSERT_EQ(p.nav().LogFileNameStatus.caption(), "EOF");
  EXPECT_EQ(replayed, "33");
  EXPECT_EQ(p.nav().NavInitPosLAT.text(), "10d 0m 0s");
  for (const char* name : {"new1", "new2"}) {
    chooseRecordFile(file(std::string(name) + ".gps"));
    EXPECT_EQ(p.nav().LogFileNameStatus.caption(), "LOGGING");
    const std::string settings = contents(file(std::string(name) + ".ini"));
    EXPECT_NE(settings.find("\r\nINIT_LAT=10d 0m 0s\r\n"), std::string::npos) << settings;
    EXPECT_TRUE(settings.ends_with("NMEA_BINARY=1\r\nRS232_USB=0\r\nBAUD=1\r\n")) << settings;
  }
}

// --- what reaches the file, and when ---

TEST_F(Recording, EachPassLeavesWhatItRecordedOnTheDisk) {
  startWith("BINARY", "RS232");
  const std::string gps = file("live.gps");
  chooseRecordFile(gps);
  clickRun();
  port().arrive(kMsg1000Wire);
  tick();
  // Still open: a program killed now loses nothing of this pass.
  ASSERT_TRUE(p.files.isOpen(kRecordFile));
  EXPECT_EQ(afterFirstLine(contents(gps)), kMsg1000Line);
  port().arrive(kMsg1000Wire);
  tick();
  EXPECT_EQ(afterFirstLine(contents(gps)), kMsg1000Line + "\r\n" + kMsg1000Line);
}

// A recording chosen while a message is being read starts at the next whole
// message: not with what was left of that one, nor with an empty line.
TEST_F(Recording, ARecordingBegunInsideAMessageStartsAtTheNextWholeOne) {
  startWith("BINARY", "RS232");
  clickRun();
  const std::string gps = file("midrun.gps");
  port().arrive(linktest::Bytes(kMsg1000Wire.begin(), kMsg1000Wire.begin() + 12));
  loop().callAfter(p.nav().Timer1.interval() + 5, [&] {
    chooseRecordFile(gps);
    port().arrive(linktest::Bytes(kMsg1000Wire.begin() + 12, kMsg1000Wire.end()));
    port().arrive(kMsg1000Wire);
  });
  tick();
  tick();
  EXPECT_EQ(afterFirstLine(contents(gps)), kMsg1000Line);
  EXPECT_EQ(p.stats.GoodDataPkts, 2);
}

TEST_F(Recording, ExitWritesTheSettingsAndEveryLineBeforeTheProgramEnds) {
  startWith("NMEA", "RS232");
  fillEntries();
  const std::string gps = file("exit.gps");
  chooseRecordFile(gps);
  clickRun();
  port().arrive(livetest::kGga);
  tick();
  EXPECT_THROW(p.nav().mnuFileType[0].click(), platform::ProgramEnded);
  EXPECT_EQ(afterFirstLine(contents(gps)),
            "$GPGGA,102030.00,3345.0000,N,11749.8000,W,1,08,1.0,150.0,M,-33.0,M,,0000,*5D\r\n");
  EXPECT_NE(contents(file("exit.ini")).find("NMEA_BINARY=0\r\n"), std::string::npos);
}

// The main window's close box ends the program as Exit does: a recording
// chosen during the run gets the settings in force at its end.
TEST_F(Recording, ClosingTheMainWindowWritesTheSettingsOfARecordingChosenDuringTheRun) {
  startWith("NMEA", "RS232");
  fillEntries();
  clickRun();
  chooseRecordFile(file("closed.gps"));
  port().arrive(livetest::kGga);
  tick();
  EXPECT_THROW(p.forms.closeBox("NavigationFm"), platform::ProgramEnded);
  const std::string ini = contents(file("closed.ini"));
  EXPECT_NE(ini.find("INIT_LAT=33d 45m 0s\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("NMEA_BINARY=0\r\n"), std::string::npos) << ini;
  EXPECT_EQ(afterFirstLine(contents(file("closed.gps"))),
            "$GPGGA,102030.00,3345.0000,N,11749.8000,W,1,08,1.0,150.0,M,-33.0,M,,0000,*5D\r\n");
}

TEST_F(Recording, AUsbPacketIsRecordedOnceAsItCame) {
  startWith("BINARY", "USB");
  const std::string gps = file("usb.gps");
  chooseRecordFile(gps);
  // As the control delivers it: the header words as shown, the rest as received, the next sync.
  fakeUsb().raiseDataEvent("81FF03E8000200007A173412CDABFF41FF81", 1000, 2);
  EXPECT_EQ(p.stats.GoodDataPkts, 1);
  p.hooks.CloseFile(kRecordFile);
  // The data words stay in wire order; a replay on the USB setting swaps them.
  EXPECT_EQ(afterFirstLine(contents(gps)), "81FF03E8000200007A173412CDABFF41");
}

// A USB run started with BINARY selected whose receiver talks NMEA: the
// program follows it, and the recording's settings say NMEA, the type its
// lines are in; the sentence that took it along is recorded once, as NMEA.
TEST_F(Recording, ARunThatFollowsTheReceiverToNmeaRecordsNmeaAndSaysSo) {
  startWith("BINARY", "USB");
  const std::string gps = file("followed.gps"), ini = file("followed.ini");
  chooseRecordFile(gps);
  std::string before;
  loop().callAfter(200, [&] { before = contents(ini); });  // written when the run started
  fakeUsb().raiseDataEventAfter(300, livetest::kGga);
  loop().callAfter(600, [this] { clickRun(); });
  clickRun();
  EXPECT_NE(before.find("NMEA_BINARY=1\r\n"), std::string::npos) << before;
  ASSERT_TRUE(p.options().GPSDataType[0].value());
  EXPECT_EQ(afterFirstLine(contents(gps)),
            "$GPGGA,102030.00,3345.0000,N,11749.8000,W,1,08,1.0,150.0,M,-33.0,M,,0000,*5D\r\n");
  const std::string settings = contents(ini);
  EXPECT_NE(settings.find("NMEA_BINARY=0\r\nRS232_USB=1\r\n"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("NMEA_BINARY=1"), std::string::npos) << settings;
}

// --- one file slot: a new choice or a 1PPS log ends what held it ---

TEST_F(Recording, ANewChoiceEndsTheRecordingBeforeWithItsSettings) {
  startWith("BINARY", "RS232");
  const std::string first = file("first.gps"), second = file("second.gps");
  chooseRecordFile(first);
  p.hooks.RecordItem(kMsg1000Line);
  chooseRecordFile(second);
  p.hooks.RecordItem(kMsg1000Line);
  p.hooks.CloseFile(kRecordFile);
  EXPECT_EQ(afterFirstLine(contents(first)), kMsg1000Line);
  EXPECT_NE(contents(file("first.ini")).find("BAUD=1\r\n"), std::string::npos);
  EXPECT_EQ(afterFirstLine(contents(second)), kMsg1000Line);
}

TEST_F(Recording, ChoosingARecordingEndsA1PpsLogInTheSameSlot) {
  startWith("BINARY", "RS232");
  const std::string pps = file("timing.pps");
  prompts().answerFile(pps);
  ASSERT_TRUE(skytally::commands::Log1PpsFile(p));
  ASSERT_EQ(p.rec.PpsLogging, 1);
  chooseRecordFile(file("run.gps"));
  EXPECT_EQ(p.rec.PpsLogging, 0);
  EXPECT_FALSE(skytally::commands::AppendPpsLogLine(p, "03-05-2024\t10:20:30\t123"));
  EXPECT_EQ(p.rec.RecordActive(), 1);
  p.hooks.RecordItem(kMsg1000Line);
  p.hooks.CloseFile(kRecordFile);
  EXPECT_EQ(contents(pps), "DATE\tTIME\t1PPS(nS)\r\n\r\n");
  EXPECT_EQ(afterFirstLine(contents(file("run.gps"))), kMsg1000Line);
}

// --- failures: a box, the recording stops, the live view goes on ---

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Every name under a folder with what it is: a plain file's bytes, a link's
// target, the kind of anything else.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> seen;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const fs::file_status st = e.symlink_status();
    std::string what;
    if (fs::is_symlink(st)) {
      what = "link to " + fs::read_symlink(e.path()).string();
    } else if (fs::is_regular_file(st)) {
      what = "file " + bytesOf(e.path());
    } else {
      what = "kind " + std::to_string(static_cast<int>(st.type()));
    }
    seen[e.path().string()] = what;
  }
  return seen;
}

// A recording as an earlier run left it: its settings path, then a line.
void earlierRecording(const fs::path& gps, const fs::path& ini) {
  put(gps, ini.string() + "\r\n" + kMsg1000Line + "\r\n");
  put(ini, "[GPS]\r\nNMEA_BINARY=1\r\nRS232_USB=1\r\nBAUD=1\r\n");
}

struct CreateFailureCase {
  const char* name;
  void (*prepare)(const fs::path& data);  // what is in the data folder before
  const char* chosen;                      // under the data folder
  const char* failing;                     // the file the box names
  const char* reason;
};

void PrintTo(const CreateFailureCase& c, std::ostream* os) { *os << c.name; }

class RecordCreateFailure : public Recording, public ::testing::WithParamInterface<CreateFailureCase> {
 protected:
  // The reason with "DATA/" standing for the data folder.
  std::string inDataFolder(std::string reason) const {
    if (const auto at = reason.find("DATA/"); at != std::string::npos) reason.replace(at, 4, dataDir().string());
    return reason;
  }
};

// Refused before anything is touched: no name in the program's folders has
// changed, whatever it was.
TEST_P(RecordCreateFailure, ShowsWhyTouchesNothingAndLeavesTheLiveRunGoing) {
  startWith("BINARY", "RS232");
  GetParam().prepare(dataDir());
  clickRun();
  prompts().answerFile(file(GetParam().chosen));
  prompts().expect(std::string("Could not create ") + file(GetParam().failing) + ": " +
                       inDataFolder(GetParam().reason) +
                       "\r\rRecording stopped.",
                   "Skytally - Error");
  const auto before = snapshot(dir());
  p.hooks.RecordLiveData();
  EXPECT_EQ(snapshot(dir()), before);
  EXPECT_EQ(p.rec.RecordActive(), 0);
  EXPECT_FALSE(p.files.isOpen(kRecordFile));
  EXPECT_EQ(p.nav().LogFileNameStatus.caption(), "RECORDING STOPPED");
  EXPECT_TRUE(p.running());
  EXPECT_TRUE(p.nav().Timer1.enabled());
  port().arrive(kMsg1000Wire);
  tick();
  EXPECT_EQ(p.stats.GoodDataPkts, 1);
}

void nothing(const fs::path&) {}

INSTANTIATE_TEST_SUITE_P(
    Table, RecordCreateFailure,
    ::testing::Values(
        CreateFailureCase{"FolderGone", nothing, "gone/run.gps", "gone/run.ini",
                          "directory does not exist: No such file or directory"},
        // Names that are there but no plain file, for the recording and for its settings file.
        CreateFailureCase{"NameIsAFolder", [](const fs::path& d) { fs::create_directory(d / "folder.gps"); },
                          "folder.gps", "folder.gps", "not a plain file"},
        CreateFailureCase{"NameIsAFifo",
                          [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "pipe.gps").c_str(), 0644), 0); },
                          "pipe.gps", "pipe.gps", "not a plain file"},
        CreateFailureCase{"NameIsASocket",
                          [](const fs::path& d) {
                            ASSERT_EQ(::mknod((d / "sock.gps").c_str(), S_IFSOCK | 0644, 0), 0);
                          },
                          "sock.gps", "sock.gps", "not a plain file"},
        CreateFailureCase{"NameLinksToADevice",
                          [](const fs::path& d) { fs::create_symlink("/dev/null", d / "null.gps"); },
                          "null.gps", "null.gps", "not a plain file"},
        CreateFailureCase{"NameLinksToNothing",
                          [](const fs::path& d) { fs::create_symlink("nowhere", d / "lost.gps"); },
                          "lost.gps", "lost.gps", "link to a missing file"},
        CreateFailureCase{"SettingsNameIsAFifo",
                          [](const fs::path& d) {
                            earlierRecording(d / "run.gps", d / "kept.ini");
                            ASSERT_EQ(::mkfifo((d / "run.ini").c_str(), 0644), 0);
                          },
                          "run.gps", "run.ini", "not a plain file"},
        CreateFailureCase{"SettingsNameIsAFolder",
                          [](const fs::path& d) {
                            earlierRecording(d / "run.gps", d / "kept.ini");
                            fs::create_directory(d / "run.ini");
                          },
                          "run.gps", "run.ini", "not a plain file"},
        // The program's own settings files, as the settings or as the recording.
        CreateFailureCase{"ProgramSettingsFile", nothing, "../tallysky.gps", "../tallysky.ini",
                          "the name is kept for the program's settings"},
        CreateFailureCase{"UserSettingsFile", nothing, "../usersettings.gps", "../usersettings.ini",
                          "the name is kept for the program's settings"},
        CreateFailureCase{"ProgramSettingsFileAsTheRecording", nothing, "../tallysky.ini", "../tallysky.ini",
                          "the name is kept for the program's settings"},
        // Another recording's settings file or data.
        CreateFailureCase{"AnotherRecordingsSettingsAsTheRecording",
                          [](const fs::path& d) { earlierRecording(d / "run.gps", d / "run.ini"); }, "run.ini",
                          "run.ini", "it is the settings file of DATA/run.gps"},
        CreateFailureCase{"SettingsOfTheGpsRecordingOfTheSameName",
                          [](const fs::path& d) { earlierRecording(d / "r.dat.gps", d / "r.dat.ini"); }, "r.dat",
                          "r.dat.ini", "it is the settings file of DATA/r.dat.gps"},
        CreateFailureCase{"SettingsOfTheRecordingOfTheNameWithoutGps",
                          [](const fs::path& d) { earlierRecording(d / "r.dat", d / "r.dat.ini"); }, "r.dat.gps",
                          "r.dat.ini", "it is the settings file of DATA/r.dat"},
        CreateFailureCase{"SettingsOfTheRecordingWithoutAnExtension",
                          [](const fs::path& d) { earlierRecording(d / "run1", d / "run1.ini"); }, "run1.gps",
                          "run1.ini", "it is the settings file of DATA/run1"},
        // Recordings by the earlier naming rule (r.dat with r.ini): one that
        // names the settings file, and one whose replay falls back to it.
        CreateFailureCase{"SettingsNamedByARecordingOfTheEarlierRule",
                          [](const fs::path& d) { earlierRecording(d / "r.dat", d / "r.ini"); }, "r.gps", "r.ini",
                          "it is the settings file of DATA/r.dat"},
        CreateFailureCase{"SettingsARecordingOfTheEarlierRuleFallsBackTo",
                          [](const fs::path& d) {
                            put(d / "RUN1.GPS", "c:\\gps data\\RUN1.ini\r\n" + kMsg1000Line + "\r\n");
                            put(d / "RUN1.ini", "[GPS]\r\nNMEA_BINARY=0\r\n");
                          },
                          "RUN1", "RUN1.ini", "it is the settings file of DATA/RUN1.GPS"},
        CreateFailureCase{"SettingsNameHoldsARecording",
                          [](const fs::path& d) { earlierRecording(d / "r.ini", d / "r.ini.ini"); }, "r.gps", "r.ini",
                          "it holds data, not settings"},
        // Any recording of the folder that names the settings file owns it,
        // whatever its own name.
        CreateFailureCase{"SettingsOfARenamedRecording",
                          [](const fs::path& d) { earlierRecording(d / "bench-A.gps", d / "x.ini"); }, "x.gps",
                          "x.ini", "it is the settings file of DATA/bench-A.gps"},
        CreateFailureCase{"SettingsOfARenamedRecordingWhoseSettingsAreGone",
                          [](const fs::path& d) {
                            earlierRecording(d / "bench-A.gps", d / "x.ini");
                            fs::remove(d / "x.ini");
                          },
                          "x.gps", "x.ini", "it is the settings file of DATA/bench-A.gps"},
        CreateFailureCase{"SettingsADataRecordingNames",
                          [](const fs::path& d) { earlierRecording(d / "y.data", d / "y.ini"); }, "y.gps", "y.ini",
                          "it is the settings file of DATA/y.data"},
        CreateFailureCase{"SettingsARecordingNamesThroughALink",
                          [](const fs::path& d) {
                            earlierRecording(d / "bench-B.gps", d / "link.ini");
                            fs::rename(d / "link.ini", d / "z.ini");
                            fs::create_symlink("z.ini", d / "link.ini");
                          },
                          "z.gps", "z.ini", "it is the settings file of DATA/bench-B.gps"},
        // The program's own settings file by another name: a hard link of it.
        CreateFailureCase{"HardLinkOfTheProgramSettingsAsTheRecording",
                          [](const fs::path& d) { fs::create_hard_link(d / ".." / "tallysky.ini", d / "hl.gps"); },
                          "hl.gps", "hl.gps", "it is one of the program's own settings files"},
        CreateFailureCase{"HardLinkOfTheProgramSettingsAsTheSettingsFile",
                          [](const fs::path& d) { fs::create_hard_link(d / ".." / "tallysky.ini", d / "hl.ini"); },
                          "hl.gps", "hl.ini", "it is one of the program's own settings files"},
        CreateFailureCase{"HardLinkOfTheUserSettingsAsTheRecording",
                          [](const fs::path& d) {
                            put(d / ".." / "usersettings.ini", "[Port]\r\nNumber=1\r\n");
                            fs::create_hard_link(d / ".." / "usersettings.ini", d / "us.gps");
                          },
                          "us.gps", "us.gps", "it is one of the program's own settings files"}),
    [](const auto& info) { return std::string(info.param.name); });

// Files beside the recording that own no settings file: a plain file of its
// name that is no recording, and a recording of the earlier rule's name that
// reads a settings file of its own. The recording is made, and they stay.
// 5,000 files that own no settings file of a new recording: recordings with
// settings of their own, notes, binary data and a file with a first line
// longer than a recording's.
void fillFolder(const fs::path& d) {
  for (int i = 0; i < 5000; ++i) {
    const std::string n = "f" + std::to_string(i);
    switch (i % 4) {
      case 0: earlierRecording(d / (n + ".gps"), d / (n + ".ini")); break;
      case 1: put(d / (n + ".txt"), "notes of bench " + n + "\r\n"); break;
      case 2: put(d / (n + ".bin"), std::string("\xFF\x81\x00\x00new.ini\r\n", 13)); break;
      default: put(d / (n + ".gps"), std::string(5000, 'x') + "new.ini\r\n"); break;
    }
  }
}

struct FreeNameCase {
  const char* name;
  void (*prepare)(const fs::path& data);
  const char* chosen;
  const char* untouched;  // a file beside it, as it was
};
void PrintTo(const FreeNameCase& c, std::ostream* os) { *os << c.name; }

class RecordBesideFreeNames : public Recording, public ::testing::WithParamInterface<FreeNameCase> {};

TEST_P(RecordBesideFreeNames, MakesTheRecordingAndLeavesThemAlone) {
  startWith("BINARY", "RS232");
  GetParam().prepare(dataDir());
  const std::string untouched = file(GetParam().untouched);
  const std::string before = contents(untouched);
  chooseRecordFile(file(GetParam().chosen));
  EXPECT_EQ(p.nav().LogFileNameStatus.caption(), "LOGGING");
  EXPECT_EQ(p.rec.RecordActive(), 1);
  const std::string ini = skytally::commands::RecordSettingsPath(file(GetParam().chosen));
  EXPECT_TRUE(contents(ini).starts_with("[GPS]\r\nINIT_UTC_OF=")) << contents(ini);
  EXPECT_EQ(contents(untouched), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecordBesideFreeNames,
    ::testing::Values(
        FreeNameCase{"APlainFileOfTheName", [](const fs::path& d) { put(d / "notes", "buy batteries\r\n"); },
                     "notes.gps", "notes"},
        FreeNameCase{"APlainFileWhoseFirstLineIsNoSettingsFile",
                     [](const fs::path& d) { put(d / "notes", "/home/bench/notes.txt\r\n"); }, "notes.gps", "notes"},
        FreeNameCase{"ARecordingOfTheEarlierNameWithItsOwnSettings",
                     [](const fs::path& d) {
                       earlierRecording(d / "r.dat", d / "r.dat.ini");
                       put(d / "r.ini", "[GPS]\r\nBAUD=0\r\n");
                     },
                     "r.gps", "r.dat.ini"},
        FreeNameCase{"AFolderOf5000UnrelatedFiles", fillFolder, "new.gps", "f4999.gps"}),
    [](const auto& info) { return std::string(info.param.name); });

// A symbolic link to a plain file, for the recording or its settings file, is
// written through: the file it names is replaced, the link stays.
TEST_F(Recording, ALinkToAPlainFileIsWrittenThrough) {
  startWith("BINARY", "RS232");
  const std::string gps = file("latest.gps"), ini = file("latest.ini");
  const std::string gpsTarget = file("run7.gps"), iniTarget = file("run7.ini");
  earlierRecording(gpsTarget, iniTarget);
  fs::create_symlink("run7.gps", gps);
  fs::create_symlink("run7.ini", ini);
  chooseRecordFile(gps);
  p.hooks.RecordLineStart(kMsg1000Line);
  p.hooks.CloseFile(kRecordFile);
  EXPECT_TRUE(fs::is_symlink(gps));
  EXPECT_TRUE(fs::is_symlink(ini));
  EXPECT_EQ(contents(gpsTarget), ini + "\r\n" + kMsg1000Line);
  const std::string settings = contents(iniTarget);
  EXPECT_TRUE(settings.starts_with("[GPS]\r\nINIT_UTC_OF=")) << settings;
  EXPECT_TRUE(settings.ends_with("NMEA_BINARY=1\r\nRS232_USB=0\r\nBAUD=1\r\n")) << settings;
  EXPECT_EQ(p.nav().LogFileNameStatus.caption(), "LOGGING");
}

// A value that cannot be written (an entry holding a line break) stops the
// recording before its files are made; the box names the file and the key.
TEST_F(Recording, AValueThatCannotBeWrittenIsNamedAndLeavesNoFileBehind) {
  startWith("BINARY", "RS232");
  fillEntries();
  p.nav().NavInitPosALT.setText("150\n");
  const std::string gps = file("run1.gps"), ini = file("run1.ini");
  prompts().answerFile(gps);
  prompts().expect("Could not create " + ini + ": the value of INIT_ALT holds a line break\r\rRecording stopped.",
                   "Skytally - Error");
  p.hooks.RecordLiveData();
  EXPECT_FALSE(exists(ini));
  EXPECT_FALSE(exists(gps));
  EXPECT_EQ(p.rec.RecordActive(), 0);

  // Later writes while recording leave the whole file as it was.
  p.nav().NavInitPosALT.setText("150");
  chooseRecordFile(gps);
  const std::string whole = contents(ini);
  p.nav().NavInitPosLAT.setText("33\r45");
  prompts().expect("Could not write the recording's settings: " + ini +
                       ": the value of INIT_LAT holds a line break",
                   "Skytally - Error");
  clickRun();
  EXPECT_EQ(contents(ini), whole);
}

TEST_F(Recording, AFailedWriteStopsTheRecordingAndTheLiveViewGoesOn) {
  startWith("BINARY", "RS232");
  const std::string gps = file("full.gps");
  chooseRecordFile(gps);
  clickRun();
  const std::string before = contents(gps);
  {
    testsupport::FileSizeLimit full(before.size());
    prompts().expect("Could not write " + gps + ": File too large\r\rRecording stopped.", "Skytally - Error");
    port().arrive(kMsg1000Wire);
    tick();
  }
  EXPECT_EQ(p.rec.RecordActive(), 0);
  EXPECT_FALSE(p.files.isOpen(kRecordFile));
  EXPECT_EQ(p.nav().LogFileNameStatus.caption(), "RECORDING STOPPED");
  EXPECT_EQ(contents(gps), before);
  EXPECT_TRUE(p.running());
  EXPECT_EQ(p.stats.GoodDataPkts, 1);
  port().arrive(kMsg1000Wire);
  tick();
  EXPECT_EQ(p.stats.GoodDataPkts, 2);
  EXPECT_EQ(prompts().log().size(), 2u);  // the dialog and the one box
}

}  // namespace
