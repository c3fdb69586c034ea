// The Set Rcvr menu: the protocol switch both ways with the program brought
// into line (data type, menus, settings file, reception restarted, the USB
// control re-opened), and the receiver's speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <cstdint>
#include <string>
#include <vector>

#include "link/binary_frame.h"
#include "tests/ui/live_fixture.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/views.h"

namespace {

using livetest::LiveTest;
using skytally::ui::NavigationFm;
using uitest::checkedOf;
using uitest::selectedOf;
using Words = std::vector<std::uint16_t>;

constexpr const char* kSwitchToBinary = "$PKZVIPRO,0,RBIN*34\r\n";
// Message 1331 with the NMEA code, as the USB control is given it.
constexpr const char* kToNmeaHex = "FF81330503000007CB71000000000100FFFF";

class SetRcvr : public LiveTest {
 protected:
  void choose(int item) { p.nav().MnuSetRcvr[item].click(); }
  // IDs of the binary messages written from byte `from` on.
  std::vector<int> idsSentFrom(std::size_t from) {
    const auto bytes = port().written();
    std::vector<int> ids;
    for (std::size_t i = from; i + 3 < bytes.size(); i += 2) {
      if (bytes[i] == 0xFF && bytes[i + 1] == 0x81) ids.push_back(bytes[i + 2] | bytes[i + 3] << 8);
    }
    return ids;
  }
  // Options > Datalog to a File with a new file; its path.
  std::string startRecording() {
    const std::string gps = (dir() / "run1.gps").string();
    prompts().answerFile(gps);
    p.nav().MnuOptionsType[1].click();
    EXPECT_EQ(p.rec.RecordActive(), 1);
    return gps;
  }
  // Options > Replay a Datalog with an earlier recording; its path.
  std::string chooseReplay() {
    const std::string replay = (dir() / "earlier.gps").string();
    std::ofstream(replay, std::ios::binary) << "$GPGGA\r\n";
    prompts().answerFile(replay);
    p.nav().MnuOptionsType[2].click();
    EXPECT_EQ(p.rec.ReplayMode(), 1);
    return replay;
  }
  bool journalHas(const std::vector<std::string>& journal, std::string_view entry) {
    return std::find(journal.begin(), journal.end(), entry) != journal.end();
  }
};

// --- refused while stopped ---

class SetRcvrStopped : public SetRcvr, public ::testing::WithParamInterface<int> {};

TEST_P(SetRcvrStopped, EveryItemRefusesAndChangesNothing) {
  startWith("BINARY", "RS232");
  prompts().expect("Unable to execute - must be in RUN Mode!", "ERROR");
  choose(GetParam());
  EXPECT_TRUE(port().written().empty());
  EXPECT_TRUE(usbJournal().empty());
  EXPECT_TRUE(p.options().GPSDataType[1].value());
  EXPECT_EQ(ini("BAUD", "RATE"), "9600,n,8,1");
  EXPECT_EQ(p.nav().mousePointer(), forms::MousePointer::Default);
}

INSTANTIATE_TEST_SUITE_P(Items, SetRcvrStopped, ::testing::Range(0, 5),
                         [](const auto& info) { return "Item" + std::to_string(info.param); });

// --- to binary ---

TEST_F(SetRcvr, ToBinaryOnRs232SendsTheSentenceACharacterAtATimeAndRestartsInBinary) {
  startRunning("NMEA");
  forms::MousePointer during = forms::MousePointer::Default;
  bool stoppedDuring = true;
  loop().callAfter(500, [&] {
    during = p.nav().mousePointer();
    stoppedDuring = !p.running() && !p.gps().Comm1.portOpen();
  });
  choose(1);

  // Exactly the 21 bytes, one write each, before anything else.
  const auto& outputs = port().outputs();
  ASSERT_GE(outputs.size(), 21u);
  EXPECT_EQ(port().writtenText().substr(0, 21), kSwitchToBinary);
  for (std::size_t i = 0; i < 21; ++i) EXPECT_EQ(outputs[i].size(), 1u) << i;
  // Then reception restarted in binary, which asks for the output messages.
  EXPECT_EQ(idsSentFrom(21), (std::vector<int>{1102, 1003, 1012}));
  EXPECT_TRUE(stoppedDuring);
  EXPECT_EQ(during, forms::MousePointer::Hourglass);
  EXPECT_EQ(p.nav().mousePointer(), forms::MousePointer::Default);

  NavigationFm& nav = p.nav();
  EXPECT_TRUE(p.running());
  EXPECT_EQ(p.gps().Comm1.inputMode(), platform::InputMode::Binary);
  EXPECT_EQ(selectedOf(p.options().GPSDataType), 1);
  EXPECT_EQ(ini("DATA", "TYPE"), "BINARY");
  EXPECT_EQ(checkedOf(nav.MnuSetRcvr, {0, 1}), std::vector<int>{1});
  EXPECT_TRUE(nav.mnuMessage.enabled());
  EXPECT_TRUE(nav.MnuWindowType[2].enabled());
  EXPECT_TRUE(p.satellites().SatMaskAngEntry.enabled());
  EXPECT_TRUE(p.satellites().SatMaskAngSet.enabled());
  EXPECT_TRUE(prompts().log().empty());
}

struct PollCase {
  const char* name;
  int comSpeedItem;  // 0: the stored 9600
  std::uint32_t interval;
};

class SetRcvrPolling : public SetRcvr, public ::testing::WithParamInterface<PollCase> {};

// The poll follows the port's speed, not a fixed 700 ms.
TEST_P(SetRcvrPolling, ToBinaryPollsAtThePortsPace) {
  startWith("NMEA", "RS232");
  if (GetParam().comSpeedItem != 0) p.nav().MnuComSpeed[GetParam().comSpeedItem].click();
  clickRun();
  choose(1);
  EXPECT_EQ(p.nav().Timer1.interval(), GetParam().interval);
  EXPECT_TRUE(p.nav().Timer1.enabled());
}

INSTANTIATE_TEST_SUITE_P(Speeds, SetRcvrPolling,
                         ::testing::Values(PollCase{"Baud9600", 0, 700}, PollCase{"Baud4800", 4, 700},
                                           PollCase{"Baud19200", 6, 350}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetRcvr, ToBinaryWhileRecordingGoesOnInTheSameFile) {
  startRunning("NMEA");
  const std::string gps = startRecording();
  port().arrive(livetest::kGga);
  loop().advance(p.nav().Timer1.interval());

  choose(1);
  EXPECT_EQ(p.rec.RecordActive(), 1);
  EXPECT_EQ(p.nav().LogFileName.text(), gps);
  EXPECT_EQ(p.nav().LogFileNameStatus.caption(), "LOGGING");
  EXPECT_TRUE(p.running());
  for (std::uint16_t w : skytally::link::buildBinaryMsg(1000, 0, std::vector<std::uint16_t>{0x1234, 0xABCD})) {
    port().arrive(std::vector<std::uint8_t>{static_cast<std::uint8_t>(w & 0xFF), static_cast<std::uint8_t>(w >> 8)});
  }
  loop().advance(p.nav().Timer1.interval());
  clickRun();  // Stop ends the recording

  // One file: its first line once, the sentence from before the switch, then
  // the binary message from after it.
  std::ifstream f(gps, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  const auto sentence = text.find("$GPGGA,102030.00,");
  const auto message = text.find("\r\n81FF03E8000200007A171234ABCD41FF", sentence);
  EXPECT_NE(sentence, std::string::npos) << text;
  EXPECT_NE(message, std::string::npos) << text;
  EXPECT_EQ(text.find(".ini\r\n", text.find(".ini\r\n") + 1), std::string::npos) << text;
  EXPECT_EQ(prompts().log().size(), 1u);  // the file dialog only
}

TEST_F(SetRcvr, ToBinaryOnUsbTellsTheControlAndKeepsPolling) {
  startWith("NMEA", "USB");
  std::vector<std::string> journal;
  loop().callAfter(200, [&] {
    fakeUsb().clearJournal();
    choose(1);
    journal = usbJournal();
    clickRun();
  });
  clickRun();
  ASSERT_GE(journal.size(), 3u);
  EXPECT_EQ(journal[0], std::string("OutputData=") + kSwitchToBinary);
  EXPECT_EQ(journal[1], "DataType=BINARY");
  // The control polls on (it was polling already).
  EXPECT_EQ(journal.back(), "Enabled=True");
  // No restart on USB: no output enables on the serial port.
  EXPECT_TRUE(port().written().empty());
  EXPECT_EQ(p.nav().Timer1.interval(), 100u);
  EXPECT_EQ(selectedOf(p.options().GPSDataType), 1);
  EXPECT_EQ(checkedOf(p.nav().MnuSetRcvr, {0, 1}), std::vector<int>{1});
}

// --- a replay file chosen during the live run ---

struct ReplayChosenCase {
  const char* name;
  const char* from;  // the data type of the run
  int item;
  std::size_t binaryFrom;       // the switch sentence's bytes come first
  std::vector<int> restartIds;  // what the restart asks the receiver for
};

void PrintTo(const ReplayChosenCase& c, std::ostream* os) { *os << c.name; }

class SetRcvrWithReplayChosen : public SetRcvr, public ::testing::WithParamInterface<ReplayChosenCase> {};

// The protocol switch restarts the live link; the chosen file stays chosen
// for File > Run, and nothing plays.
TEST_P(SetRcvrWithReplayChosen, RestartsTheLiveRunAndPlaysNothing) {
  const ReplayChosenCase& c = GetParam();
  startRunning(c.from);
  const std::string replay = chooseReplay();
  int replays = 0;
  p.hooks.StartReplay = [&] { ++replays; };
  port().clearOutputs();

  choose(c.item);
  EXPECT_EQ(replays, 0);
  EXPECT_TRUE(p.running());
  EXPECT_TRUE(p.nav().Timer1.enabled());
  EXPECT_TRUE(p.gps().Comm1.portOpen());
  EXPECT_EQ(p.nav().MnuFileTypeRun[0].caption(), "&Stop");
  EXPECT_EQ(idsSentFrom(c.binaryFrom), c.restartIds);
  EXPECT_EQ(p.rec.ReplayMode(), 1);
  EXPECT_EQ(p.nav().LogFileName.text(), replay);

  // File > Stop ends the live run and starts nothing; the next File > Run
  // plays the chosen file.
  clickRun();
  EXPECT_EQ(replays, 0);
  EXPECT_FALSE(p.running());
  EXPECT_EQ(p.rec.running(), skytally::commands::Running::Nothing);
  EXPECT_FALSE(p.nav().NavReplayControl.visible());
  EXPECT_EQ(p.nav().LogFileNameStatus.caption(), "Click FILE-RUN");
  clickRun();
  EXPECT_EQ(replays, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Items, SetRcvrWithReplayChosen,
    ::testing::Values(ReplayChosenCase{"ToNmea", "BINARY", 0, 0, {1331, 1102, 1003, 1012}},
                      ReplayChosenCase{"ToBinary", "NMEA", 1, 21, {1102, 1003, 1012}}),
    [](const auto& info) { return std::string(info.param.name); });

// The replay chosen ended the recording; the switch shows the choice, never
// "LOGGING" beside a file that is not being written.
TEST_F(SetRcvr, ToBinaryAfterAReplayChoiceEndedTheRecordingShowsTheChoice) {
  startRunning("NMEA");
  startRecording();
  const std::string replay = chooseReplay();
  EXPECT_EQ(p.rec.RecordActive(), 0);
  int replays = 0;
  p.hooks.StartReplay = [&] { ++replays; };

  choose(1);
  EXPECT_EQ(replays, 0);
  EXPECT_TRUE(p.running());
  EXPECT_EQ(p.rec.RecordActive(), 0);
  EXPECT_EQ(p.nav().LogFileName.text(), replay);
  EXPECT_EQ(p.nav().LogFileNameStatus.caption(), "Click FILE-RUN");
}

// --- to NMEA ---

TEST_F(SetRcvr, ToNmeaOnRs232SendsTheProtocolMessageAndRestartsReadingText) {
  startRunning("BINARY");
  p.errors().show();
  choose(0);
  EXPECT_EQ(idsSentFrom(0), (std::vector<int>{1331, 1102, 1003, 1012}));
  const Words words = wordsSent();
  ASSERT_GE(words.size(), 9u);
  EXPECT_EQ(Words(words.begin(), words.begin() + 9),
            (Words{0x81FF, 0x0533, 0x0003, 0x0700, 0x71CB, 0x0000, 0x0000, 0x0001, 0xFFFF}));

  NavigationFm& nav = p.nav();
  EXPECT_TRUE(p.running());
  EXPECT_EQ(selectedOf(p.options().GPSDataType), 0);
  EXPECT_EQ(ini("DATA", "TYPE"), "NMEA");
  EXPECT_EQ(checkedOf(nav.MnuSetRcvr, {0, 1}), std::vector<int>{0});
  EXPECT_FALSE(nav.mnuMessage.enabled());
  EXPECT_FALSE(nav.MnuWindowType[2].enabled());
  EXPECT_FALSE(p.satellites().SatMaskAngEntry.enabled());
  EXPECT_FALSE(p.satellites().SatMaskAngSet.enabled());
  EXPECT_FALSE(p.errors().visible());
  // The port ends open in text mode, reopened after the restart.
  EXPECT_TRUE(p.gps().Comm1.portOpen());
  EXPECT_EQ(p.gps().Comm1.inputMode(), platform::InputMode::Text);
  const std::vector<std::string> tail{"PortOpen=False", "InputMode=0", "PortOpen=True"};
  const auto& journal = port().journal();
  ASSERT_GE(journal.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(journal.end() - 3, journal.end()), tail);
  EXPECT_EQ(p.nav().mousePointer(), forms::MousePointer::Default);
}

TEST_F(SetRcvr, ToNmeaOnUsbReopensTheControlForSentencesAndPollsInsideIt) {
  startWith("BINARY", "USB");
  std::vector<std::string> journal;
  bool nestedPolling = false;
  loop().callAfter(200, [&] {
    fakeUsb().clearJournal();
    // The handler ends inside the control's polling, which Stop ends.
    loop().callAfter(2000, [&] {
      nestedPolling = fakeUsb().enabled();
      journal = usbJournal();
      clickRun();
    });
    choose(0);
  });
  clickRun();
  EXPECT_TRUE(nestedPolling);
  const std::vector<std::string> expected{
      std::string("OutputData=") + kToNmeaHex,
      "DataType=NMEA",
      "PowerControl=False",
      "PortOpen=False",
      "Enabled=False",
      "VendorID=1240",
      "ProductID=1000",
      "PortOpen=True",
      "PowerControl=True",
      "Enabled=True"};
  EXPECT_EQ(journal, expected);
  EXPECT_EQ(selectedOf(p.options().GPSDataType), 0);
  EXPECT_FALSE(p.nav().mnuMessage.enabled());
  EXPECT_FALSE(p.running());
}

TEST_F(SetRcvr, ToNmeaOnUsbWithoutTheSerialPortSaysSoAndLeavesTheControl) {
  startWith("BINARY", "USB");
  std::vector<std::string> journal;
  loop().callAfter(200, [&] {
    fakeUsb().clearJournal();
    port().setAvailable(1, false);
    prompts().expect("Could not open port.");
    choose(0);
    journal = usbJournal();
    clickRun();
  });
  clickRun();
  EXPECT_EQ(journal, std::vector<std::string>{std::string("OutputData=") + kToNmeaHex});
  // What was done stays done.
  EXPECT_EQ(selectedOf(p.options().GPSDataType), 0);
  EXPECT_EQ(ini("DATA", "TYPE"), "NMEA");
  EXPECT_EQ(p.nav().mousePointer(), forms::MousePointer::Default);
}

// --- the receiver's speed ---

class SetRcvrSpeedRefused : public SetRcvr, public ::testing::WithParamInterface<int> {};

TEST_P(SetRcvrSpeedRefused, InNmeaNothingIsSentOrChanged) {
  startRunning("NMEA");
  prompts().expect("Unable to change Baud Rate when in NMEA Mode!", "ERROR");
  choose(GetParam());
  EXPECT_TRUE(port().written().empty());
  EXPECT_EQ(ini("BAUD", "RATE"), "9600,n,8,1");
  EXPECT_EQ(checkedOf(p.nav().MnuSetRcvr, {2, 3, 4}), std::vector<int>{3});
  EXPECT_EQ(p.nav().mousePointer(), forms::MousePointer::Default);
}

INSTANTIATE_TEST_SUITE_P(Items, SetRcvrSpeedRefused, ::testing::Values(2, 3, 4),
                         [](const auto& info) { return "Item" + std::to_string(info.param); });

struct SpeedCase {
  const char* name;
  int item;
  const char* settings;
  std::uint16_t baudCode;
  std::uint16_t dataChecksum;
};

class SetRcvrSpeed : public SetRcvr, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SetRcvrSpeed, TellsTheReceiverAndKeepsTheProgramsPort) {
  const SpeedCase& c = GetParam();
  startRunning("BINARY");
  const std::uint32_t interval = p.nav().Timer1.interval();
  choose(c.item);
  EXPECT_EQ(wordsSent(), (Words{0x81FF, 0x0532, 0x000E, 0x0700, 0x71C1, 0x0000, 0x0001, 0x0001, 0x0000, 0x0000,
                                c.baudCode, 0, 0, 0, 0, 0, 0, 0, 0, c.dataChecksum}));
  NavigationFm& nav = p.nav();
  EXPECT_EQ(checkedOf(nav.MnuSetRcvr, {2, 3, 4}), std::vector<int>{c.item});
  EXPECT_EQ(selectedOf(p.options().BaudRate), c.item - 2);
  EXPECT_EQ(ini("BAUD", "RATE"), c.settings);
  // The program's side waits for the user's Com menu choice.
  EXPECT_EQ(p.gps().Comm1.settings(), "9600,n,8,1");
  EXPECT_EQ(checkedOf(nav.MnuComSpeed, {4, 5, 6}), std::vector<int>{5});
  EXPECT_EQ(nav.Timer1.interval(), interval);
  EXPECT_TRUE(p.running());
}

INSTANTIATE_TEST_SUITE_P(Items, SetRcvrSpeed,
                         ::testing::Values(SpeedCase{"To4800", 2, "4800,n,8,1", 0x0005, 0xFFF9},
                                           SpeedCase{"To9600", 3, "9600,n,8,1", 0x0006, 0xFFF8},
                                           SpeedCase{"To19200", 4, "19200,n,8,1", 0x0007, 0xFFF7}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
