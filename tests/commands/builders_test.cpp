/*
 * Tests the builders that turn a command into a binary message for the serial port or the USB
 * control, and the dialog that writes a serial number and date into the receiver. One table of
 * expected words feeds three parameterized tests, covering both buses and the checksums. A second
 * table sends with the run stopped, with and without a production test. The serial number tests
 * script the answers and schedule later events first, then call SetSerialAndDate, which works
 * through prompts, waits and sends before it returns.
 */
#include "commands/builders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "tests/commands/command_fixture.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/views.h"

namespace {

using namespace skytally::commands;
using skytally::Program;
using testsupport::CommandTest;
using testsupport::ScriptedPrompts;
using testsupport::wireBytes;
using Words = std::vector<std::uint16_t>;
using Bytes = std::vector<std::uint8_t>;

// The text of the refusal box, compared literally by the guard tests and by SetSerialAndDate's
// refusal test, so a new wording in the program has to be repeated here.
constexpr const char* kFileRun = "You Must Select 'File-Run' from the Menu Bar First!";

// ---------------------------------------------------------------------------
// Every builder's message, word by word (conventional order), from the
// message table and its worked examples.

struct BuilderCase {
  // Becomes the last part of the test's name, so it has to be unique in its table and hold only
  // letters, digits and underscores, as GoogleTest requires.
  const char* name;
  std::function<void(Program&)> send;
  // The complete message: five header words and, when the count word (the third) is not zero, that
  // many data words and their checksum.
  Words words;
};

// GoogleTest finds this by argument-dependent lookup when it describes a parameter; without it a
// failure would show the struct's raw bytes instead of the case's name.
void PrintTo(const BuilderCase& c, std::ostream* os) { *os << c.name; }

// Message 1330 with its baud code and data checksum (20 words).
Words serialSetup(std::uint16_t baudCode, std::uint16_t dataChecksum) {
  // The count word 0x000E stands for 14 data words: the six from 0x0000 to the baud code and the
  // eight zeros added below. With baud code 6 they sum to 1 + 1 + 6 = 8, so the checksum is
  // 0x10000 - 8 = 0xFFF8.
  Words w{0x81FF, 0x0532, 0x000E, 0x0700, 0x71C1, 0x0000, 0x0001, 0x0001, 0x0000, 0x0000, baudCode};
  w.insert(w.end(), 8, 0x0000);
  w.push_back(dataChecksum);
  return w;
}

const std::vector<BuilderCase>& builderCases() {
  // Values wider than a word go low word first: 100000 is 0x000186A0 and appears as 0x86A0,
  // 0x0001. In InitPosition1200, 33.5 degrees is 0.58468530 radians, sent in units of 1e-8 as
  // 0x037C28B2; 150.25 m becomes 15025 (0x3AB1), 12.5 m/s becomes 1250 (0x04E2) and 90 degrees
  // becomes 1571 milliradians (0x0623). Case counts in the text arguments: "19200,N,8,1" falls
  // back to code 5, as an empty text does, and "nmea" gives 0 where "NMEA" gives 1.
  static const std::vector<BuilderCase> cases{
      {"Enable1003", SendMsg1003, {0x81FF, 0x03EB, 0x0003, 0x6700, 0x1313, 0x0000, 0x0001, 0x0000, 0xFFFF}},
      {"Enable1012", SendMsg1012, {0x81FF, 0x03F4, 0x0003, 0x6700, 0x130A, 0x0000, 0x0001, 0x0000, 0xFFFF}},
      {"Enable1136", SendMsg1136, {0x81FF, 0x0470, 0x0003, 0x6700, 0x128E, 0x0000, 0x0001, 0x0000, 0xFFFF}},
      {"Enable1102", SendMsg1102, {0x81FF, 0x044E, 0x0003, 0x6700, 0x12B0, 0x0000, 0x0001, 0x0000, 0xFFFF}},
      {"Query1000", SendMsg1000Query, {0x81FF, 0x03E8, 0x0000, 0x6F00, 0x0B19}},
      {"Query1011", SendMsg1011Query, {0x81FF, 0x03F3, 0x0000, 0x6F00, 0x0B0E}},
      {"Query1002", SendMsg1002Query, {0x81FF, 0x03EA, 0x0000, 0x6F00, 0x0B17}},
      {"Query1136", SendMsg1136Query, {0x81FF, 0x0470, 0x0000, 0x0F00, 0x6A91}},
      {"Query1138", SendMsg1138Query, {0x81FF, 0x0472, 0x0000, 0x0F00, 0x6A8F}},
      {"Query1100", SendMsg1100Query, {0x81FF, 0x044C, 0x0000, 0x0F00, 0x6AB5}},
      {"Query1102", SendMsg1102Query, {0x81FF, 0x044E, 0x0000, 0x0F00, 0x6AB3}},
      {"BuiltInTest1300", SendMsg1300, {0x81FF, 0x0514, 0x0002, 0x0700, 0x71EB, 0x0000, 0x0000, 0x0000}},
      {"RestartMenu1303", [](Program& p) { SendMsg1303(p, 0); },
       {0x81FF, 0x0517, 0x0002, 0x0700, 0x71E8, 0x0000, 0x8005, 0x7FFB}},
      {"RestartTest1303", [](Program& p) { SendMsg1303(p, 1); },
       {0x81FF, 0x0517, 0x0002, 0x0700, 0x71E8, 0x0000, 0x8007, 0x7FF9}},
      {"RestartOther1303", [](Program& p) { SendMsg1303(p, 2); },
       {0x81FF, 0x0517, 0x0002, 0x0700, 0x71E8, 0x0000, 0x8005, 0x7FFB}},
      {"FactoryTest1304", SendMsg1304, {0x81FF, 0x0518, 0x0001, 0x0700, 0x71E8, 0x5A5B, 0xA5A5}},
      {"Serial9600_1330", [](Program& p) { SendMsg1330(p, "9600,n,8,1"); }, serialSetup(0x0006, 0xFFF8)},
      {"Serial19200_1330", [](Program& p) { SendMsg1330(p, "19200,n,8,1"); }, serialSetup(0x0007, 0xFFF7)},
      {"Serial4800_1330", [](Program& p) { SendMsg1330(p, "4800,n,8,1"); }, serialSetup(0x0005, 0xFFF9)},
      {"SerialUpperCase1330", [](Program& p) { SendMsg1330(p, "19200,N,8,1"); }, serialSetup(0x0005, 0xFFF9)},
      {"SerialEmpty1330", [](Program& p) { SendMsg1330(p, ""); }, serialSetup(0x0005, 0xFFF9)},
      {"ProtocolNmea1331", [](Program& p) { SendMsg1331(p, "NMEA"); },
       {0x81FF, 0x0533, 0x0003, 0x0700, 0x71CB, 0x0000, 0x0000, 0x0001, 0xFFFF}},
      {"ProtocolLowerCase1331", [](Program& p) { SendMsg1331(p, "nmea"); },
       {0x81FF, 0x0533, 0x0003, 0x0700, 0x71CB, 0x0000, 0x0000, 0x0000, 0x0000}},
      {"MaskMinus90_1212", [](Program& p) { SendMsg1212(p, -1571); },
       {0x81FF, 0x04BC, 0x0002, 0x0700, 0x7243, 0x0000, 0xF9DD, 0x0623}},
      {"MaskPlus90_1212", [](Program& p) { SendMsg1212(p, 1571); },
       {0x81FF, 0x04BC, 0x0002, 0x0700, 0x7243, 0x0000, 0x0623, 0xF9DD}},
      {"Thresholds1217", [](Program& p) { SendMsg1217(p, 100000, 50); },
       {0x81FF, 0x04C1, 0x0007, 0x0700, 0x7239, 0x0000, 0x0000, 0x0000, 0x86A0, 0x0001, 0x0032, 0x0000, 0x792D}},
      // The worked example: 33d 30m 0s, -117d 45m 30s, 150.25 m, 12.5 m/s, 90 degrees.
      {"InitPosition1200",
       [](Program& p) { SendMsg1200(p, InitPositionData({33.5, -117 - (45 + 30 / 60.0) / 60, 150.25, 12.5, 90})); },
       {0x81FF, 0x04B0, 0x0015, 0x0700, 0x723C, 0x0000, 0x00F8, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
        0x0000, 0x0000, 0x0000, 0x0000, 0x28B2, 0x037C, 0xE7E8, 0xF3BF, 0x3AB1, 0x0000, 0x04E2, 0x0000,
        0x0623, 0x0000, 0xB17D}},
      // 18 September 2000, 12:30.
      {"InitTime1200", [](Program& p) { SendMsg1200(p, InitTimeData({18, 9, 2000, 12, 30})); },
       {0x81FF, 0x04B0, 0x0015, 0x0700, 0x723C, 0x0000, 0x0004, 0x0000, 0x0000, 0x0000, 0x0012, 0x0009,
        0x07D0, 0x000C, 0x001E, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
        0x0000, 0x0000, 0xF7E7}},
  };
  return cases;
}

class BuilderWire : public testsupport::CommandTest, public ::testing::WithParamInterface<BuilderCase> {};

TEST_P(BuilderWire, Rs232WritesEachWordAsTwoBytesLowFirst) {
  useRs232();
  GetParam().send(p);
  EXPECT_EQ(port().written(), wireBytes(GetParam().words));
  // One output per word: the count would differ if a builder wrote the message as one block or
  // byte by byte, even with the same bytes.
  EXPECT_EQ(port().outputs().size(), GetParam().words.size());
  EXPECT_TRUE(prompts().log().empty());
}

TEST_P(BuilderWire, UsbAssignsTheWholeMessageOnceAsWireOrderHex) {
  useUsb();
  GetParam().send(p);
  // Comparing the whole list also catches a message assigned twice or in pieces. The low byte
  // comes first, so 0x81FF reads FF81.
  EXPECT_EQ(usb().outputData(), std::vector<std::string>{testsupport::wireHex(GetParam().words)});
  EXPECT_TRUE(port().outputs().empty());
}

// Header words 1 to 5 sum to zero, and so do the data words with their
// checksum; the count word matches the data.
TEST_P(BuilderWire, EveryMessageKeepsTheChecksumInvariant) {
  useRs232();
  GetParam().send(p);
  const Words words = testsupport::wordsOf(port().written());
  ASSERT_GE(words.size(), 5u);
  // The sum has to wrap at 16 bits to come out as zero. For Query1000, 0x81FF + 0x03E8 + 0x0000 +
  // 0x6F00 is 0xF4E7, and adding 0x0B19 gives 0x10000, which is cut to 0.
  std::uint16_t header = 0;
  for (std::size_t i = 0; i < 5; ++i) header = static_cast<std::uint16_t>(header + words[i]);
  EXPECT_EQ(header, 0);
  std::uint16_t body = 0;
  // A query has no words after its header, so this loop does not run and the sum stays 0.
  for (std::size_t i = 5; i < words.size(); ++i) body = static_cast<std::uint16_t>(body + words[i]);
  EXPECT_EQ(body, 0);
  EXPECT_EQ(words[0], 0x81FF);
  // A count of zero means no data checksum either, so a query ends after five words; Enable1003
  // with a count of 3 has 6 + 3 = 9.
  EXPECT_EQ(words.size(), words[2] == 0 ? 5u : 6u + words[2]);
}

// The generator returns the case's name, so a failing row can be picked out and run alone by name
// instead of by its index.
INSTANTIATE_TEST_SUITE_P(AllBuilders, BuilderWire, ::testing::ValuesIn(builderCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The bytes are spelled out here instead of being made with wireBytes, so a mistake in that
// helper's byte order would show.
TEST_F(CommandTest, TheQueryAndEnableVectorsOfTheMessageTable) {
  useRs232();
  SendMsg1000Query(p);
  EXPECT_EQ(port().written(), (Bytes{0xFF, 0x81, 0xE8, 0x03, 0x00, 0x00, 0x00, 0x6F, 0x19, 0x0B}));
  // The port gathers what has been written, so the query is dropped before the next message is
  // compared from its first byte.
  port().clearOutputs();
  SendMsg1003(p);
  EXPECT_EQ(port().written(), (Bytes{0xFF, 0x81, 0xEB, 0x03, 0x03, 0x00, 0x00, 0x67, 0x13, 0x13, 0x00, 0x00, 0x01,
                                     0x00, 0x00, 0x00, 0xFF, 0xFF}));
}

TEST_F(CommandTest, UsbOutputDataOfTheOutputEnable) {
  useUsb();
  SendMsg1003(p);
  EXPECT_EQ(usb().outputData(), std::vector<std::string>{"FF81EB03030000671313000001000000FFFF"});
}

// ---------------------------------------------------------------------------
// Running checks.

enum class Outcome { Sent, Refused };

// Pairs a builder with what it must do while the run is stopped, once without and once with a
// production test going on.
struct GuardCase {
  const char* name;
  std::function<void(Program&)> send;
  Outcome stopped;         // Running flag off, no test
  Outcome stoppedInTest;   // Running flag off, a production test running
};

void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

class BuilderGuard : public testsupport::CommandTest, public ::testing::WithParamInterface<GuardCase> {
 protected:
  // Queues the refusal box before sending, because it is answered while the builder is still
  // running. A refused send must leave the port untouched and show one box with just an OK button;
  // an accepted one must write something and ask nothing. TestRunning stays as the calling test
  // set it.
  void run(Outcome expected) {
    useRs232();
    // Cleared after the set-up, which leaves the run on: the guarded builders in BuilderWire send
    // without setting the flag themselves.
    p.gps().RunFlag.setChecked(false);
    if (expected == Outcome::Refused) prompts().expect(kFileRun, "Skytally - Error");
    GetParam().send(p);
    if (expected == Outcome::Refused) {
      EXPECT_TRUE(port().outputs().empty());
      ASSERT_EQ(prompts().log().size(), 1u);
      EXPECT_EQ(prompts().log()[0].buttons, platform::MsgButtons::Ok);
    } else {
      EXPECT_FALSE(port().outputs().empty());
      EXPECT_TRUE(prompts().log().empty());
    }
  }
};

TEST_P(BuilderGuard, StoppedWithoutATest) { run(GetParam().stopped); }

TEST_P(BuilderGuard, StoppedDuringAProductionTest) {
  p.test.TestRunning = 1;
  run(GetParam().stoppedInTest);
}

// Three groups: five builders need a run or a production test; 1330 needs a run and does not take
// a test in its place; the others send even when stopped.
const GuardCase kGuardCases[] = {
    {"Enable1003", SendMsg1003, Outcome::Refused, Outcome::Sent},
    {"Enable1012", SendMsg1012, Outcome::Refused, Outcome::Sent},
    {"Enable1136", SendMsg1136, Outcome::Refused, Outcome::Sent},
    {"Enable1102", SendMsg1102, Outcome::Refused, Outcome::Sent},
    {"Protocol1331", [](Program& p) { SendMsg1331(p, "NMEA"); }, Outcome::Refused, Outcome::Sent},
    // The serial set-up is refused even during a test.
    {"Serial1330", [](Program& p) { SendMsg1330(p, "9600,n,8,1"); }, Outcome::Refused, Outcome::Refused},
    {"Query1000", SendMsg1000Query, Outcome::Sent, Outcome::Sent},
    {"Query1011", SendMsg1011Query, Outcome::Sent, Outcome::Sent},
    {"Query1002", SendMsg1002Query, Outcome::Sent, Outcome::Sent},
    {"Query1136", SendMsg1136Query, Outcome::Sent, Outcome::Sent},
    {"Query1138", SendMsg1138Query, Outcome::Sent, Outcome::Sent},
    {"Query1100", SendMsg1100Query, Outcome::Sent, Outcome::Sent},
    {"Query1102", SendMsg1102Query, Outcome::Sent, Outcome::Sent},
    // The entry buttons make the check.
    {"Init1200", [](Program& p) { SendMsg1200(p, InitTimeData({1, 1, 2000, 0, 0})); }, Outcome::Sent, Outcome::Sent},
    {"BuiltInTest1300", SendMsg1300, Outcome::Sent, Outcome::Sent},
    {"Restart1303", [](Program& p) { SendMsg1303(p, 1); }, Outcome::Sent, Outcome::Sent},
    {"FactoryTest1304", SendMsg1304, Outcome::Sent, Outcome::Sent},
    {"Mask1212", [](Program& p) { SendMsg1212(p, 87); }, Outcome::Sent, Outcome::Sent},
    {"Thresholds1217", [](Program& p) { SendMsg1217(p, 50, 50); }, Outcome::Sent, Outcome::Sent},
};

INSTANTIATE_TEST_SUITE_P(Builders, BuilderGuard, ::testing::ValuesIn(kGuardCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Serial number and manufacturing date.

TEST(FrameKeldorMsg, AddsTheXorOfTheLettersAndBodyBytesAndALineEnd) {
  // The checksum is two hex digits before the line end: 'W' (0x57) xor 'b' (0x62) is 0x35, and the
  // body 01 makes it 0x34. The leading "@@" cancels itself out in an xor, so counting it would
  // give the same result.
  EXPECT_EQ(FrameKeldorMsg("Wb01"), "@@Wb0134\r\n");
  EXPECT_EQ(FrameKeldorMsg("Cf"), "@@Cf25\r\n");
  EXPECT_EQ(FrameKeldorMsg("Ea01"), "@@Ea0125\r\n");
}

TEST(SerialAndDateWords, SerialNumberLowWordFirstAndDateCharactersInTypedOrder) {
  // 305419896 is 0x12345678, hence 0x5678 before 0x1234. The first character of each date pair
  // sits in the low byte: "12" is 0x31, 0x32 and becomes 0x3231, so that low-byte-first sending
  // puts the characters on the wire as typed.
  const auto w = SerialAndDateWords(305419896, "12/25/03");
  EXPECT_EQ(w[0], 0x0000);
  EXPECT_EQ(w[1], 0x5678);
  EXPECT_EQ(w[2], 0x1234);
  EXPECT_EQ(w[3], 0x3231);
  EXPECT_EQ(w[4], 0x322F);
  EXPECT_EQ(w[5], 0x2F35);
  EXPECT_EQ(w[6], 0x3330);
  for (std::size_t i = 7; i < w.size(); ++i) EXPECT_EQ(w[i], 0) << i;
}

// Replaces two program hooks with recorders, so that tests can check when the displays were reset
// and what "@@" text was sent, in order. The hooks capture the fixture and write to events.
class SerialAndDate : public testsupport::CommandTest {
 protected:
  void SetUp() override {
    useRs232();
    p.hooks.ResetDisplays = [this] {
      events.push_back("ResetDisplays@" + std::to_string(loop().elapsed()));
      // Blanks the navigation status so that the wait after the switch has something to wait for;
      // a caption left at "3D GPS Nav" would end it at once.
      p.nav().NavStat.setCaption("");
    };
    p.hooks.SendKeldorMsg = [this](std::string_view framed) {
      // The number after the @ is how many bytes the port had by then, which places the text among
      // the binary messages: 14 means 1304 was out and 1338 was not.
      events.push_back("Keldor:" + std::string(framed) + "@" + std::to_string(port().written().size()));
    };
  }
  // The receiver starts navigating after this many milliseconds.
  void navigatesAfter(std::uint32_t ms) {
    // Has to be scheduled before SetSerialAndDate is called, since that call lasts until the
    // exchange is over. The time must lie past 8000 ms, when the ResetDisplays hook blanks the
    // caption and would wipe an earlier change.
    loop().callAfter(ms, [this] { p.nav().NavStat.setCaption("3D GPS Nav"); });
  }
  std::vector<std::string> events;
};

// Message 1304 on the wire: seven words, 14 bytes, which is why the tests below look for the
// second message at word 7 or byte 14.
const Bytes k1304Bytes{0xFF, 0x81, 0x18, 0x05, 0x01, 0x00, 0x00, 0x07, 0xE8, 0x71, 0x5B, 0x5A, 0xA5, 0xA5};

// Message 1338 for serial number 305419896 and date 12/25/03. The count 0x0010 gives 16 data
// words: a zero word, two for the number, four for the date and nine of zeros (the 18 bytes
// inserted). With five header words and the checksum 0xD08F that makes 22 words, or 44 bytes.
Bytes k1338Bytes() {
  Bytes b{0xFF, 0x81, 0x3A, 0x05, 0x10, 0x00, 0x00, 0x07, 0xB7, 0x71, 0x00, 0x00,
          0x78, 0x56, 0x34, 0x12, 0x31, 0x32, 0x2F, 0x32, 0x35, 0x2F, 0x30, 0x33};
  b.insert(b.end(), 18, 0x00);
  b.push_back(0x8F);
  b.push_back(0xD0);
  return b;
}

TEST_F(SerialAndDate, SendsFactoryTestSwitchesTheReceiverAndSendsTheNumberOnceItNavigates) {
  prompts().answerInput("305419896").answerInput("12/25/03");
  p.nav().mnuKeldor.setEnabled(true);
  navigatesAfter(20000);
  SetSerialAndDate(p);

  // 1304 first; after eight seconds the displays reset and "Wb01" goes out.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], "ResetDisplays@8000");
  EXPECT_EQ(events[1], "Keldor:@@Wb0134\r\n@14");
  // The "@@Wb" text is missing from the port's bytes because the fixture's hook takes it, so 1338
  // follows 1304 directly.
  Bytes expected = k1304Bytes;
  const Bytes m1338 = k1338Bytes();
  expected.insert(expected.end(), m1338.begin(), m1338.end());
  EXPECT_EQ(port().written(), expected);
  // Sent on the first one-second check after the receiver navigates.
  EXPECT_GE(loop().elapsed(), 20000u);
  // The checks fall on whole seconds after the switch at 8000 ms, so the last acceptable one is at
  // 21000 ms, in case the check at 20000 runs just before the caption changes.
  EXPECT_LT(loop().elapsed(), 21001u);

  // The switch to binary must also carry the window along: the channel list gets its binary
  // heading, the message menu opens up and the Keldor menu closes.
  EXPECT_EQ(p.rx.KeldorSwitchedToBinary, 1);
  EXPECT_EQ(p.channels().Channel_List_Lbl.caption(),
            "DGPS   In-Track     Ephemeris-Avail     Used-in-Nav      C/No");
  EXPECT_TRUE(p.nav().mnuMessage.enabled());
  for (int i = 12; i <= 14; ++i) EXPECT_TRUE(p.nav().mnuMessageType[i].enabled()) << i;
  EXPECT_FALSE(p.nav().mnuKeldor.enabled());
}

TEST_F(SerialAndDate, PromptsCarryTheirTitlesAndDefaultsWithTodaysDate) {
  std::tm tm{};
  // Sets 7 March 2004, as tm counts years from 1900 and months from 0. The time is local and noon,
  // and tm_isdst of -1 leaves daylight saving to mktime, so the expected date holds in the
  // machine's own time zone.
  tm.tm_year = 2004 - 1900;
  tm.tm_mon = 2;
  tm.tm_mday = 7;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  loop().setWallClock(std::chrono::system_clock::from_time_t(std::mktime(&tm)));
  // Cancelling the date ends the dialog once both prompts are in the log, so their texts can be
  // checked without a send.
  prompts().answerInput("1").answerInput(std::nullopt);
  SetSerialAndDate(p);
  ASSERT_EQ(prompts().log().size(), 2u);
  const auto& sn = prompts().log()[0];
  EXPECT_EQ(sn.kind, ScriptedPrompts::Kind::Input);
  EXPECT_EQ(sn.text, "Enter UUT SN:");
  EXPECT_EQ(sn.title, "Enter Serial Number");
  EXPECT_EQ(sn.defaultText, "1");
  const auto& date = prompts().log()[1];
  EXPECT_EQ(date.text, "Enter UUT MFG DATE (MM/DD/YY):");
  EXPECT_EQ(date.title, "Enter Manufacturing Date");
  EXPECT_EQ(date.defaultText, "03/07/04");
  EXPECT_TRUE(port().outputs().empty());
  EXPECT_TRUE(events.empty());
}

TEST_F(SerialAndDate, RefusedWhileStoppedBeforeAnyPrompt) {
  p.gps().RunFlag.setChecked(false);
  prompts().expect(kFileRun, "Skytally - Error");
  SetSerialAndDate(p);
  // The single entry is the refusal box; the number was not asked for.
  EXPECT_EQ(prompts().log().size(), 1u);
  EXPECT_TRUE(port().outputs().empty());
}

TEST_F(SerialAndDate, RunsDuringAProductionTestWhileStopped) {
  p.gps().RunFlag.setChecked(false);
  p.test.TestRunning = 1;
  prompts().answerInput("7").answerInput("01/02/03");
  navigatesAfter(9000);
  SetSerialAndDate(p);
  const Words words = testsupport::wordsOf(port().written());
  // Seven words of 1304 and 22 of 1338. Within 1338, word 1 is the ID and word 6, after five
  // header words and a zero data word, is the low half of the serial number.
  ASSERT_EQ(words.size(), 7u + 22u);
  EXPECT_EQ(words[7 + 1], 1338);
  EXPECT_EQ(words[7 + 6], 7);
}

// A typed text and the halves it must become. 65536 is 0x00010000, so low is 0 and high is 1;
// 2147483648 is 0x80000000, one more than a signed 32-bit number can hold.
struct SerialCase {
  const char* name;
  const char* typed;
  std::uint16_t low;
  std::uint16_t high;
};

struct RefusedSerial {
  const char* name;
  const char* typed;
};

class SerialNumberEntry : public SerialAndDate, public ::testing::WithParamInterface<SerialCase> {};

TEST_P(SerialNumberEntry, BecomesTheTwoSerialWords) {
  prompts().answerInput(GetParam().typed).answerInput("12/25/03");
  navigatesAfter(9000);
  SetSerialAndDate(p);
  const Words words = testsupport::wordsOf(port().written());
  ASSERT_EQ(words.size(), 7u + 22u);
  EXPECT_EQ(words[7 + 6], GetParam().low);
  EXPECT_EQ(words[7 + 7], GetParam().high);
}

INSTANTIATE_TEST_SUITE_P(SetSerialAndDate, SerialNumberEntry,
                         ::testing::Values(SerialCase{"Zero", "0", 0x0000, 0x0000},
                                           SerialCase{"TheLargest", "4294967295", 0xFFFF, 0xFFFF},
                                           SerialCase{"AboveTheSignedRange", "2147483648", 0x0000, 0x8000},
                                           SerialCase{"BlanksAround", " 65536 ", 0x0000, 0x0001},
                                           SerialCase{"WholeWithAPoint", "65537.0", 0x0001, 0x0001},
                                           SerialCase{"LeadingZeros", "00012", 0x000C, 0x0000}),
                         [](const auto& info) { return std::string(info.param.name); });

// A text that is not a whole number would have written serial 0 ("abc") or
// its leading number into the unit: it gets the range box like -1 does.
class SerialNumberRefused : public SerialAndDate, public ::testing::WithParamInterface<RefusedSerial> {};

TEST_P(SerialNumberRefused, AsksAgainAndSendsNothingOnCancel) {
  const std::string box = "SN value must be between 0 and 4294967295 ";
  // OK on the first box brings the number prompt back and Cancel on the second ends the dialog, so
  // the log holds prompt, box, prompt, box.
  prompts().answerInput(GetParam().typed).answer(platform::MsgAnswer::Ok, box);
  prompts().answerInput(GetParam().typed).answer(platform::MsgAnswer::Cancel, box);
  SetSerialAndDate(p);
  ASSERT_EQ(prompts().log().size(), 4u);
  EXPECT_EQ(prompts().log()[1].title, "SN Data Error");
  EXPECT_EQ(prompts().log()[2].text, "Enter UUT SN:");
  EXPECT_TRUE(port().outputs().empty());
  EXPECT_TRUE(events.empty());
}

INSTANTIATE_TEST_SUITE_P(SetSerialAndDate, SerialNumberRefused,
                         ::testing::Values(RefusedSerial{"Letters", "abc"}, RefusedSerial{"NumberThenLetters", "12abc"},
                                           RefusedSerial{"AFraction", "65536.4"}, RefusedSerial{"Exponent", "1e3"},
                                           RefusedSerial{"SignAlone", "+"}, RefusedSerial{"Negative", "-1"},
                                           RefusedSerial{"TooLarge", "4294967296"},
                                           RefusedSerial{"TwoNumbers", "12 34"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialAndDate, OutOfRangeSerialNumberAsksAgainOnOkAndStopsOnCancel) {
  const std::string box = "SN value must be between 0 and 4294967295 ";
  prompts().answerInput("4294967296").answer(platform::MsgAnswer::Ok, box);
  prompts().answerInput("-1").answer(platform::MsgAnswer::Cancel, box);
  SetSerialAndDate(p);
  ASSERT_EQ(prompts().log().size(), 4u);
  // Entries 1 and 3 are the range boxes, one for a number above the limit and one for a number
  // below zero; 0 and 2 are the prompts.
  for (int i : {1, 3}) {
    EXPECT_EQ(prompts().log()[static_cast<std::size_t>(i)].title, "SN Data Error");
    EXPECT_EQ(prompts().log()[static_cast<std::size_t>(i)].buttons, platform::MsgButtons::OkCancel);
  }
  EXPECT_EQ(prompts().log()[2].text, "Enter UUT SN:");
  EXPECT_TRUE(port().outputs().empty());
  EXPECT_TRUE(events.empty());
}

TEST_F(SerialAndDate, ADateOfAnotherLengthAsksAgainOnOkAndStopsOnCancel) {
  const std::string box = "MFG DATE must be in the format of MM/DD/YY";
  // Eight characters are needed, and these texts have six and seven, so they miss the length from
  // below.
  prompts().answerInput("5").answerInput("1/2/03").answer(platform::MsgAnswer::Ok, box);
  prompts().answerInput("1/2/003").answer(platform::MsgAnswer::Cancel, box);
  SetSerialAndDate(p);
  // Number, date, box, date, box: OK returns to the date alone, and the serial number already
  // given is kept.
  ASSERT_EQ(prompts().log().size(), 5u);
  EXPECT_EQ(prompts().log()[2].title, "DATE Format Error");
  EXPECT_EQ(prompts().log()[2].buttons, platform::MsgButtons::OkCancel);
  EXPECT_EQ(prompts().log()[3].text, "Enter UUT MFG DATE (MM/DD/YY):");
  EXPECT_TRUE(port().outputs().empty());
}

TEST_F(SerialAndDate, AnEightCharacterDateIsTakenAsTyped) {
  // Not in MM/DD/YY form, yet eight characters long, which is enough to be accepted.
  prompts().answerInput("5").answerInput("1/2/2003");
  navigatesAfter(9000);
  SetSerialAndDate(p);
  const Bytes written = port().written();
  ASSERT_EQ(written.size(), 14u + 44u);
  // The date starts 16 bytes into 1338: ten of header, two of the zero data word and four of the
  // serial number. Its eight characters must arrive unchanged.
  EXPECT_EQ(std::string(written.begin() + 14 + 16, written.begin() + 14 + 24), "1/2/2003");
}

struct GiveUp {
  const char* name;
  std::optional<std::string> sn;
  std::optional<std::string> date;  // asked only when the serial number was given
};

class SerialAndDateGiveUp : public SerialAndDate, public ::testing::WithParamInterface<GiveUp> {};

TEST_P(SerialAndDateGiveUp, SendsNothing) {
  prompts().answerInput(GetParam().sn);
  // The date is asked for only after a number that is neither cancelled nor empty, so its answer
  // is queued only in those cases.
  if (GetParam().sn && !GetParam().sn->empty()) prompts().answerInput(GetParam().date);
  SetSerialAndDate(p);
  EXPECT_TRUE(port().outputs().empty());
  EXPECT_TRUE(events.empty());
  // Giving up at either prompt must leave the receiver's mode alone, so the flag of the switch to
  // binary stays 0.
  EXPECT_EQ(p.rx.KeldorSwitchedToBinary, 0);
}

INSTANTIATE_TEST_SUITE_P(SetSerialAndDate, SerialAndDateGiveUp,
                         ::testing::Values(GiveUp{"CancelSerial", std::nullopt, std::nullopt},
                                           GiveUp{"EmptySerial", "", std::nullopt},
                                           GiveUp{"CancelDate", "12", std::nullopt},
                                           GiveUp{"EmptyDate", "12", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialAndDate, TheWaitForNavigationEndsWithoutSendingWhenTheRunStops) {
  prompts().answerInput("5").answerInput("12/25/03");
  // The receiver never navigates in this test, so stopping the run is what ends the wait, at the
  // next one-second check.
  loop().callAfter(30000, [this] { p.gps().RunFlag.setChecked(false); });
  SetSerialAndDate(p);
  // 1304 went out before the wait began; 1338 must not follow once the run has stopped.
  EXPECT_EQ(port().written(), k1304Bytes);
  EXPECT_GE(loop().elapsed(), 30000u);
  EXPECT_LT(loop().elapsed(), 31001u);
}

TEST_F(SerialAndDate, TheWaitForNavigationEndsWhenTheTestEndsWhileStopped) {
  p.gps().RunFlag.setChecked(false);
  p.test.TestRunning = 1;
  prompts().answerInput("5").answerInput("12/25/03");
  // With the run off, the production test is what keeps the exchange permitted, so its end must
  // stop the wait just as the end of a run does.
  loop().callAfter(12000, [this] { p.test.TestRunning = 0; });
  SetSerialAndDate(p);
  EXPECT_EQ(port().written(), k1304Bytes);
}

TEST_F(SerialAndDate, TheWaitForNavigationEndsWithTheProgram) {
  prompts().answerInput("5").answerInput("12/25/03");
  loop().callAfter(15000, [this] { loop().endProgram(0); });
  // The end of the program arrives as an exception out of the wait. SetSerialAndDate has to let it
  // through and must not send 1338 on the way.
  EXPECT_THROW(SetSerialAndDate(p), platform::ProgramEnded);
  EXPECT_EQ(port().written(), k1304Bytes);
}

TEST_F(SerialAndDate, AlreadyNavigatingSendsAtOnceAfterTheSwitch) {
  p.hooks.ResetDisplays = nullptr;  // the status label keeps its "G"
  p.nav().NavStat.setCaption("3D GPS Nav");
  prompts().answerInput("305419896").answerInput("12/25/03");
  SetSerialAndDate(p);
  // Exactly the eight seconds before the switch: the status is looked at before the first
  // one-second pause, so a receiver that already navigates costs no further wait.
  EXPECT_EQ(loop().elapsed(), 8000u);
  EXPECT_EQ(port().written().size(), 14u + 44u);
}

}  // namespace
