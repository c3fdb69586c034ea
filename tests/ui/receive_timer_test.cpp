// The receive timer (the silent USB receiver's switch to binary, the USB
// production test's watch, serial polling, no tick inside a tick), the USB
// data event (what it shows, records and where it routes each text) and the
// USB link's opening and closing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/run_choice.h"
#include "prodtest/forms.h"
#include "tests/ui/live_fixture.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/receive_timer.h"

namespace {

using livetest::kGga;
using livetest::LiveTest;
using skytally::ui::Timer1_Timer;

// The two digits after the asterisk are the NMEA checksum, the exclusive or of the characters
// between "$" and "*", here hexadecimal 34. Any change to the sentence needs a new one.
const std::string kSwitch = "$PKZVIPRO,0,RBIN*34\r\n";

class ReceiveTimer : public LiveTest {
 protected:
  // Calls the handler directly instead of letting the loop's clock run, so a test knows exactly
  // how many ticks have passed.
  void ticks(int n) {
    for (int i = 0; i < n; ++i) Timer1_Timer(p);
  }
  // Assignments of the switch sentence to the control's OutputData.
  int switchesSent() {
    int n = 0;
    // Only the start of the entry is compared, because the journal appends an error number to an
    // assignment that failed. Such an attempt counts too.
    for (const std::string& entry : usbJournal()) n += entry.starts_with("OutputData=" + kSwitch) ? 1 : 0;
    return n;
  }
};

// The count goes up by one with each silent tick. Five ticks send nothing, the sixth sends the
// sentence and sets the count to 100, which marks it as sent. From there neither ticks nor data
// move it.
TEST_F(ReceiveTimer, ASilentUsbReceiverIsToldToSwitchOnceAtTheSixthTick) {
  startWith("BINARY", "USB");
  ticks(5);
  EXPECT_EQ(switchesSent(), 0);
  ticks(1);
  EXPECT_EQ(switchesSent(), 1);
  EXPECT_EQ(p.ui.UsbSilenceTicks, 100);
  // Data no longer restarts the count once it went out.
  fakeUsb().raiseDataEvent(livetest::usbPacket(1012, {1, 2, 3}), 1012, 3);
  ticks(20);
  EXPECT_EQ(switchesSent(), 1);
  EXPECT_EQ(p.ui.UsbSilenceTicks, 100);
}

TEST_F(ReceiveTimer, DataBeforeTheSixthTickRestartsTheCount) {
  startWith("BINARY", "USB");
  // Three ticks, then data, then five more make eight in all without a switch. It goes out at the
  // sixth tick after the data, not the sixth since the start.
  ticks(3);
  fakeUsb().raiseDataEvent(livetest::usbPacket(1012, {1, 2, 3}), 1012, 3);
  EXPECT_EQ(p.ui.UsbSilenceTicks, 0);
  ticks(5);
  EXPECT_EQ(switchesSent(), 0);
  ticks(1);
  EXPECT_EQ(switchesSent(), 1);
}

TEST_F(ReceiveTimer, TheSwitchIsSentOnceMoreOnlyAfterRunOrStop) {
  startWith("BINARY", "USB");
  // Stop is scheduled before Run is clicked because clickRun() runs the loop and comes back only
  // after the stop. The 700 ms are long enough for the sixth silent tick.
  loop().callAfter(700, [&] { clickRun(); });  // Stop
  clickRun();
  ASSERT_EQ(switchesSent(), 1);
  loop().callAfter(700, [&] { clickRun(); });
  clickRun();
  // The second run counts from the beginning again, which adds one more sentence to the one
  // already sent.
  EXPECT_EQ(switchesSent(), 2);
}

struct QuietCase {
  const char* name;
  const char* type;
  std::int16_t testRunning;
  std::int16_t expectedTicks;
};

class ReceiveTimerQuiet : public ReceiveTimer, public ::testing::WithParamInterface<QuietCase> {};

TEST_P(ReceiveTimerQuiet, NoSwitchIsSent) {
  startWith(GetParam().type, "USB");
  // Starting from 2 instead of 0 shows up both a count that goes on and one that is reset. Ten
  // ticks would otherwise be more than enough to reach the sixth.
  p.ui.UsbSilenceTicks = 2;
  p.test.TestRunning = GetParam().testRunning;
  ticks(10);
  EXPECT_EQ(switchesSent(), 0);
  EXPECT_EQ(p.ui.UsbSilenceTicks, GetParam().expectedTicks);
}

INSTANTIATE_TEST_SUITE_P(Table, ReceiveTimerQuiet,
                         ::testing::Values(QuietCase{"NmeaSelectedTheCountStandsStill", "NMEA", 0, 2},
                                           QuietCase{"ATestDoesItsOwnSwitching", "BINARY", 1, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// The tick lets waiting handlers run in the middle of its work, so the timer can fire again inside
// it. The inner call must return without counting, otherwise the first check would find 2.
TEST_F(ReceiveTimer, ATickThatComesDueDuringATickIsSkipped) {
  startWith("BINARY", "USB");
  // A handler that runs in the tick's first yield ticks again.
  loop().post([&] { Timer1_Timer(p); });
  Timer1_Timer(p);
  EXPECT_EQ(p.ui.UsbSilenceTicks, 1);
  // The mark that blocks an inner tick has to be gone once the outer one ends, or this tick would
  // be skipped as well.
  Timer1_Timer(p);
  EXPECT_EQ(p.ui.UsbSilenceTicks, 2);
}

TEST_F(ReceiveTimer, OnRs232EachTickReadsThePortAlsoDuringATest) {
  startWith("NMEA", "RS232");
  ASSERT_TRUE(p.gps().Comm1.setPortOpen(true));
  p.test.TestRunning = 1;
  // This status is not one that the USB watch looks for, so the tick has nothing to do but read
  // the port.
  p.testForm().TstStatus.setCaption("Test Status: Getting Position...");
  port().arrive(kGga);
  Timer1_Timer(p);
  EXPECT_EQ(p.nav().NavTimeOfDay.caption(), "UTC Time:  10:20:30");
  // Nothing is left waiting: a single tick took the whole sentence.
  EXPECT_EQ(port().waiting(), 0u);
}

// --- the USB production test's watch ---

struct WatchCase {
  // One step of the USB test that can get stuck. The limit is the highest count still tolerated,
  // and the member pointer picks the counter that belongs to the step, so one test body serves
  // both.
  const char* name;
  const char* status;
  int limit;
  const char* failed;
  std::int16_t skytally::prodtest::TestState::*ticks;
};

class TestWatch : public ReceiveTimer, public ::testing::WithParamInterface<WatchCase> {
 protected:
  // The program starts before the test state is set, and the status text selects the step to be
  // watched. The hook stands in for the end of the test: it notes whether the test had failed and
  // then clears TestRunning.
  void SetUp() override {
    startWith("BINARY", "USB");
    p.test.TestRunning = 1;
    p.testForm().TstStatus.setCaption(GetParam().status);
    p.hooks.EndTest = [this] {
      endings.push_back(p.test.TestFailed);
      p.test.TestRunning = 0;
    };
  }
  std::vector<int> endings;  // TestFailed at each EndTest
};

TEST_P(TestWatch, AStepStuckPastItsLimitFailsTheTest) {
  const WatchCase& c = GetParam();
  // The limit itself is still allowed. With a limit of 50, the counter stands at 50 after 50 ticks
  // and nothing has happened; tick 51 fails the test.
  ticks(c.limit);
  EXPECT_TRUE(endings.empty());
  EXPECT_EQ(p.test.*c.ticks, c.limit);
  EXPECT_EQ(p.testForm().TstStatus.caption(), c.status);
  ticks(1);
  // The single 1 shows that TestFailed was set before EndTest was called, and that the call came
  // once.
  EXPECT_EQ(endings, std::vector<int>{1});
  EXPECT_EQ(p.testForm().TstStatus.caption(), c.failed);
  EXPECT_EQ(p.testForm().TstStatus.backColor(), forms::color::kRed);
  // The counter goes back to zero with the failure, so the next test starts with its full time.
  EXPECT_EQ(p.test.*c.ticks, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TestWatch,
    ::testing::Values(WatchCase{"InitializingUsb", "Test Status: Initializing USB...", 50,
                                "Test Status: FAILED to Initialize USB", &skytally::prodtest::TestState::UsbTestTicks},
                      WatchCase{"GettingOemData", "Test Status: Getting OEM Data...", 100,
                                "Test Status: FAILED to Get OEM Data", &skytally::prodtest::TestState::UsbOemTicks}),
    [](const auto& info) { return std::string(info.param.name); });

// The halt is looked at before the port is read. The sentence is still waiting in full afterwards,
// which shows that the tick stopped right after EndTest.
TEST_F(ReceiveTimer, AHaltRequestEndsTheTestAtTheNextTickAndNothingElseRuns) {
  startWith("NMEA", "RS232");
  ASSERT_TRUE(p.gps().Comm1.setPortOpen(true));
  p.test.TestRunning = 1;
  p.test.TestHalted = 1;
  int ended = 0;
  p.hooks.EndTest = [&] { ++ended; };
  port().arrive(kGga);
  Timer1_Timer(p);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(port().waiting(), kGga.size());
}

TEST_F(ReceiveTimer, BothTestWatchesStartFromZero) {
  startWith("BINARY", "USB");
  // Different values other than zero, so that each counter has to be cleared in its own right.
  p.test.UsbTestTicks = 30;
  p.test.UsbOemTicks = 70;
  skytally::ui::ResetUsbTestWatch(p);
  EXPECT_EQ(p.test.UsbTestTicks, 0);
  EXPECT_EQ(p.test.UsbOemTicks, 0);
}

// --- the USB data event ---

class UsbEvent : public ReceiveTimer {
 protected:
  // Only the hook is installed here. Each test starts the program itself, because the data type
  // and the link differ.
  void SetUp() override {
    // The message ID and its first three data words as decoded.
    p.hooks.DecodeBinaryMsg = [this](std::int16_t id, skytally::link::WordArray& words) {
      std::string s = std::to_string(id);
      // The data words are read from index 1. The size check covers messages with fewer than three
      // words.
      for (std::size_t i = 1; i <= 3 && i < words.size(); ++i) {
        s.append(1, ' ').append(skytally::link::wordText(words[i].value));
      }
      binary.push_back(s);
    };
  }
  std::vector<std::string> binary;
};

// Data in NMEA mode also sets the silence count, put at 4 here, back to zero.
TEST_F(UsbEvent, ASentenceInNmeaModeIsShownWithoutItsLineEndAndDecoded) {
  startWith("NMEA", "USB");
  p.ui.UsbSilenceTicks = 4;
  fakeUsb().raiseDataEvent(kGga);
  // In NMEA mode two characters are cut for display, the CR and LF.
  EXPECT_EQ(p.nav().NavRxData.text(), kGga.substr(0, kGga.size() - 2));
  EXPECT_EQ(p.nav().NavTimeOfDay.caption(), "UTC Time:  10:20:30");
  // What follows the 20th character is kept as if it were the data of a packet. Decoding a
  // sentence leaves it untouched, while a binary message takes its words from it.
  EXPECT_EQ(p.rx.UsbRxHex, kGga.substr(20));
  EXPECT_EQ(p.ui.UsbSilenceTicks, 0);
}

// The text is recognised as a sentence after the binary cut of four characters has been chosen.
// The display therefore loses the two checksum digits as well as the line end, but the decoder
// gets the full sentence, as the time caption shows.
TEST_F(UsbEvent, ASentenceInBinaryModeSwitchesTheProgramToNmeaAndIsDecodedAsNmea) {
  startWith("BINARY", "USB");
  fakeUsb().raiseDataEvent(kGga);
  EXPECT_TRUE(p.options().GPSDataType[0].value());
  EXPECT_FALSE(p.options().GPSDataType[1].value());
  // With the effects of choosing NMEA.
  EXPECT_TRUE(p.nav().MnuSetRcvr[0].checked());
  EXPECT_FALSE(p.nav().mnuMessage.enabled());
  // The cut chosen before the switch.
  EXPECT_EQ(p.nav().NavRxData.text(), kGga.substr(0, kGga.size() - 4));
  EXPECT_EQ(p.nav().NavTimeOfDay.caption(), "UTC Time:  10:20:30");
  EXPECT_TRUE(binary.empty());
}

// A "$" to the next LF cut from a binary stream (the control cuts sentences
// until the silence rule's switch) leaves BINARY selected; so does a
// sentence that fails its checksum.
class UsbEventNoSentence : public UsbEvent, public ::testing::WithParamInterface<std::string> {};

// The program follows only a complete sentence. The checksum of "GPGGA,1" is 4B, so "*4C" is
// wrong, and "*4b" in lower case, a single digit and a line end without CR are refused as well.
TEST_P(UsbEventNoSentence, LeavesBinarySelected) {
  startWith("BINARY", "USB");
  fakeUsb().raiseDataEvent(GetParam());
  EXPECT_TRUE(p.options().GPSDataType[1].value());
  EXPECT_TRUE(p.nav().MnuSetRcvr[1].checked());
}

// The whole sentence "$GPGGA,1*4B\r\n" would be followed.
INSTANTIATE_TEST_SUITE_P(Texts, UsbEventNoSentence,
                         ::testing::Values("$\n", "$\x9C\x02\x81\r\n", "$GPGGA,1*4C\r\n", "$GPGGA,1*4b\r\n",
                                           "$GPGGA,1*4\r\n", "$GPGGA,1*4B\n"),
                         [](const auto& info) { return "Text" + std::to_string(info.index); });

TEST_F(UsbEvent, ABinaryPacketIsShownWithoutTheNextSyncAndDecoded) {
  startWith("BINARY", "USB");
  const std::string packet = livetest::usbPacket(1012, {0x1234, 0x0001, 0x00FF});
  // The text is in hexadecimal, four digits to a word. The second word, 03F4, is 1012, the message
  // ID.
  ASSERT_EQ(packet.substr(0, 8), "81FF03F4");
  fakeUsb().raiseDataEvent(packet, 1012, 3);
  EXPECT_EQ(p.nav().NavRxData.text(), packet.substr(0, packet.size() - 4));
  // The words came from the text's 21st character on; the reader took them
  // from the front.
  EXPECT_EQ(binary, std::vector<std::string>{"1012 1234 0001 00FF"});
  // Reading the words uses up the text from the front. What remains is the sync of the next
  // packet, the same four digits that were cut from the display.
  EXPECT_EQ(p.rx.UsbRxHex, "FF81");
  EXPECT_TRUE(p.options().GPSDataType[1].value());
}

TEST_F(UsbEvent, TheEventsIdAndCountGoToTheDispatcher) {
  startWith("BINARY", "USB");
  // The text's own header says 1003; the event's values count.
  const std::string packet = livetest::usbPacket(1003, {0x1234, 0x0001, 0x00FF});
  // The header in the text and the event disagree on purpose. If the ID were parsed from the text,
  // the dispatcher would get 1003.
  fakeUsb().raiseDataEvent(packet, 1012, 3);
  EXPECT_EQ(p.rx.RxMsgId, 1012);
  EXPECT_EQ(p.rx.RxWordCount, 3);
  EXPECT_EQ(binary, std::vector<std::string>{"1012 1234 0001 00FF"});
}

// The mode and the kind of text are set separately, so both mismatched pairs are covered too. The
// last field is the ID and count that the hook should receive.
struct TestStepCase {
  const char* name;
  const char* type;
  bool sentence;
  const char* idAndCount;
};

class UsbEventDuringTest : public UsbEvent, public ::testing::WithParamInterface<TestStepCase> {};

TEST_P(UsbEventDuringTest, EveryTextGoesToTheTestsStepMachine) {
  startWith(GetParam().type, "USB");
  std::vector<std::string> steps;
  // The hook puts text, ID and count on one line, so a single comparison covers all three and also
  // the number of calls.
  p.hooks.UsbTestStep = [&](std::string& text, std::int16_t& id, std::int16_t& count) {
    steps.push_back(text + " " + std::to_string(id) + " " + std::to_string(count));
  };
  p.test.TestRunning = 1;
  // Values left over from an earlier header. If the event's own numbers were not passed on, 7 and
  // 8 would turn up in the result.
  p.rx.RxMsgId = 7;
  p.rx.RxWordCount = 8;
  const std::string text = GetParam().sentence ? kGga : livetest::usbPacket(1012, {1, 2, 3});
  fakeUsb().raiseDataEvent(text, 1012, 3);
  // The text arrives whole, without the cut made for display, and exactly once.
  EXPECT_EQ(steps, std::vector<std::string>{text + " " + GetParam().idAndCount});
  EXPECT_TRUE(binary.empty());
  // The normal decoders are bypassed during a test: even a valid sentence leaves the time at its
  // starting text.
  EXPECT_EQ(p.nav().NavTimeOfDay.caption(), "UTC Time:  * * * *");
}

// Whatever the mode, the test gets the event's own ID and count, never the
// last binary header's (7 8).
INSTANTIATE_TEST_SUITE_P(Table, UsbEventDuringTest,
                         ::testing::Values(TestStepCase{"NmeaSentence", "NMEA", true, "1012 3"},
                                           TestStepCase{"BinaryPacket", "BINARY", false, "1012 3"},
                                           TestStepCase{"PacketInNmeaMode", "NMEA", false, "1012 3"},
                                           TestStepCase{"SentenceInBinaryMode", "BINARY", true, "1012 3"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UsbEvent, ASeenFlagSetCompleteIsClearedBeforeTheNextSentence) {
  startWith("NMEA", "USB");
  auto& rx = p.rx;
  // All seven flags set means a complete round of sentences. The next one has to clear them before
  // its own dispatch, so that only its own flag is set afterwards.
  for (auto* flag : {&rx.NmeaSeenGGA, &rx.NmeaSeenGSA, &rx.NmeaSeenRMC, &rx.NmeaSeenGSV1, &rx.NmeaSeenGSV2,
                     &rx.NmeaSeenGSV3, &rx.NmeaSeenZCH}) {
    *flag = 1;
  }
  fakeUsb().raiseDataEvent(kGga);
  EXPECT_EQ(rx.NmeaSeenGGA, 1);  // set again by its own dispatch
  for (auto flag : {rx.NmeaSeenGSA, rx.NmeaSeenRMC, rx.NmeaSeenGSV1, rx.NmeaSeenGSV2, rx.NmeaSeenGSV3,
                    rx.NmeaSeenZCH}) {
    EXPECT_EQ(flag, 0);
  }
  // Six of seven: left as they are.
  rx.NmeaSeenZCH = 0;
  // GGA is set from the last dispatch and GSA is set here, but the others are not. The round is
  // incomplete, so the next sentence must leave GSA alone.
  rx.NmeaSeenGSA = 1;
  fakeUsb().raiseDataEvent(kGga);
  EXPECT_EQ(rx.NmeaSeenGSA, 1);
}

// Once its words are all read: on a line of its own, the header as shown,
// the words as they came.
TEST_F(UsbEvent, WhileRecordingAPacketIsRecordedAsShown) {
  // A bar marks each start of a line. The expected text has one, at the front, so the packet must
  // begin a line and continue on it to its end.
  std::string recorded;
  startWith("BINARY", "USB");
  p.hooks.RecordLineStart = [&](std::string_view item) { recorded.append("|").append(item); };
  p.hooks.RecordItem = [&](std::string_view item) { recorded.append(item); };
  // Puts the program into its recording state. The hooks above collect what would be recorded.
  skytally::commands::RecordingOpened(p, "test.gps", "");
  const std::string packet = livetest::usbPacket(1012, {1, 2, 3});
  fakeUsb().raiseDataEvent(packet, 1012, 3);
  EXPECT_EQ(recorded, "|" + packet.substr(0, packet.size() - 4));
}

TEST_F(UsbEvent, TextsTooShortToCutShowNothing) {
  startWith("BINARY", "USB");
  p.nav().NavRxData.setText("old");
  // Three characters are fewer than the four cut for display and the 20 before the data. Both
  // results must come out empty, and the old text must not stay on show.
  fakeUsb().raiseDataEvent("FF8", 0, 0);
  EXPECT_EQ(p.nav().NavRxData.text(), "");
  EXPECT_EQ(p.rx.UsbRxHex, "");
}

// --- opening and closing the USB link ---

class UsbLink : public ReceiveTimer {
 protected:
  void SetUp() override {
    startWith("BINARY", "USB");
    // The receiver is plugged in with the identifiers that the program asks for, so opening works
    // unless a test changes them.
    fakeUsb().plugIn(0x1240, 0x1000);
  }
};

TEST_F(UsbLink, OpenPowersTheReceiverByItsIdentifiers) {
  EXPECT_TRUE(skytally::ui::OpenUsbPort(p));
  // The order matters: the identifiers select the device before the port is opened, and power is
  // switched on through the open port.
  const std::vector<std::string> expected{"VendorID=1240", "ProductID=1000", "PortOpen=True", "PowerControl=True"};
  EXPECT_EQ(usbJournal(), expected);
  EXPECT_TRUE(prompts().log().empty());
  EXPECT_FALSE(fakeUsb().enabled());  // the polling is the caller's
}

TEST_F(UsbLink, APowerThatReadsBackOffIsReportedOnce) {
  fakeUsb().setPowerReadBack(false);
  prompts().expect("error opening USB port", "Skytally");
  // The call still returns success, because no step failed. The box comes from reading the power
  // state back and finding it off.
  EXPECT_TRUE(skytally::ui::OpenUsbPort(p));
  EXPECT_EQ(prompts().log().size(), 1u);
  EXPECT_TRUE(fakeUsb().portOpen());  // left as the control left it
}

TEST_F(UsbLink, AReceiverNotFoundIsReportedToo) {
  // Same vendor but another product, so the device asked for is not there.
  fakeUsb().plugIn(0x1240, 0x2000);
  prompts().expect("error opening USB port");
  const platform::Status st = skytally::ui::OpenUsbPort(p);
  EXPECT_EQ(st.code, platform::err::kDeviceUnavailable);
  // The number after "!" is the error of that assignment. Power is still tried after the failed
  // opening and fails with 8012, but the status returned is that of the first failure, and one box
  // covers both.
  const std::vector<std::string> expected{"VendorID=1240", "ProductID=1000", "PortOpen=True !68",
                                          "PowerControl=True !8012"};
  EXPECT_EQ(usbJournal(), expected);
}

TEST_F(UsbLink, CloseTakesEveryStepEvenWhenTheFirstFails) {
  ASSERT_TRUE(skytally::ui::OpenUsbPort(p));
  // Drops the entries from opening, so that the comparison sees the closing steps alone.
  fakeUsb().clearJournal();
  EXPECT_TRUE(skytally::ui::CloseUsbPort(p));
  // Closing goes the other way round from opening: power off while the port is still open, then
  // the port, and the polling last.
  const std::vector<std::string> closed{"PowerControl=False", "PortOpen=False", "Enabled=False"};
  EXPECT_EQ(usbJournal(), closed);
  // Closed already: the power command fails, the rest still runs.
  fakeUsb().clearJournal();
  // The error of the first step is returned although the two later steps succeed, so the caller
  // learns that the port was not open and the polling is still switched off.
  EXPECT_EQ(skytally::ui::CloseUsbPort(p).code, platform::err::kPortNotOpen);
  const std::vector<std::string> again{"PowerControl=False !8012", "PortOpen=False", "Enabled=False"};
  EXPECT_EQ(usbJournal(), again);
}

}  // namespace
