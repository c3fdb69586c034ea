// Replay of a recorded file: the file choice, File > Run and the wait for
// Play, each line through the framer or the NMEA dispatcher, the settings put
// back from the recording's settings file (or the one beside it, or the
// defaults), pause and stop, the ways a replay ends, and damaged files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/replay.h"
#include "commands/run_choice.h"
#include "commands/settings_ini.h"
#include "tests/commands/record_fixture.h"
#include "tests/support/pipe_wait.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/views.h"

namespace {

using recordtest::RecordReplayTest;
using skytally::commands::kReplayFile;
using Button = forms::ReplayBar::Button;

// Message 1000 with the data words 1234 and ABCD, as recorded.
const std::string kMsg1000 = "81FF03E8000200007A171234ABCD41FF";
// Message 1003 without data words: its checksum word only.
const std::string kMsg1003 = "81FF03EB000000007A160000";

// Settings of a binary recording on the serial port at 9600 baud.
const std::string kBinaryRs232 = "[GPS]\r\nNMEA_BINARY=1\r\nRS232_USB=0\r\nBAUD=1\r\n";
// NMEA_BINARY=0 differs both from the BINARY mode the fixture starts in and from the defaults, so
// a test that sees NMEA during a replay knows the value came from this text.
const std::string kNmeaRs232 = "[GPS]\r\nNMEA_BINARY=0\r\nRS232_USB=0\r\nBAUD=1\r\n";

// Fixture for the replay tests. It swaps both decoder hooks for recorders, so a test sees which
// lines got through framing and dispatch, and in what order, without depending on a real decoder.
// Times given to callAfter and pressAfter count on the loop; with the normal 500 ms step and Play
// at 100, lines play at 600, 1100, 1600 and so on.
class Replay : public RecordReplayTest {
 protected:
  // Tests that install a hook of their own replace these recorders; decodes and shownAtDecode then
  // hold just what that test puts there.
  void SetUp() override {
    startWith("BINARY", "RS232");
    p.hooks.DecodeBinaryMsg = [this](std::int16_t id, skytally::link::WordArray& words) {
      std::string s = std::to_string(id) + ":";
      // Word 0 is left out and the checksum word after the data is taken in, hence the + 1:
      // message 1000 with a count of 2 prints words 1 to 3, "1234 ABCD 41FF", and message 1003
      // with a count of 0 prints "0000". The second bound keeps the index inside the array
      // whatever the count says.
      for (int i = 1; i <= p.rx.RxWordCount + 1 && i < static_cast<int>(words.size()); ++i) {
        s += " " + skytally::link::wordText(words[static_cast<std::size_t>(i)].value);
      }
      decodes.push_back(s);
      // Taken at the moment of the decode, which lets a test prove that a line was put in the box
      // before it was dispatched.
      shownAtDecode.push_back(p.nav().NavRxData.text());
    };
    p.hooks.DecodeNMEAMsg = [this](std::string_view kind, skytally::decode::NmeaFields& fields) {
      std::string s = std::string(kind) + ":";
      // Field 0 is left out. A bar between the fields keeps empty ones visible: two empty fields
      // between "M" and "47" print as "M|||47".
      for (std::size_t i = 1; i < fields.size(); ++i) s += (i == 1 ? " " : "|") + fields[i];
      decodes.push_back(s);
      shownAtDecode.push_back(p.nav().NavRxData.text());
    };
  }

  // A recording: its settings file (unless nullopt) and the record file whose
  // first line names it, each line ended by CR LF.
  std::string recording(const std::string& name, const std::vector<std::string>& lines,
                        const std::optional<std::string>& settings = kBinaryRs232) {
    const std::string gps = file(name + ".gps"), ini = file(name + ".ini");
    // With nullopt no settings file is written, yet the record file still names it in its first
    // line, which is how the tests get a recording whose settings are gone.
    if (settings) writeFile(ini, *settings);
    std::string text = ini + "\r\n";
    for (const auto& l : lines) text += l + "\r\n";
    writeFile(gps, text);
    return gps;
  }

  void press(Button b) { p.nav().NavReplayControl.press(b); }
  // Call this before clickRun, which does not return until the replay is over; a press made after
  // it would come too late.
  void pressAfter(std::uint32_t ms, Button b) {
    loop().callAfter(ms, [this, b] { press(b); });
  }
  // Options > "Replay a Datalog" with this file, then File > Run with Play
  // pressed playAfterMs later; returns when the replay has ended.
  void replay(const std::string& gps, std::optional<std::uint32_t> playAfterMs = 100) {
    chooseReplayFile(gps);
    // With nullopt nothing presses Play, so the test must have scheduled something else that ends
    // the wait, such as a Stop.
    if (playAfterMs) pressAfter(*playAfterMs, Button::Play);
    clickRun();
  }
  std::string status() { return p.nav().LogFileNameStatus.caption(); }
  // Runs fn once, when the replay shows its first line: the recording's
  // settings are in force then (the user's are back once it has ended).
  void atFirstLine(std::function<void()> fn) {
    // The flag lives in the handler itself, hence mutable. An empty text is a cleared box and not
    // a line, so it does not use up the one run. The assignment replaces any handler set before,
    // so a test that watches the box itself cannot also use this.
    p.nav().NavRxData.onChange = [this, fn, done = false]() mutable {
      if (done || p.nav().NavRxData.text().empty()) return;
      // Set before fn runs, so that a change of the box from within fn does not start it again.
      done = true;
      fn();
    };
  }

  // The SetUp hooks add to this list and the next one together, so entry i of both belongs to the
  // same decoded message.
  std::vector<std::string> decodes;
  std::vector<std::string> shownAtDecode;
};

// --- the choice ---

TEST_F(Replay, AChosenFileWaitsForRun) {
  const std::string gps = recording("run", {kMsg1000});
  chooseReplayFile(gps);
  // An ASSERT, because the checks below index the first prompt and would read past an empty log.
  ASSERT_EQ(prompts().log().size(), 1u);
  EXPECT_EQ(prompts().log()[0].text, "Replay a GPS DataFile");
  EXPECT_EQ(prompts().log()[0].defaultText, "GPS Files (*.gps)|*.gps");
  EXPECT_EQ(p.nav().LogFileName.text(), gps);
  EXPECT_EQ(status(), "Click FILE-RUN");
  // The choice only arms the replay: the mode is already 1 while the menu still offers Run and no
  // line has been decoded.
  EXPECT_EQ(p.rec.ReplayMode(), 1);
  EXPECT_EQ(p.nav().MnuFileTypeRun[0].caption(), "&Run");
  EXPECT_TRUE(decodes.empty());
}

// A cancelled dialog and an empty file name count as the same thing: the flag is raised, and the
// mode, the file name and the status stay as they were.
TEST_F(Replay, ACancelledOrEmptyChoiceLeavesTheReplayStateAlone) {
  p.nav().LogFileName.setText("/data/earlier.gps");
  p.nav().LogFileNameStatus.setCaption("EOF");
  chooseReplayFile(std::nullopt);
  EXPECT_EQ(p.rec.FileDialogCancelled(), 1);
  // Takes the flag back before the second choice. With the 1 of the cancelled dialog still
  // standing, the check after the empty name would pass whatever that choice did.
  skytally::commands::NoteFileDialog(p, false);
  chooseReplayFile("");
  EXPECT_EQ(p.rec.FileDialogCancelled(), 1);
  EXPECT_EQ(p.rec.ReplayMode(), 0);
  EXPECT_EQ(p.nav().LogFileName.text(), "/data/earlier.gps");
  EXPECT_EQ(status(), "EOF");
}

// Goes from a live entry to a recording and on to a replay, through the menu. The user's latitude
// (33d) and the one in the replayed settings (10d) differ, so each check tells whose value is in
// the entry at that moment.
TEST_F(Replay, TheOptionsMenuChoosesTheRecordingAndTheReplay) {
  // The user's entry, sent and so kept in the settings file.
  p.nav().NavInitPosLAT.setText("33d 45m 0s");
  skytally::commands::WriteIniValue(p, skytally::commands::ini::InitLat, "33d 45m 0s");
  // The answer has to be queued before the click, since the click itself opens the file dialog.
  prompts().answerFile(file("menu.gps"));
  p.nav().MnuOptionsType[1].click();  // "&Datalog to a File"
  EXPECT_EQ(status(), "LOGGING");
  EXPECT_EQ(p.rec.RecordActive(), 1);
  EXPECT_TRUE(p.nav().MnuOptionsType[1].checked());

  const std::string gps = recording("played", {kMsg1000}, kBinaryRs232 + "INIT_LAT=10d 0m 0s\r\n");
  prompts().answerFile(gps);
  p.nav().MnuOptionsType[2].click();  // "&Replay a Datalog"
  EXPECT_EQ(status(), "Click FILE-RUN");
  EXPECT_EQ(p.rec.ReplayMode(), 1);
  EXPECT_TRUE(p.nav().MnuOptionsType[2].checked());
  // The replay refills the entries from its recording.
  EXPECT_EQ(p.nav().NavInitPosLAT.text(), "");
  std::string latWhilePlaying;
  // Read during the replay, because after clickRun the entry holds the user's value again.
  atFirstLine([&] { latWhilePlaying = p.nav().NavInitPosLAT.text(); });
  pressAfter(100, Button::Play);
  clickRun();
  EXPECT_EQ(decodes, std::vector<std::string>{"1000: 1234 ABCD 41FF"});
  EXPECT_EQ(latWhilePlaying, "10d 0m 0s");
  // Ended, it gives the user's entries back.
  EXPECT_EQ(p.nav().NavInitPosLAT.text(), "33d 45m 0s");
  EXPECT_EQ(status(), "EOF");
  // Choosing the replay ended the recording, its settings written.
  EXPECT_EQ(p.rec.RecordActive(), 0);
  // The recording's settings must carry the user's latitude even though choosing the replay also
  // emptied the entry on the form. The line end in the search text makes sure the value was
  // written whole.
  EXPECT_NE(contents(file("menu.ini")).find("INIT_LAT=33d 45m 0s\r\n"), std::string::npos);
}

// --- Run, Play and the lines ---

TEST_F(Replay, NothingIsReadBeforePlayThenEveryLinePlaysToTheEnd) {
  const std::string gps = recording("run", {kMsg1000, kMsg1003});
  // Looks at the state 100 ms before Play comes at 60100. A minute of waiting must neither open
  // the file nor show a line, while the menu item already reads Stop so that the wait can be
  // ended.
  loop().callAfter(60000, [&] {
    EXPECT_EQ(status(), "Click PLAY ");
    EXPECT_TRUE(p.nav().NavReplayControl.visible());
    EXPECT_FALSE(p.files.isOpen(kReplayFile));
    EXPECT_EQ(p.nav().NavRxData.text(), "");
    EXPECT_EQ(p.nav().MnuFileTypeRun[0].caption(), "&Stop");
    EXPECT_TRUE(decodes.empty());
  });
  replay(gps, 60100);
  EXPECT_EQ(decodes, (std::vector<std::string>{"1000: 1234 ABCD 41FF", "1003: 0000"}));
  EXPECT_EQ(status(), "EOF");
  EXPECT_EQ(p.rec.ReplayMode(), 0);
  EXPECT_FALSE(p.files.isOpen(kReplayFile));
  EXPECT_EQ(p.nav().MnuFileTypeRun[0].caption(), "&Run");
  EXPECT_EQ(p.nav().dataRx.backColor(), forms::color::kRed);
  // A replay is not a live run.
  EXPECT_FALSE(p.running());
  // The receive path is shared with live data, so this makes sure that replayed messages cause
  // nothing to be sent to the receiver.
  EXPECT_TRUE(port().written().empty());
}

// The limit is the five header words, 20 hex digits. Message 1003 with 24 digits, a header and its
// checksum word, is the shortest line here that is shown and decoded.
TEST_F(Replay, BinaryLinesOfAHeaderOnlyAreSkippedLongerOnesShownAndDispatched) {
  // The header itself is valid: 81FF + 03E8 + 0000 + 6F00 = F4E7, and adding 0B19 gives 0 in 16
  // bits. The line is therefore skipped for its length and not for a bad checksum.
  const std::string headerOnly = "81FF03E800006F000B19";
  std::vector<std::string> shown;
  // Collects each change of the box, so a header-only line shown even briefly, or a clearing
  // between the lines, would appear as an extra entry.
  p.nav().NavRxData.onChange = [&] { shown.push_back(p.nav().NavRxData.text()); };
  replay(recording("run", {kMsg1000, headerOnly, kMsg1003}));
  EXPECT_EQ(decodes, (std::vector<std::string>{"1000: 1234 ABCD 41FF", "1003: 0000"}));
  EXPECT_EQ(shownAtDecode, (std::vector<std::string>{kMsg1000, kMsg1003}));
  EXPECT_EQ(shown, (std::vector<std::string>{kMsg1000, kMsg1003}));
}

// A binary line is read as one whatever its message ID: message 0x4040
// ("81FF4040...") is not taken for a "@@" line, passed over with a box.
TEST_F(Replay, ABinaryLineOfMessage4040IsReadAsBinary) {
  // The ID word 4040 is the two bytes of "@@" in ASCII. Both checksums hold: 81FF + 4040 + 0001 +
  // 0000 + 3DC0 and 1234 + EDCC each come to 0 in 16 bits.
  const std::string msg4040 = "81FF4040000100003DC01234EDCC";
  std::vector<std::string> shown;
  p.nav().NavRxData.onChange = [&] { shown.push_back(p.nav().NavRxData.text()); };
  replay(recording("run", {kMsg1000, msg4040, kMsg1003}));
  EXPECT_EQ(shown, (std::vector<std::string>{kMsg1000, msg4040, kMsg1003}));
  // All three headers are counted and none is bad, so message 4040 went through the framer like
  // its neighbours.
  EXPECT_EQ(p.options().NavHdrPktStats.caption(), "Bad Hdr Pkts: 0/3 = 0.00%");
  // Message 4040 is framed and shown but does not reach the decoder hook.
  EXPECT_EQ(decodes, (std::vector<std::string>{"1000: 1234 ABCD 41FF", "1003: 0000"}));
  EXPECT_EQ(status(), "EOF");
}

TEST_F(Replay, NmeaLinesGoToTheDispatcherWithoutTheirLineEnd) {
  // As recorded: a comma before "*", one more than on the wire.
  const std::string recorded = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,,*47";
  // A sentence that lost a comma on the line (bad live), as recorded: its
  // checksum over the line as it stands would pass, the two commas cancelling.
  const std::string lostComma = "$GPGGA,1235194807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,,*47";
  replay(recording("nmea", {recorded, lostComma}, kNmeaRs232));
  // The sentence ends in "M,,,*47" and yields "M|||47", two empty fields and not three: the
  // recorded comma before the star makes no field of its own.
  const std::string fields = "GGA: GPGGA|123519|4807.038|N|01131.000|E|1|08|0.9|545.4|M|46.9|M|||47";
  EXPECT_EQ(decodes, (std::vector<std::string>{fields}));
  EXPECT_EQ(shownAtDecode, (std::vector<std::string>{recorded}));
  // Both sentences count as packets. The one that lost its comma is the bad one, and it is neither
  // decoded nor in shownAtDecode.
  EXPECT_EQ(p.options().NavPktStats.caption(), "Bad Data Pkts: 1/2 = 50.00%");
}

// Each run must open the file afresh: the four decodes are the two lines of the file twice over,
// with nothing left out at the start of the second run.
TEST_F(Replay, ReplayingTwiceStartsAtTheFirstLineEachTime) {
  const std::string gps = recording("run", {kMsg1000, kMsg1003});
  replay(gps);
  ASSERT_EQ(status(), "EOF");
  // Play on an ended replay only chooses the file again. It takes another File > Run and another
  // Play before lines are read.
  press(Button::Play);  // on "EOF": the same file again
  EXPECT_EQ(status(), "Click FILE-RUN");
  EXPECT_EQ(p.rec.ReplayMode(), 1);
  pressAfter(100, Button::Play);
  clickRun();
  EXPECT_EQ(decodes, (std::vector<std::string>{"1000: 1234 ABCD 41FF", "1003: 0000", "1000: 1234 ABCD 41FF",
                                               "1003: 0000"}));
  // Pressing Play at the end of the file is an accepted way to replay it, so there is no beep.
  EXPECT_EQ(prompts().beeps(), 0);
}

// The recording is NMEA and the user's mode is binary, so finding binary selected at the end shows
// that the user's settings return even when there was no line to play.
TEST_F(Replay, AFileOfTheSettingsLineOnlyEndsWithEofAndTheUsersSettings) {
  replay(recording("empty", {}, kNmeaRs232));
  EXPECT_TRUE(p.options().GPSDataType[1].value());
  EXPECT_EQ(status(), "EOF");
  EXPECT_EQ(p.rec.ReplayMode(), 0);
  EXPECT_TRUE(decodes.empty());
}

TEST_F(Replay, TheStatusAfterEachLineShowsTheStepDelay) {
  std::vector<std::string> statuses;
  // Replaces the recorder of SetUp. The status is read inside the decode, before the step that is
  // under way can write its own text.
  p.hooks.DecodeBinaryMsg = [&](std::int16_t, skytally::link::WordArray&) { statuses.push_back(status()); };
  replay(recording("run", {kMsg1000, kMsg1000, kMsg1000}));
  // Each decode sees the text the step before it left.
  EXPECT_EQ(statuses, (std::vector<std::string>{"REPLAY 0.5s", "REPLAY 0.5s", "REPLAY 0.5s"}));
}

// --- the recording's settings ---

TEST_F(Replay, TheSettingsComeBackFromTheFileTheFirstLineNames) {
  // Each value differs from what an empty form would show, apart from the zeros. The three choices
  // at the end are all 0 and so must select the first button of each group, as checked below.
  const std::string settings =
      "[GPS]\r\nINIT_UTC_OF=-7\r\nINIT_UTC_MI=30\r\nINIT_UTC_HR=12\r\nINIT_UTC_DY=18\r\nINIT_UTC_MO=9\r\n"
      "INIT_UTC_YR=2000\r\nINIT_LAT=33d 45m 0s\r\nINIT_LON=-117d 49m 48s\r\nINIT_ALT=150\r\nINIT_SPD=0\r\n"
      "INIT_DIR=90\r\nSAT_MASK_ANG=5\r\nERR_EHPE=100\r\nERR_EVPE=200\r\nNMEA_BINARY=0\r\nRS232_USB=0\r\nBAUD=0\r\n";
  auto& nav = p.nav();
  atFirstLine([&] {
    EXPECT_EQ(nav.NavUTCOffset.caption(), "-7");
    // The label and the up-down control each hold the offset, so both are checked, here with a
    // negative value and further down with the year.
    EXPECT_EQ(nav.NavUTCOffsetUpDown.value(), -7);
    EXPECT_EQ(nav.NavUTCMin.caption(), "30");
    EXPECT_EQ(nav.NavUTCYear.caption(), "2000");
    EXPECT_EQ(nav.NavUTCYearUpDown.value(), 2000);
    EXPECT_EQ(nav.NavInitPosLAT.text(), "33d 45m 0s");
    EXPECT_EQ(nav.NavInitVelDir.text(), "90");
    EXPECT_EQ(p.satellites().SatMaskAngEntry.text(), "5");
    EXPECT_EQ(p.errors().ErrEVPE_Entry.text(), "200");
    EXPECT_TRUE(p.options().GPSDataType[0].value());
    EXPECT_TRUE(p.options().IO_Mode[0].value());
    EXPECT_TRUE(p.options().BaudRate[0].value());
  });
  replay(recording("run", {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48"}, settings));
  EXPECT_EQ(status(), "EOF");
}

// The user's speed and the recording's must not mix: BAUD=1 puts the second speed option in force
// while the file plays, and the third, the user's 19200, is back afterwards.
TEST_F(Replay, ARecordingAt19200ReplaysWithThe9600Option) {
  p.nav().MnuComSpeed[6].click();  // the user's 19200
  // Captured at the first line, since by the time clickRun returns the user's own speed is
  // selected again.
  bool at9600 = false;
  atFirstLine([&] { at9600 = p.options().BaudRate[1].value(); });
  replay(recording("fast", {kMsg1000}, "[GPS]\r\nNMEA_BINARY=1\r\nRS232_USB=0\r\nBAUD=1\r\n"));
  EXPECT_TRUE(at9600);
  EXPECT_TRUE(p.options().BaudRate[2].value());
}

TEST_F(Replay, AMovedRecordingTakesTheSettingsFileBesideIt) {
  const std::string gps = file("moved.gps");
  writeFile(file("moved.ini"), kNmeaRs232);
  // The named path belongs to another machine and is not found here, so the settings must come
  // from moved.ini in the recording's own folder.
  writeFile(gps, "c:\\gps data\\moved.ini\r\n$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48\r\n");
  bool nmea = false;
  // NMEA together with RS232 is neither the user's choice (binary) nor the default (binary on
  // USB), so true here can only mean that moved.ini was read.
  atFirstLine([&] { nmea = p.options().GPSDataType[0].value() && p.options().IO_Mode[0].value(); });
  replay(gps);
  EXPECT_TRUE(nmea);
  EXPECT_EQ(status(), "EOF");
}

// Moved with the settings file it was made with: a recording of another
// extension than ".gps" (r.dat, RUN1.GPS) had one without it; one of its own
// name wins.
TEST_F(Replay, AMovedRecordingTakesTheSettingsFileItHadBeforeWhenItHasNoneOfItsOwn) {
  // Each name is replayed twice: first with just the settings file named without the extension,
  // then with both files present.
  for (const char* name : {"moved.dat", "RUN1.GPS"}) {
    const std::string gps = file(name);
    // Drops the four characters of the extension: "moved.dat" gives "moved.ini" and "RUN1.GPS"
    // gives "RUN1.ini".
    const std::string before = file(std::string(name).substr(0, std::string(name).size() - 4) + ".ini");
    writeFile(before, kNmeaRs232);
    // gone.ini exists nowhere, neither at the named path nor beside the recording, which forces
    // the search on to the names made from the recording's own.
    writeFile(gps, "c:\\gps data\\gone.ini\r\n$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48\r\n");
    bool nmea = false;
    atFirstLine([&] { nmea = p.options().GPSDataType[0].value(); });
    replay(gps);
    EXPECT_TRUE(nmea) << name;
    EXPECT_EQ(status(), "EOF") << name;
    // The file of the recording's own name keeps the extension, as in "moved.dat.ini". It is the
    // one that holds a latitude.
    writeFile(gps + ".ini", kNmeaRs232 + "INIT_LAT=10d 0m 0s\r\n");
    // The older file now says binary and has no latitude, so reading "10d 0m 0s" proves that the
    // file with the full name was preferred.
    writeFile(before, kBinaryRs232);
    std::string lat;
    atFirstLine([&] { lat = p.nav().NavInitPosLAT.text(); });
    replay(gps);
    EXPECT_EQ(lat, "10d 0m 0s") << name;
  }
}

TEST_F(Replay, WithoutASettingsFileTheDefaultsHoldAndTheStatusSaysSo) {
  auto& nav = p.nav();
  nav.NavInitPosLAT.setText("10d 0m 0s");
  p.satellites().SatMaskAngEntry.setText("5");
  // The entries above and this mode are set away from the defaults first; otherwise the checks at
  // the first line could pass without the defaults having been applied.
  p.options().GPSDataType[0].setValue(true);
  atFirstLine([&] {
    EXPECT_EQ(nav.NavInitPosLAT.text(), "");
    EXPECT_EQ(p.satellites().SatMaskAngEntry.text(), "");
    EXPECT_TRUE(p.options().GPSDataType[1].value());
    EXPECT_TRUE(p.options().IO_Mode[1].value());
    EXPECT_TRUE(p.options().BaudRate[1].value());
  });
  // No settings file anywhere.
  replay(recording("bare", {kMsg1000, kMsg1000}, std::nullopt));
  EXPECT_EQ(decodes.size(), 0u);  // USB swaps the recorded words: the checksum fails
  // Both lines pass the header check and are shown, then fail on their data, so they count as bad
  // data packets and do not stop the replay.
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 2);
  EXPECT_EQ(status(), "EOF");
}

TEST_F(Replay, TheDefaultsShowInTheStatusWhileTheReplayRuns) {
  std::vector<std::string> statuses;
  // With Play at 100 the lines come at 600, 1100 and 1600, so 1200 falls in the wait after the
  // second line. The lines are not decoded under the default settings, which is why the status is
  // read by a timer and not in a decode hook.
  loop().callAfter(1200, [&] { statuses.push_back(status()); });
  replay(recording("bare", {kMsg1000, kMsg1000, kMsg1000}, std::nullopt));
  EXPECT_EQ(statuses, std::vector<std::string>{"REPLAY 0.5s - DEFAULT SETTINGS"});
}

// Settings files saved with any of the three line ends read whole.
struct LineEndCase {
  const char* name;
  const char* end;
};
// GoogleTest prints the parameter through this in its messages; the name is readable where raw
// line-end characters would not be.
void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.name; }

class ReplaySettingsLineEnds : public Replay, public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(ReplaySettingsLineEnds, AreReadWhole) {
  const std::string e = GetParam().end;
  // The line end is used throughout, the last line included, so that BAUD at the very end also
  // depends on its being recognised.
  const std::string settings = "[GPS]" + e + "INIT_LAT=33d 45m 0s" + e + "SAT_MASK_ANG=5" + e + "NMEA_BINARY=0" + e +
                               "RS232_USB=0" + e + "BAUD=0" + e;
  std::string lat, mask;
  bool nmeaRs232At4800 = false;
  atFirstLine([&] {
    lat = p.nav().NavInitPosLAT.text();
    mask = p.satellites().SatMaskAngEntry.text();
    // All three values are 0 in the file and differ from the defaults, which are the second button
    // of each group. One unread line would leave this false.
    nmeaRs232At4800 =
        p.options().GPSDataType[0].value() && p.options().IO_Mode[0].value() && p.options().BaudRate[0].value();
  });
  std::vector<std::string> statuses;
  // Falls between the first line at 600 and the second at 1100. The second line is there so that
  // the replay is still running at this time.
  loop().callAfter(700, [&] { statuses.push_back(status()); });
  replay(recording("ends", {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48", "$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48"},
                   settings));
  EXPECT_EQ(lat, "33d 45m 0s");
  EXPECT_EQ(mask, "5");
  EXPECT_TRUE(nmeaRs232At4800);
  // The status without "DEFAULT SETTINGS" shows that the file was accepted as it is.
  EXPECT_EQ(statuses, std::vector<std::string>{"REPLAY 0.5s"});
  EXPECT_EQ(status(), "EOF");
}

// The last argument makes the test names from the case names. GoogleTest needs them to be unique
// and made of letters and digits, so a new case needs such a name too.
INSTANTIATE_TEST_SUITE_P(Table, ReplaySettingsLineEnds,
                         ::testing::Values(LineEndCase{"CrLf", "\r\n"}, LineEndCase{"Lf", "\n"},
                                           LineEndCase{"Cr", "\r"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A settings file that is there but cannot be used: the replay runs on the
// defaults, a box names the file and says why, and the status says DEFAULT
// SETTINGS. Nothing waits on a pipe or reads a huge file.
struct UnusableCase {
  const char* name;
  // Makes the settings file in the data folder; returns what the
  // recording's first line names.
  std::string (*prepare)(const std::filesystem::path& data, const std::filesystem::path& programSettings);
  const char* recording;  // its name in the data folder
  const char* refused;    // the file the box names: in the data folder, absolute, or "" for the program's settings
  // The reason as worded in the box, without a full stop, because the test adds the stop and the
  // rest of the text.
  const char* why;
};
void PrintTo(const UnusableCase& c, std::ostream* os) { *os << c.name; }

class ReplayUnusableSettings : public Replay, public ::testing::WithParamInterface<UnusableCase> {};

// The same sequence holds for each unusable file: one box at the run, then the defaults while
// lines play, then the user's saved entry again. The settings file is refused, but the recording
// itself still plays to its end.
TEST_P(ReplayUnusableSettings, RunsOnTheDefaultsAndSaysWhy) {
  const UnusableCase& c = GetParam();
  // The user's entry, saved: what is in force again after the replay.
  p.nav().NavInitPosLAT.setText("10d 0m 0s");
  skytally::commands::WriteIniValue(p, skytally::commands::ini::InitLat, "10d 0m 0s");
  const std::filesystem::path data = dataDir();
  // Runs after the user's entry has been saved, because some cases make a hard link to the
  // program's settings file and create_hard_link throws if that file is not there.
  const std::string named = c.prepare(data, p.paths.settingsIni());
  const std::string gps = file(c.recording);
  writeFile(gps, named + "\r\n" + kMsg1000 + "\r\n" + kMsg1000 + "\r\n");
  // Looks at the first character to tell the three forms apart: "/dev/zero" is taken as it stands,
  // "pipe.ini" becomes a path in the data folder, and an empty text stands for the program's
  // settings file.
  const std::string refused = *c.refused == '/' ? std::string(c.refused)
                              : *c.refused       ? file(c.refused)
                                                 : p.paths.settingsIni().string();
  chooseReplayFile(gps);
  // Announced after the choice and before Run, since the box belongs to the run. Each "\r" is a
  // line break in the box, so two of them leave an empty line.
  prompts().expect("The recording's settings file " + refused + " cannot be used: " + c.why +
                       ".\r\rThe replay runs on default settings.",
                   "Skytally - Error");
  bool defaults = false;
  atFirstLine([&] {
    // Binary, USB and the second speed are the defaults. The empty latitude also rules out the
    // user's saved 10d, which must not leak into the replay.
    defaults = p.nav().NavInitPosLAT.text().empty() && p.options().GPSDataType[1].value() &&
               p.options().IO_Mode[1].value() && p.options().BaudRate[1].value();
  });
  std::vector<std::string> statuses;
  loop().callAfter(700, [&] { statuses.push_back(status()); });
  // Opening a pipe to read normally blocks until somebody opens it to write, and nobody does here.
  // The guard turns such a hang into a failed test. The cases without a pipe run through it too,
  // with a path that names nothing.
  EXPECT_TRUE(testsupport::returnsWithoutWaitingOn(data / "pipe.ini", [&] {
    pressAfter(100, Button::Play);
    clickRun();
    return true;
  }));
  EXPECT_TRUE(defaults);
  EXPECT_EQ(statuses, std::vector<std::string>{"REPLAY 0.5s - DEFAULT SETTINGS"});
  EXPECT_EQ(status(), "EOF");
  // The entry was empty during the replay, so this value has been put back from what was saved
  // above.
  EXPECT_EQ(p.nav().NavInitPosLAT.text(), "10d 0m 0s");
}

namespace fs = std::filesystem;

// The lambdas capture nothing, as they must to convert to the plain function pointer in the case,
// and get the folders as arguments instead. Several cases return a path of another machine: the
// bad file is then met beside the recording, and must be refused there just as when it is named
// directly.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplayUnusableSettings,
    ::testing::Values(
        UnusableCase{"Fifo",
                     [](const fs::path& d, const fs::path&) {
                       EXPECT_EQ(::mkfifo((d / "pipe.ini").c_str(), 0644), 0);
                       return (d / "pipe.ini").string();
                     },
                     "pipe.gps", "pipe.ini", "not a plain file"},
        UnusableCase{"FifoBesideAMovedRecording",
                     [](const fs::path& d, const fs::path&) {
                       EXPECT_EQ(::mkfifo((d / "pipe.ini").c_str(), 0644), 0);
                       return std::string("c:\\gps data\\pipe.ini");
                     },
                     "pipe.gps", "pipe.ini", "not a plain file"},
        UnusableCase{"Device", [](const fs::path&, const fs::path&) { return std::string("/dev/zero"); }, "dev.gps",
                     "/dev/zero", "not a plain file"},
        UnusableCase{"Folder",
                     [](const fs::path& d, const fs::path&) {
                       fs::create_directory(d / "run.ini");
                       return (d / "run.ini").string();
                     },
                     "run.gps", "run.ini", "it is a folder"},
        UnusableCase{"OverOneMiB",
                     [](const fs::path& d, const fs::path&) {
                       // The head of the file holds valid settings and the filler stands in a
                       // comment line. The filler alone is exactly 1 MiB, so the head pushes the
                       // file over the limit and its size is the one thing wrong with it.
                       std::ofstream(d / "big.ini", std::ios::binary)
                           << "[GPS]\r\nNMEA_BINARY=0\r\nRS232_USB=0\r\n; " << std::string(1024 * 1024, '-')
                           << "\r\n";
                       return (d / "big.ini").string();
                     },
                     "big.gps", "big.ini", "it is larger than 1 MiB"},
        UnusableCase{"TheProgramsOwnSettings",
                     [](const fs::path&, const fs::path& programSettings) { return programSettings.string(); },
                     "own.gps", "", "it is one of the program's own settings files"},
        UnusableCase{"AHardLinkOfTheProgramsOwnSettings",
                     [](const fs::path& d, const fs::path& programSettings) {
                       // A hard link is the same file under another name, so comparing paths would
                       // not find it out. The box names the link, as the recording does.
                       fs::create_hard_link(programSettings, d / "hl.ini");
                       return (d / "hl.ini").string();
                     },
                     "hl.gps", "hl.ini", "it is one of the program's own settings files"},
        UnusableCase{"AHardLinkOfTheProgramsOwnSettingsBesideIt",
                     [](const fs::path& d, const fs::path& programSettings) {
                       // Here the link is not named directly but found by the search beside a
                       // moved recording, so the same refusal has to hold on that way too.
                       fs::create_hard_link(programSettings, d / "moved.ini");
                       return std::string("c:\\gps data\\moved.ini");
                     },
                     "moved.gps", "moved.ini", "it is one of the program's own settings files"},
        // Files that hold no settings, or cannot be reached.
        UnusableCase{"Empty",
                     [](const fs::path& d, const fs::path&) {
                       // The temporary stream creates the file and closes it at the end of the
                       // statement, leaving it at zero bytes.
                       std::ofstream(d / "empty.ini", std::ios::binary);
                       return (d / "empty.ini").string();
                     },
                     "empty.gps", "empty.ini", "it holds no settings"},
        UnusableCase{"NoKeyOfARecording",
                     [](const fs::path& d, const fs::path&) {
                       // NMEA_BINARY is a known key but stands under [DATA], and [GPS] has just an
                       // unknown one. Keys count by their section, so the file holds no settings.
                       std::ofstream(d / "other.ini", std::ios::binary)
                           << "[GPS]\r\nCOLOUR=blue\r\n[DATA]\r\nNMEA_BINARY=0\r\n";
                       return (d / "other.ini").string();
                     },
                     "other.gps", "other.ini", "it holds no settings"},
        UnusableCase{"BinaryJunk",
                     [](const fs::path& d, const fs::path&) {
                       // The length is given because the text contains a NUL, at which a plain
                       // literal would end: 7 + 15 characters of valid settings, 4 odd bytes and 5
                       // of " junk" make 31. The valid key in front shows that the odd bytes alone
                       // get the file refused.
                       std::ofstream(d / "junk.ini", std::ios::binary)
                           << std::string("[GPS]\r\nNMEA_BINARY=0\r\n\0\x01\xFF\xFE junk", 31);
                       return (d / "junk.ini").string();
                     },
                     "junk.gps", "junk.ini", "it is not text"},
        UnusableCase{"AnotherRecording",
                     [](const fs::path& d, const fs::path&) {
                       // A well-formed recording in the place of a settings file. It is readable
                       // text, so it is refused for having no settings and not for its form.
                       std::ofstream(d / "another.gps", std::ios::binary)
                           << (d / "another.ini").string() << "\r\n" << kMsg1000 << "\r\n";
                       return (d / "another.gps").string();
                     },
                     "rec.gps", "another.gps", "it holds no settings"},
        UnusableCase{"TheRecordingItself",
                     [](const fs::path& d, const fs::path&) { return (d / "self.gps").string(); }, "self.gps",
                     "self.gps", "it is the recording itself"},
        UnusableCase{"AFileOfProc", [](const fs::path&, const fs::path&) { return std::string("/proc/self/status"); },
                     "proc.gps", "/proc/self/status", "it holds no settings"},
        UnusableCase{"ALoopOfLinks",
                     [](const fs::path& d, const fs::path&) {
                       // The two links point at each other, so opening either one fails in the
                       // system. The reason in the box is then the system's own error text.
                       fs::create_symlink("loop2.ini", d / "loop.ini");
                       fs::create_symlink("loop.ini", d / "loop2.ini");
                       return (d / "loop.ini").string();
                     },
                     "loop.gps", "loop.ini", "Too many levels of symbolic links"}),
    [](const auto& info) { return std::string(info.param.name); });

// A recording of the newer naming rule (r.dat with r.dat.ini) whose settings
// file is gone does not take r.ini, the settings of r.gps beside it.
TEST_F(Replay, TheEarlierNameOfAnotherRecordingsSettingsIsNotTaken) {
  // Writes r.gps and r.ini, the pair that belongs together. The latitude in r.ini would show up in
  // the replay of r.dat if the file were wrongly taken.
  const std::string rGps = recording("r", {kMsg1000}, kNmeaRs232 + "INIT_LAT=10d 0m 0s\r\n");
  const std::string rDat = file("r.dat");
  // Names r.dat.ini, which is never written. Dropping the extension leads to r.ini, which would be
  // accepted but for r.gps naming it as its own.
  writeFile(rDat, file("r.dat.ini") + "\r\n" + kMsg1000 + "\r\n" + kMsg1000 + "\r\n");
  chooseReplayFile(rDat);
  prompts().expect("The recording's settings file " + file("r.ini") +
                       " cannot be used: it is the settings file of " + rGps +
                       ".\r\rThe replay runs on default settings.",
                   "Skytally - Error");
  // Starts as something other than empty, so that the empty text expected below proves the handler
  // ran.
  std::string lat = "?";
  bool usb = false;
  atFirstLine([&] {
    lat = p.nav().NavInitPosLAT.text();
    usb = p.options().IO_Mode[1].value();
  });
  std::vector<std::string> statuses;
  // Play comes at 100 and the two lines at 600 and 1100, so the status is read while the replay is
  // still running.
  loop().callAfter(700, [&] { statuses.push_back(status()); });
  pressAfter(100, Button::Play);
  clickRun();
  EXPECT_EQ(lat, "");
  EXPECT_TRUE(usb);
  EXPECT_EQ(statuses, std::vector<std::string>{"REPLAY 0.5s - DEFAULT SETTINGS"});
  EXPECT_EQ(status(), "EOF");
}

// --- pause, stop and the other ways a replay ends ---

TEST_F(Replay, PauseHoldsAfterTheLineAndStopEndsThePauseAtOnce) {
  const std::string gps = recording("run", {kMsg1000, kMsg1003, kMsg1000, kMsg1003});
  // Play at 100: lines at 600, 1100, ...; Pause during the wait for line 2.
  pressAfter(700, Button::Pause);
  std::string paused;
  // Reads the status and presses Stop in one callback, so the text is the one that stood just
  // before the Stop.
  loop().callAfter(5000, [&] {
    paused = status();
    press(Button::Stop);
  });
  replay(gps);
  EXPECT_EQ(paused, "PAUSED...");
  EXPECT_EQ(decodes, (std::vector<std::string>{"1000: 1234 ABCD 41FF", "1003: 0000"}));
  // Stop on the bar keeps the file chosen for another Run, while File > Stop drops the choice and
  // leaves "IDLE".
  EXPECT_EQ(status(), "Click FILE-RUN");
  EXPECT_EQ(p.rec.ReplayMode(), 1);
  EXPECT_FALSE(p.files.isOpen(kReplayFile));
  // The replay ends at the very time of the Stop; it does not first wait for a step to run out.
  EXPECT_EQ(loop().elapsed(), 5000u);
}

// The pause again takes hold after the second line, at 1100. The third line has to follow the Play
// at 3000 without a new File > Run.
TEST_F(Replay, PlayAfterPauseGoesOn) {
  pressAfter(700, Button::Pause);
  pressAfter(3000, Button::Play);
  replay(recording("run", {kMsg1000, kMsg1003, kMsg1000}));
  EXPECT_EQ(decodes.size(), 3u);
  EXPECT_EQ(status(), "EOF");
}

// No Play is scheduled, so the Stop at 1000 is what ends the wait. The file is still closed at
// that point, and the choice survives for the next Run.
TEST_F(Replay, StopWhileWaitingForPlayEndsTheReplayWithTheFileStillChosen) {
  pressAfter(1000, Button::Stop);
  replay(recording("run", {kMsg1000}), std::nullopt);
  EXPECT_TRUE(decodes.empty());
  EXPECT_EQ(status(), "Click FILE-RUN");
  EXPECT_EQ(p.rec.ReplayMode(), 1);
  EXPECT_EQ(p.nav().MnuFileTypeRun[0].caption(), "&Run");
}

struct FileStopCase {
  const char* name;
  // Milliseconds on the loop, at which File > Stop is clicked; the replay must end at this same
  // time.
  std::uint32_t stopAt;
  // How many lines have been decoded by then.
  std::size_t decodes;
};

class FileStopDuringReplay : public Replay, public ::testing::WithParamInterface<FileStopCase> {};

// File > Stop is the same menu item as Run, so clicking it again in the middle of a replay must
// end that replay and not start a live run. In contrast to Stop on the bar, the choice is given
// up.
TEST_P(FileStopDuringReplay, EndsItWithNothingChosen) {
  // Play at 300: the first line plays at 800.
  loop().callAfter(GetParam().stopAt, [&] { clickRun(); });
  replay(recording("run", {kMsg1000, kMsg1003}), 300);
  EXPECT_EQ(decodes.size(), GetParam().decodes);
  EXPECT_EQ(status(), "IDLE");
  EXPECT_EQ(p.rec.ReplayMode(), 0);
  EXPECT_FALSE(p.running());
  EXPECT_FALSE(p.files.isOpen(kReplayFile));
  // No remainder of a step is waited out: a click at 700 ends the replay at 700 and not at 800,
  // when the line was due.
  EXPECT_EQ(loop().elapsed(), GetParam().stopAt);
}

// One case for each stretch of the replay: 200 is before Play at 300, 700 is in the wait for the
// first line at 800, and 1000 is between that line and the second one at 1300.
INSTANTIATE_TEST_SUITE_P(Table, FileStopDuringReplay,
                         ::testing::Values(FileStopCase{"WaitingForPlay", 200, 0}, FileStopCase{"BeforeALine", 700, 0},
                                           FileStopCase{"AfterALine", 1000, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Replay, ExitEndsTheProgramFromTheReplay) {
  const std::string gps = recording("run", {kMsg1000, kMsg1003});
  // Falls between the lines at 600 and 1100, which is why one message is decoded.
  loop().callAfter(800, [&] { p.nav().mnuFileType[0].click(); });
  chooseReplayFile(gps);
  pressAfter(100, Button::Play);
  // Exit leaves the replay as an exception thrown through clickRun, so the replay's own end is
  // skipped.
  EXPECT_THROW(clickRun(), platform::ProgramEnded);
  // The file has to be closed on this way out as well, although no end of file or Stop was
  // reached.
  EXPECT_FALSE(p.files.isOpen(kReplayFile));
  EXPECT_EQ(decodes.size(), 1u);
}

TEST_F(Replay, ALongStepNeverHoldsUpAStop) {
  // The longest step the bar allows. With Play at 100 the first line would be due at 31300, so the
  // Stop at 2000 arrives deep inside a single wait.
  p.rec.ReplayStepDelay = 31200;
  pressAfter(2000, Button::Stop);
  replay(recording("slow", {kMsg1000}));
  EXPECT_EQ(loop().elapsed(), 2000u);
  EXPECT_TRUE(decodes.empty());
  EXPECT_EQ(status(), "Click FILE-RUN");
}

TEST_F(Replay, AFileThatVanishedGivesABoxAndStaysChosen) {
  const std::string gps = recording("gone", {kMsg1000});
  chooseReplayFile(gps);
  // Removed between the choice and the Run. The file is not opened until Play, so the failure
  // appears there and not in the dialog.
  std::filesystem::remove(gps);
  pressAfter(100, Button::Play);
  prompts().expect("Could not open " + gps + ": No such file or directory", "Skytally - Error");
  clickRun();
  // The replay goes back to the state after the choice and not to "EOF", so Run can be tried again
  // once the file is back.
  EXPECT_EQ(status(), "Click FILE-RUN");
  EXPECT_EQ(p.rec.ReplayMode(), 1);
}

// One thing runs at a time, and File > Stop starts nothing: a replay chosen
// during a live run waits for the Run after the Stop.
TEST_F(Replay, AReplayChosenDuringALiveRunPlaysAtTheRunAfterItsStop) {
  clickRun();
  ASSERT_TRUE(p.running());
  const std::string gps = recording("run", {kMsg1000});
  chooseReplayFile(gps);
  // The choice changes the status but not the live run, so the menu item still means Stop.
  EXPECT_EQ(p.nav().MnuFileTypeRun[0].caption(), "&Stop");
  EXPECT_EQ(status(), "Click FILE-RUN");
  // Drops what the live run wrote, leaving the journal with just the calls made by the Stop.
  port().clearJournal();
  clickRun();  // Stop
  EXPECT_FALSE(p.running());
  // Closing the port is the one thing that happens: had the click gone on to start the replay or a
  // new run, more would be seen here or in the checks below.
  EXPECT_EQ(port().journal(), std::vector<std::string>{"PortOpen=False"});
  EXPECT_FALSE(p.nav().NavReplayControl.visible());
  EXPECT_EQ(p.rec.ReplayMode(), 1);
  EXPECT_EQ(status(), "Click FILE-RUN");
  EXPECT_TRUE(decodes.empty());

  // Starts as true, so the check at the end fails if the hook never ran.
  bool liveDuring = true;
  p.hooks.DecodeBinaryMsg = [&](std::int16_t, skytally::link::WordArray&) {
    // Three separate signs of a live run. Any one of them during the replay would mean that live
    // data could mix with the recorded lines.
    liveDuring = p.running() || p.gps().Comm1.portOpen() || p.nav().Timer1.enabled();
    decodes.push_back("decoded");
  };
  pressAfter(100, Button::Play);
  clickRun();
  EXPECT_EQ(decodes.size(), 1u);
  EXPECT_FALSE(liveDuring);
  EXPECT_EQ(status(), "EOF");
}

TEST_F(Replay, AnotherChoiceDuringTheReplayEndsItAndStaysChosen) {
  const std::string first = recording("first", {kMsg1000, kMsg1003, kMsg1000});
  const std::string second = recording("second", {kMsg1003});
  // Comes after the first line at 600 and before the second at 1100, so one message of the first
  // file is decoded and the rest are dropped.
  loop().callAfter(700, [&] { chooseReplayFile(second); });
  replay(first);
  EXPECT_EQ(decodes, std::vector<std::string>{"1000: 1234 ABCD 41FF"});
  // The ending replay must not overwrite the new choice with its own file name or with "EOF".
  EXPECT_EQ(p.nav().LogFileName.text(), second);
  EXPECT_EQ(status(), "Click FILE-RUN");
  EXPECT_EQ(p.rec.ReplayMode(), 1);
  pressAfter(100, Button::Play);
  clickRun();
  // The list goes on from the first replay: one message from the first file, then the single one
  // of the second file, played from its start.
  EXPECT_EQ(decodes, (std::vector<std::string>{"1000: 1234 ABCD 41FF", "1003: 0000"}));
}

TEST_F(Replay, ARecordingChosenDuringTheReplayEndsIt) {
  // At 700 one line has been played. Choosing a record file switches from replaying to recording,
  // so the two remaining lines must not be read.
  loop().callAfter(700, [&] { chooseRecordFile(file("new.gps")); });
  replay(recording("run", {kMsg1000, kMsg1003, kMsg1000}));
  EXPECT_EQ(decodes.size(), 1u);
  EXPECT_EQ(status(), "LOGGING");
  EXPECT_EQ(p.rec.RecordActive(), 1);
  // Only live data is recorded: the file holds its first line.
  EXPECT_EQ(afterFirstLine(contents(file("new.gps"))), "");
}

// The choice runs in a yield of the reader, half way through a replayed line:
// the rest of that line is not live data either.
TEST_F(Replay, ARecordingChosenWhileALineIsReadGetsNothingOfIt) {
  bool chosen = false;
  p.nav().NavRxData.onChange = [&] {
    if (chosen || p.nav().NavRxData.text().empty()) return;
    chosen = true;
    // Posted and not called here, so that the choice runs from the loop when the reader next
    // yields and not inside the change handler of the box.
    loop().post([&] { chooseRecordFile(file("new.gps")); });
  };
  replay(recording("run", {kMsg1000, kMsg1000}));
  // Without this the test could pass on a replay in which no line was shown and so no recording
  // was ever chosen.
  ASSERT_TRUE(chosen);
  EXPECT_EQ(p.rec.RecordActive(), 1);
  EXPECT_EQ(status(), "LOGGING");
  // Closed before it is read, so that nothing still buffered for the file could be missed. It also
  // shows that the record file was really open.
  ASSERT_TRUE(p.files.close(skytally::commands::kRecordFile));
  EXPECT_EQ(afterFirstLine(contents(file("new.gps"))), "");
}

// --- damaged files: what can be replayed is, the rest counts bad or is skipped ---

struct DamageCase {
  const char* name;
  std::string content;  // after the settings line, unless noFirstLine
  // Messages whose header and data both pass.
  int good;
  // Messages whose header passes and whose data fail. Lines skipped earlier, for their length or a
  // bad header, are in neither count.
  int bad;
  // True puts the content at the very start of the file, with no settings file named before it.
  bool noFirstLine = false;
};

class DamagedReplay : public Replay, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedReplay, PlaysWhatItCanAndEndsWithEof) {
  const DamageCase& c = GetParam();
  const std::string gps = file("damaged.gps");
  // Written for the cases without a first line too. The file beside the recording then supplies
  // RS232; under the default USB the messages would fail their checksum.
  writeFile(file("damaged.ini"), kBinaryRs232);
  writeFile(gps, (c.noFirstLine ? std::string() : file("damaged.ini") + "\r\n") + c.content);
  replay(gps);
  EXPECT_EQ(p.stats.GoodDataPkts, c.good);
  EXPECT_EQ(p.stats.DataPktStats.BadCount, c.bad);
  EXPECT_EQ(status(), "EOF");
  EXPECT_EQ(p.rec.ReplayMode(), 0);
}

// Far longer than a real record line, to show that length alone neither breaks the reader nor
// costs the lines after it.
const std::string kLong(100000, '0');

// What counts as bad depends on how far a line gets. "BadHeader" has 7A16 where the sum needs
// 7A17, so it is in neither count. In "ShorterThanAHeader" the 8 digits are skipped, but the 22
// digits hold a full header and half a word and count as bad. Digits after a complete message do
// no harm, so the long binary line is good. In "NoFirstLine" both lines are played: the first is
// not used up as a file name. "NulBytes" gives its length, 34, because the literal contains a NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedReplay,
    ::testing::Values(
        DamageCase{"OddLength", kMsg1000.substr(0, 31) + "\r\n" + kMsg1000 + "\r\n", 1, 1},
        DamageCase{"NotHex", "81FF03E8000200007A17ZZZZABCD41FF\r\n" + kMsg1000 + "\r\n", 1, 1},
        DamageCase{"NulBytes", std::string("81FF03E8000200007A171234\0BCD41FF\r\n", 34) + kMsg1000 + "\r\n", 1, 1},
        DamageCase{"HundredKilobyteLines", kMsg1000 + kLong + "\r\n$" + kLong + "\r\n" + kMsg1000 + "\r\n", 2, 0},
        DamageCase{"NoLineEndAtTheEnd", kMsg1000 + "\r\n" + kMsg1000, 2, 0},
        DamageCase{"LoneCrAndLfLineEnds", kMsg1000 + "\r" + kMsg1000 + "\n" + kMsg1000 + "\r\n", 3, 0},
        DamageCase{"ShorterThanAHeader", "81FF03E8\r\n81FF03E8000200007A1712\r\n" + kMsg1000 + "\r\n", 1, 1},
        DamageCase{"BadHeader", "81FF03E8000200007A161234ABCD41FF\r\n" + kMsg1000 + "\r\n", 1, 0},
        DamageCase{"NoFirstLine", kMsg1000 + "\r\n" + kMsg1000 + "\r\n", 2, 0, true},
        DamageCase{"EmptyFile", "", 0, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the replay bar ---

TEST_F(Replay, SpeedUpAndSlowDownStepBy100MsFrom100MsTo31_2s) {
  std::vector<std::string> statuses;
  loop().callAfter(1000, [&] {
    // One press more than there is room for: from 500 ms the step goes to 400, 300, 200 and 100
    // and then stays at 100.
    for (int i = 0; i < 5; ++i) {
      press(Button::SpeedUp);
      statuses.push_back(status());
    }
    EXPECT_EQ(p.rec.ReplayStepDelay, 100);
    // Set directly to one step under the top, since getting there from 100 by the button would
    // take 310 presses. The first press reaches 31200 and the second changes nothing.
    p.rec.ReplayStepDelay = 31100;
    for (int i = 0; i < 2; ++i) {
      press(Button::SlowDown);
      statuses.push_back(status());
    }
    EXPECT_EQ(p.rec.ReplayStepDelay, 31200);
    // Nothing presses Play in this test, so this Stop is what lets the replay below return.
    press(Button::Stop);
  });
  replay(recording("run", {kMsg1000}), std::nullopt);
  EXPECT_EQ(statuses, (std::vector<std::string>{"REPLAY 0.4s", "REPLAY 0.3s", "REPLAY 0.2s", "REPLAY 0.1s",
                                                "REPLAY 0.1s", "REPLAY 31.2s", "REPLAY 31.2s"}));
  // Pressing on at either end of the range is silent; a beep is for a button that has no replay to
  // act on.
  EXPECT_EQ(prompts().beeps(), 0);
  // The speed holds for the next replay.
  EXPECT_EQ(p.rec.ReplayStepDelay, 31200);
}

TEST_F(Replay, AFasterStepTakesEffectFromTheNextLine) {
  std::vector<std::uint64_t> at;
  // Notes the time of each decode, which is when the line was played.
  p.hooks.DecodeBinaryMsg = [&](std::int16_t, skytally::link::WordArray&) { at.push_back(loop().elapsed()); };
  // Play at 100; during the first step's wait the step becomes 100 ms.
  loop().callAfter(300, [&] {
    // Four presses take the step from 500 to 100 ms.
    for (int i = 0; i < 4; ++i) press(Button::SpeedUp);
  });
  replay(recording("run", {kMsg1000, kMsg1000, kMsg1000}));
  // The wait that began at 100 keeps its 500 ms although the step changed at 300, so the first
  // line plays at 600. The next ones follow at 100 ms each.
  EXPECT_EQ(at, (std::vector<std::uint64_t>{600, 700, 800}));
  EXPECT_EQ(status(), "EOF");
}

TEST_F(Replay, PauseWhileWaitingForPlayShowsPausedAndThePlayThatStartsItClearsIt) {
  std::string paused;
  pressAfter(200, Button::Pause);
  // Between the Pause at 200 and the Play at 400.
  loop().callAfter(300, [&] { paused = status(); });
  replay(recording("run", {kMsg1000, kMsg1003}), 400);
  EXPECT_EQ(paused, "PAUSED...");
  // Had the pause outlived the Play, the replay would have held after its first line, with one
  // decode and no "EOF".
  EXPECT_EQ(decodes.size(), 2u);
  EXPECT_EQ(status(), "EOF");
}

// What the file box holds when a bar button is pressed and no replay runs.
enum class Before { Chosen, PlayedToTheEnd, Recording, Idle };

struct IdleBarCase {
  const char* name;
  Before before;
  Button button;
  // The status after the press. "Click FILE-RUN" with mode 1 means that the file is chosen again.
  const char* statusAfter;
  int beeps;
  int replayModeAfter;
};

class ReplayBarWithoutAReplay : public Replay, public ::testing::WithParamInterface<IdleBarCase> {};

// Pressing a bar button while nothing is being replayed may beep or choose the ended file again,
// but must leave no request behind: a Stop or Pause still standing could act on the next replay.
TEST_P(ReplayBarWithoutAReplay, ChangesNoFlagAndNoDelay) {
  const IdleBarCase& c = GetParam();
  // Brings the program into the state through the same steps a user would take, so the flags
  // checked below are the ones those steps leave.
  switch (c.before) {
    case Before::Chosen: chooseReplayFile(recording("run", {kMsg1000})); break;
    case Before::PlayedToTheEnd: replay(recording("run", {kMsg1000})); break;
    case Before::Recording: chooseRecordFile(file("live.gps")); break;
    case Before::Idle: break;
  }
  // Shown, as an ended replay leaves it.
  p.nav().NavReplayControl.setVisible(true);
  // Clears what the preparation produced, so the beeps counted below belong to the press.
  prompts().clearLog();
  press(c.button);
  EXPECT_EQ(status(), c.statusAfter);
  EXPECT_EQ(prompts().beeps(), c.beeps);
  EXPECT_EQ(p.rec.ReplayMode(), c.replayModeAfter);
  EXPECT_EQ(p.rec.ReplayPlay, 0);
  EXPECT_EQ(p.rec.ReplayPause, 0);
  EXPECT_EQ(p.rec.ReplayStop, 0);
  // The normal step is 500 ms. SpeedUp and SlowDown must not change it here, as the speed would
  // carry over to the next replay.
  EXPECT_EQ(p.rec.ReplayStepDelay, 500);
}

// After the end of the file any button chooses it again, so that the status
// "Click FILE-RUN" is what File > Run does; only Play does it without a beep.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplayBarWithoutAReplay,
    ::testing::Values(IdleBarCase{"PlayBeforeRun", Before::Chosen, Button::Play, "Click FILE-RUN", 1, 1},
                      IdleBarCase{"SpeedUpBeforeRun", Before::Chosen, Button::SpeedUp, "Click FILE-RUN", 1, 1},
                      IdleBarCase{"PlayAfterTheEnd", Before::PlayedToTheEnd, Button::Play, "Click FILE-RUN", 0, 1},
                      IdleBarCase{"PauseAfterTheEnd", Before::PlayedToTheEnd, Button::Pause, "Click FILE-RUN", 1, 1},
                      IdleBarCase{"SlowDownAfterTheEnd", Before::PlayedToTheEnd, Button::SlowDown, "Click FILE-RUN",
                                  1, 1},
                      // Never leaves the record file chosen for a replay behind a recording's back.
                      IdleBarCase{"StopWhileLogging", Before::Recording, Button::Stop, "LOGGING", 1, 0},
                      IdleBarCase{"PlayWhileIdle", Before::Idle, Button::Play, "IDLE", 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
