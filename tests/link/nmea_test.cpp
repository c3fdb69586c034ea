// NMEA checksums and the serial line reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/nmea_checksum.h"
#include "link/nmea_line.h"
#include "link/receive_loop.h"
#include "tests/link/link_fixture.h"
#include "ui/navigation_fm.h"

namespace {

using namespace skytally::link;
using linktest::sentence;

// Both sentences are complete as they travel on the line, from the dollar to CR LF. Tests that
// call feed('$') put kGga.substr(1) on the port, because the reader has then already been handed
// the dollar.
const std::string kGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
const std::string kRmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";

// The text has two digits even for a value below 0x10, which matters because CheckNmeaChkSum
// compares text and not numbers.
TEST(NmeaChecksumText, TwoUpperCaseDigitsWithALeadingZero) {
  EXPECT_EQ(NmeaChecksumText(0x0B), "0B");
  EXPECT_EQ(NmeaChecksumText(0xA5), "A5");
  EXPECT_EQ(NmeaChecksumText(NmeaXor("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")), "47");
}

TEST(ComputeNmeaChkSum, XorOfTheItemsWithoutSeparators) {
  // The second argument is the index of the last item to include, not a count. Here the XOR of
  // "GPGGA," is 0x7A; 'A' (0x41) makes it 0x3B and '0' (0x30) makes it 0x0B, hence "0B". With a
  // single item the index is 0.
  const std::vector<std::string> items{"GPGGA,", "A0"};
  EXPECT_EQ(ComputeNmeaChkSum(items, 1), "0B");
  const std::vector<std::string> ipro{"PKZVIPRO,0,RBIN"};
  EXPECT_EQ(ComputeNmeaChkSum(ipro, 0), "34");
}

TEST(ComputeNmeaChkSum, InitItemsGiveTheChecksumOfTheWholeText) {
  // Item 14 is the last comma and item 15 the asterisk, so n = 14 stops just before the asterisk.
  // The commas are part of the items themselves; the function adds none between them.
  std::vector<std::string> items{"PKZVINIT,", "A,", ",", ",4807.038", ",N", ",", ",01131.000", ",E", ",",
                                 ",545.4",    ",",  ",", "",  ",12",       ",", "*",  "",           ""};
  // The XOR of "PKZVINIT,A,,,4807.038,N,,01131.000,E,,545.4,,,12,".
  EXPECT_EQ(ComputeNmeaChkSum(items, 14), "58");
  // Items beyond n do not count; an empty item changes nothing.
  items[15] = "*ZZ";
  items[12] = "";
  EXPECT_EQ(ComputeNmeaChkSum(items, 14), "58");
}

// One call of CheckNmeaChkSum: covered is the text between the dollar and the asterisk, checksum
// the digits as received, and good the verdict expected.
struct CheckRow {
  const char* name;
  const char* covered;
  const char* checksum;
  bool good;
};

class CheckNmea : public linktest::LinkTest, public ::testing::WithParamInterface<CheckRow> {};

TEST_P(CheckNmea, ComparesTheChecksumTextExactly) {
  // The call both returns the verdict and records it: DataBad is set to match, and the packet is
  // counted once, so the statistics read 0/1 for a good row and 1/1 for a bad one.
  EXPECT_EQ(CheckNmeaChkSum(p, GetParam().covered, GetParam().checksum), GetParam().good);
  EXPECT_EQ(p.rx.DataBad, GetParam().good ? 0 : 1);
  EXPECT_EQ(dataStats(), GetParam().good ? "Bad Data Pkts: 0/1 = 0.00%" : "Bad Data Pkts: 1/1 = 100.00%");
}

// The bad rows would pass if the digits were compared as numbers: "6a" equals 6A and "B" equals 0B
// in value, but not as text. In "A,," the two commas cancel each other in the XOR, which leaves
// 0x41, the code of 'A'.
INSTANTIATE_TEST_SUITE_P(
    Sentences, CheckNmea,
    ::testing::Values(
        CheckRow{"Gga", "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", "47", true},
        CheckRow{"Rmc", "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W", "6A", true},
        CheckRow{"LowerCaseDigits", "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W", "6a", false},
        CheckRow{"LeadingZero", "GPGGA,A0", "0B", true}, CheckRow{"OneDigit", "GPGGA,A0", "B", false},
        CheckRow{"Missing", "GPGGA,A0", "", false}, CheckRow{"EmptyFieldsAreTheirCommas", "A,,", "41", true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the serial line reader ---

class LineReader : public linktest::LinkTest {
 protected:
  void SetUp() override { serialNmea(); }
  // What the receive loop does with one character.
  void feed(std::uint8_t ch) { ReadNmeaLine(p, ch); }
};

TEST_F(LineReader, CharactersBeforeTheDollarAreDroppedOneByOne) {
  // Both fields are filled beforehand, so finding them empty afterwards shows that hunting for a
  // dollar clears what was left in them.
  p.rx.SyncWindow = "FF";
  p.rx.HdrWordPart[3] = "E8";
  feed('x');
  EXPECT_EQ(p.rx.RxState, 1);
  feed('y');
  EXPECT_EQ(p.rx.RxState, 1);
  EXPECT_TRUE(p.rx.SyncWindow.empty());
  EXPECT_TRUE(p.rx.HdrWordPart[3].empty());
}

// One call with the dollar reads the whole rest of the sentence from the port. State 7 marks a
// complete sentence, the text is also shown on the navigation form, and the sentence behind it
// must stay on the port untouched.
TEST_F(LineReader, ADollarReadsTheSentenceThroughItsLineFeed) {
  port().arrive(kGga.substr(1) + kRmc);
  feed('$');
  EXPECT_EQ(p.rx.RxState, 7);
  EXPECT_EQ(p.rx.NmeaLine, kGga);
  EXPECT_EQ(p.nav().NavRxData.text(), kGga);
  EXPECT_EQ(port().waiting(), kRmc.size());
}

// A quiet loop and one that looks at every yield take the same yields: one
// before each character of the sentence.
class LineYields : public LineReader, public ::testing::WithParamInterface<std::uint32_t> {};

// kGga has 67 characters and the dollar is passed in directly, so 66 are read from the port and 66
// yields are expected, whether a yield takes no time or one millisecond.
TEST_P(LineYields, OneBeforeEachCharacter) {
  loop().setYieldStepMs(GetParam());
  port().arrive(kGga.substr(1) + kRmc);
  const auto yields = loop().yields();
  feed('$');
  EXPECT_EQ(loop().yields(), yields + kGga.size() - 1);
  EXPECT_EQ(p.rx.NmeaLine, kGga);
}

INSTANTIATE_TEST_SUITE_P(Loops, LineYields, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param == 0 ? "Quiet" : "LookingEveryTime"; });

// The first part ends inside the time field, after "GPGGA,1235"; the remainder comes 5 ms later.
// An empty port in mid-sentence must not be taken for its end.
TEST_F(LineReader, ASentenceArrivingInTwoPartsIsWaitedFor) {
  port().arrive(kGga.substr(1, 10));
  port().arriveAfter(5, kGga.substr(11));
  feed('$');
  EXPECT_EQ(p.rx.NmeaLine, kGga);
}

// The reader starts a sentence only from its hunting state. From state 4 even a dollar is lost:
// the state goes back to 1 and nothing is taken from the port, so all 66 remaining characters
// still wait.
TEST_F(LineReader, AnotherStateDropsTheCharacter) {
  p.rx.RxState = 4;
  port().arrive(kGga.substr(1));
  feed('$');
  EXPECT_EQ(p.rx.RxState, 1);
  EXPECT_EQ(port().waiting(), kGga.size() - 1);
}

// A GPGSV sentence reads the members of its group that follow it, up to the
// third (a member lost on the line leaves its line empty); a sentence that
// is no later member is held back for a dispatch of its own, and nothing
// beyond what the group announces is read.
const std::string kGsv31 = sentence("GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00");
// The first digit in each name is the group's size and the second the member's place in it, as in
// the sentence's first two fields: kGsv32 is member 2 of 3.
const std::string kGsv32 = sentence("GPGSV,3,2,11,14,25,170,00,16,57,208,39,18,67,296,40,19,40,246,00");
const std::string kGsv33 = sentence("GPGSV,3,3,11,22,42,067,42,24,14,311,43,27,05,244,00,,,,");
const std::string kGsv21 = sentence("GPGSV,2,1,05,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45");
const std::string kGsv22 = sentence("GPGSV,2,2,05,15,62,025,49");
const std::string kGsv11 = sentence("GPGSV,1,1,02,01,40,083,46,02,17,308,41");
const std::string kGsv41 = sentence("GPGSV,4,1,14,01,40,083,46,02,17,308,41,03,07,344,39,04,22,228,45");
const std::string kGsv42 = sentence("GPGSV,4,2,14,05,62,025,49,06,11,160,38,07,75,290,44,08,02,301,30");
const std::string kGsv43 = sentence("GPGSV,4,3,14,09,33,045,42,10,54,120,47,11,21,200,36,12,65,010,48");
const std::string kGsv44 = sentence("GPGSV,4,4,14,13,12,260,33,14,48,330,44");

// What arrives and where it must end up: line1 to line3 are the members expected in the three
// group lines, held is the sentence that was read but did not belong, and empty text means that
// the line must be empty.
struct GroupRow {
  const char* name;
  std::string arrival;  // from the first sentence's "$" on
  std::string line1, line2, line3, held;
  std::size_t waitingAfter;  // bytes left on the port
};

class GroupReading : public LineReader, public ::testing::WithParamInterface<GroupRow> {};

TEST_P(GroupReading, TakesItsMembersAndHoldsBackAnyOtherSentence) {
  const GroupRow& r = GetParam();
  // Text from an earlier group stands in the third line. No row expects "kept", so a new GSV
  // sentence must clear the lines it doesn't fill, or old satellites would be decoded with the new
  // group.
  p.rx.NmeaGSV3Line = "kept";
  port().arrive(r.arrival.substr(1));
  feed('$');
  EXPECT_EQ(p.rx.NmeaGSV1Line, r.line1);
  EXPECT_EQ(p.rx.NmeaGSV2Line, r.line2);
  EXPECT_EQ(p.rx.NmeaGSV3Line, r.line3);
  // A sentence that proves to be no member has already been taken off the port, so it would be
  // lost if it were not kept here.
  EXPECT_EQ(p.rx.NmeaHeldLine, r.held);
  EXPECT_EQ(port().waiting(), r.waitingAfter);
}

// In ThirdMemberLost the reader wants member 3 of 3, gets kGga, holds it and stops, leaving kRmc
// on the port. In SecondMemberLost member 3 follows member 1 directly: it is still a later member
// of the same group, so it goes to its own line and nothing is held. A group of four stops after
// its third member, and the fourth stays on the port.
INSTANTIATE_TEST_SUITE_P(
    Groups, GroupReading,
    ::testing::Values(GroupRow{"WholeGroupOfThree", kGsv31 + kGsv32 + kGsv33 + kGga, kGsv31, kGsv32, kGsv33, "",
                               kGga.size()},
                      GroupRow{"WholeGroupOfTwo", kGsv21 + kGsv22 + kGga, kGsv21, kGsv22, "", "", kGga.size()},
                      GroupRow{"GroupOfOneLeavesTheNextSentenceWhole", kGsv11 + kGga, kGsv11, "", "", "",
                               kGga.size()},
                      GroupRow{"ThirdMemberLost", kGsv31 + kGsv32 + kGga + kRmc, kGsv31, kGsv32, "", kGga,
                               kRmc.size()},
                      GroupRow{"SecondMemberLost", kGsv31 + kGsv33 + kRmc, kGsv31, "", kGsv33, "", kRmc.size()},
                      GroupRow{"BlankLinesBetweenMembers", kGsv31 + "\r\n" + kGsv32 + "\r\n" + kGsv33 + kGga, kGsv31,
                               kGsv32, kGsv33, "", kGga.size()},
                      GroupRow{"GroupOfFourReadsItsFirstThree", kGsv41 + kGsv42 + kGsv43 + kGsv44 + kGga, kGsv41,
                               kGsv42, kGsv43, "", kGsv44.size() + kGga.size()},
                      GroupRow{"AFourthMemberReadsNoGroup", kGsv44 + kGga, "", "", "", "", kGga.size()},
                      GroupRow{"AMemberOfAnotherGroupIsHeldBack", kGsv31 + kGsv22 + kRmc, kGsv31, "", "", kGsv22,
                               kRmc.size()},
                      GroupRow{"ReadFromItsSecondMember", kGsv32 + kGsv33 + kGga, "", kGsv32, kGsv33, "",
                               kGga.size()},
                      GroupRow{"ReadFromTheSecondOfTwo", kGsv22 + kGga, "", kGsv22, "", "", kGga.size()},
                      GroupRow{"ReadFromItsSecondMemberAndTheThirdLost", kGsv32 + kGga + kRmc, "", kGsv32, "", kGga,
                               kRmc.size()}),
    [](const auto& info) { return std::string(info.param.name); });

// The sentence announces a group of three, but without a checksum it is kept only as the current
// line: no group line is filled and the next sentence isn't read ahead.
TEST_F(LineReader, AGsvSentenceWithoutAChecksumReadsNoGroup) {
  const std::string s1 = "$GPGSV,3,1,11,03,03,111,00\r\n";
  port().arrive(s1.substr(1) + kGga);
  feed('$');
  EXPECT_EQ(p.rx.NmeaLine, s1);
  EXPECT_TRUE(p.rx.NmeaGSV1Line.empty());
  EXPECT_EQ(port().waiting(), kGga.size());
}

// A pause of 300 ms in mid-sentence is still within what the reader tolerates.
TEST_F(LineReader, ASentenceArrivingSlowlyIsWaitedFor) {
  port().arrive(kGga.substr(1, 20));
  port().arriveAfter(300, kGga.substr(21));
  feed('$');
  EXPECT_EQ(p.rx.RxState, 7);
  EXPECT_EQ(p.rx.NmeaLine, kGga);
}

// A sentence that stops, or never ends, is dropped and the reader hunts again.
TEST_F(LineReader, AStalledSentenceIsDroppedWithinTheBound) {
  // The dollar is included here, since ReceiveLoop takes its characters from the port itself.
  port().arrive(kGga.substr(0, 20));
  const auto start = loop().elapsed();
  ReceiveLoop(p);
  // The wait lasts at least one silence limit but less than two. A sentence given up this way
  // never reaches the checksum, so it is not counted as a packet at all.
  EXPECT_GE(loop().elapsed() - start, kNmeaSilenceMs);
  EXPECT_LT(loop().elapsed() - start, 2 * kNmeaSilenceMs);
  EXPECT_TRUE(nmeaDecodes.empty());
  EXPECT_EQ(p.rx.RxState, 1);
  EXPECT_EQ(p.stats.DataPktStats.TotalCount, 0);
}

TEST_F(LineReader, AClosedPortEndsTheWaitAtOnce) {
  port().arrive(kGga.substr(1, 20));
  // The port is closed from inside the wait, 50 ms in. The reader must notice this and return at
  // once instead of sitting out the silence limit.
  loop().callAfter(50, [this] { (void)p.gps().Comm1.setPortOpen(false); });
  const auto start = loop().elapsed();
  feed('$');
  EXPECT_LT(loop().elapsed() - start, 100u);
  EXPECT_EQ(p.rx.RxState, 1);
}

TEST_F(LineReader, AnOverlongSentenceIsDropped) {
  port().arrive("GPGGA," + std::string(600, '9') + "\r\n" + kGga);
  feed('$');
  EXPECT_EQ(p.rx.RxState, 1);
  // Together the two bounds mean exactly one character over the limit: the reader stops at the
  // character that exceeds it and leaves the rest on the port. The nines that remain are then
  // skipped while hunting for the next dollar.
  EXPECT_GT(p.rx.NmeaLine.size(), kMaxNmeaSentence);
  EXPECT_LE(p.rx.NmeaLine.size(), kMaxNmeaSentence + 1);
  // Hunting goes on with what is left: the good sentence behind it is read.
  ReceiveLoop(p);
  ASSERT_EQ(nmeaDecodes.size(), 1u);
  EXPECT_EQ(nmeaDecodes[0].kind, "GGA");
}

TEST_F(LineReader, AStalledFollowOnSentenceIsDroppedAndTheGroupGoesOn) {
  const std::string s1 = sentence("GPGSV,2,1,05,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45");
  port().arrive(s1 + "$GPGSV,2,2,05,15,6");
  ReceiveLoop(p);
  // The complete first member is decoded although its follower stalled, and only that member is
  // counted, as 0/1.
  ASSERT_EQ(nmeaDecodes.size(), 1u);
  EXPECT_EQ(nmeaDecodes[0].kind, "GSV1");
  EXPECT_EQ(listUpdates.size(), 2u);
  EXPECT_EQ(dataStats(), "Bad Data Pkts: 0/1 = 0.00%");
}

}  // namespace
