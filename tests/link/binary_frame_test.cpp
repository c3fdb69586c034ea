/*
 * Follows binary messages in both directions at the level of 16-bit words. On the way out,
 * messages are built with their checksums and sent over the serial port or the USB control; on the
 * way in, words are read from hex text, checked against the checksums and counted in the
 * statistics the main window shows. The fixtures choose the output path through the IO_Mode
 * options before anything is sent. The check tests run on one program object each, so their counts
 * build up from call to call and the order of the calls matters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "link/binary_dispatch.h"
#include "link/binary_frame.h"
#include "link/binary_framers.h"
#include "link/pkt_stats.h"
#include "link/word.h"
#include "tests/link/link_fixture.h"
#include "tests/support/program_fixture.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"

namespace {

using namespace skytally::link;
using Bytes = std::vector<std::uint8_t>;

// The header words add up to 0xF4E7, and 0x10000 - 0xF4E7 = 0x0B19. Carries beyond 16 bits are
// dropped, so a sum of zero, also that of no words, gives 0x0000 and not 0x10000. The text of a
// word comes in two orders: wordText puts the high byte first, wireText the low byte.
TEST(BinaryFrame, ChecksumsAreTheTwosComplementOfTheSum) {
  const std::vector<std::uint16_t> header{0x81FF, 0x03E8, 0x0000, 0x6F00};
  EXPECT_EQ(ComputeHdrChkSum(header), 0x0B19);
  EXPECT_EQ(ComputeDataChkSum(std::vector<std::uint16_t>{0x0000, 0x0001, 0x0000}), 0xFFFF);
  EXPECT_EQ(ComputeDataChkSum(std::vector<std::uint16_t>{0, 0, 0}), 0x0000);
  EXPECT_EQ(ComputeDataChkSum(std::vector<std::uint16_t>{0x1234, 0xABCD}), 0x41FF);
  EXPECT_EQ(ComputeDataChkSum({}), 0x0000);
  EXPECT_EQ(wordText(0x0B19), "0B19");
  EXPECT_EQ(wireText(0x81FF), "FF81");
}

// Five header words, three data words and one data checksum make nine. The header 81FF, 03EB,
// 0003, 6700 adds up to 0xECED, so its checksum is 0x1313. Header and body are summed apart
// because each has a checksum of its own.
TEST(BinaryFrame, BuiltMessagesSumToZeroInHeaderAndBody) {
  const std::vector<std::uint16_t> data{0x0000, 0x0001, 0x0000};
  auto msg = buildBinaryMsg(1003, 0x6700, data);
  ASSERT_EQ(msg.size(), 9u);
  EXPECT_EQ(msg[4], 0x1313);
  EXPECT_EQ(msg[8], 0xFFFF);
  EXPECT_EQ(checksumOf(std::span(msg).first(5)), 0);
  EXPECT_EQ(checksumOf(std::span(msg).subspan(5)), 0);
  EXPECT_EQ(buildBinaryMsg(1000, 0x6F00, {}).size(), 5u);  // a query has no data checksum
}

class SendBinaryMsgTest : public testsupport::ProgramTest {};

TEST_F(SendBinaryMsgTest, Rs232WritesTwoBytesPerWordLowByteFirst) {
  p.options().IO_Mode[0].setValue(true);
  ASSERT_TRUE(p.gps().Comm1.setPortOpen(true));
  const std::vector<std::uint16_t> words{0x81FF, 0x03E8, 0x0000, 0x6F00, 0x0B19};
  SendBinaryMsg(p, words);
  // Each word is a separate write to the port; the comparison would fail if the message went out
  // in one piece, even with the same bytes.
  EXPECT_EQ(port().outputs(), (std::vector<Bytes>{{0xFF, 0x81}, {0xE8, 0x03}, {0x00, 0x00}, {0x00, 0x6F}, {0x19, 0x0B}}));
}

// Compares the bytes without regard to how they were split into writes: 1003 is 0x03EB and goes
// out as EB 03, and the nine words give 18 bytes.
TEST_F(SendBinaryMsgTest, WholeOutputEnableMessageOnTheWire) {
  p.options().IO_Mode[0].setValue(true);
  ASSERT_TRUE(p.gps().Comm1.setPortOpen(true));
  const std::vector<std::uint16_t> data{0x0000, 0x0001, 0x0000};
  SendBinaryMsg(p, buildBinaryMsg(1003, 0x6700, data));
  EXPECT_EQ(port().written(), (Bytes{0xFF, 0x81, 0xEB, 0x03, 0x03, 0x00, 0x00, 0x67, 0x13, 0x13, 0x00, 0x00, 0x01,
                                     0x00, 0x00, 0x00, 0xFF, 0xFF}));
}

// The port is deliberately left closed here; the call has to return normally and leave no output
// behind.
TEST_F(SendBinaryMsgTest, AClosedPortWritesNothingAndDoesNotStopTheCaller) {
  p.options().IO_Mode[0].setValue(true);
  SendBinaryMsg(p, buildBinaryMsg(1000, 0x6F00, {}));
  EXPECT_TRUE(port().outputs().empty());
}

TEST_F(SendBinaryMsgTest, ZeroWordsWriteNothing) {
  p.options().IO_Mode[0].setValue(true);
  ASSERT_TRUE(p.gps().Comm1.setPortOpen(true));
  SendBinaryMsg(p, {});
  EXPECT_TRUE(port().outputs().empty());
}

// Uses a fake USB control that keeps a journal, and selects the second IO mode, so the same
// SendBinaryMsg takes the other path.
class SendBinaryMsgUsbTest : public testsupport::ProgramTest {
 protected:
  SendBinaryMsgUsbTest() : ProgramTest({}, testsupport::UsbControl::Fake) { p.options().IO_Mode[1].setValue(true); }
};

TEST_F(SendBinaryMsgUsbTest, AssignsTheWholeWireTextOnce) {
  ASSERT_TRUE(fakeUsb().setPortOpen(true));
  // Opening the control may leave entries of its own, so they are dropped before the send.
  fakeUsb().clearJournal();
  SendBinaryMsg(p, std::vector<std::uint16_t>{0x81FF, 0x03E8, 0x0000, 0x6F00, 0x0B19});
  // The whole message goes out as one hex text with the low byte of each word first: 0x03E8
  // becomes E803. The serial port must stay silent in this mode.
  EXPECT_EQ(fakeUsb().journal(), std::vector<std::string>{"OutputData=FF81E8030000006F190B"});
  EXPECT_TRUE(port().outputs().empty());
}

// Unlike the serial path, which writes nothing for zero words, the USB path still makes one
// assignment, with an empty text.
TEST_F(SendBinaryMsgUsbTest, ZeroWordsAssignTheEmptyText) {
  ASSERT_TRUE(fakeUsb().setPortOpen(true));
  fakeUsb().clearJournal();
  SendBinaryMsg(p, {});
  EXPECT_EQ(fakeUsb().journal(), std::vector<std::string>{"OutputData="});
}

TEST_F(SendBinaryMsgUsbTest, AClosedControlRefusesAndTheCallerGoesOn) {
  SendBinaryMsg(p, buildBinaryMsg(1000, 0x6F00, {}));
  // The journal shows the attempt and its error code, while the control's data stays empty: the
  // message was tried once and not kept.
  EXPECT_EQ(fakeUsb().journal(), std::vector<std::string>{"OutputData=FF81E8030000006F190B !8012"});
  EXPECT_TRUE(fakeUsb().outputData().empty());
}

// Word texts read as the checks read them.
struct WordRow {
  // The value and the validity are separate results: a text can give a usable number and still not
  // count as a proper word.
  const char* name;
  const char* text;
  std::uint16_t value;
  bool valid;
};

class WordOfText : public ::testing::TestWithParam<WordRow> {};

TEST_P(WordOfText, ReadsTheLeadingHexDigits) {
  const Word w = wordOfText(GetParam().text);
  EXPECT_EQ(w.value, GetParam().value) << GetParam().text;
  EXPECT_EQ(w.valid, GetParam().valid) << GetParam().text;
}

// Only four upper-case hex digits are valid. Other texts keep the value of their leading digits,
// so "B19" and "0b19" both give 0x0B19 but are invalid, "12G4" stops at 0x0012, and a leading
// blank gives 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, WordOfText,
    ::testing::Values(WordRow{"FourDigits", "0B19", 0x0B19, true}, WordRow{"AllF", "FFFF", 0xFFFF, true},
                      WordRow{"LowerCase", "0b19", 0x0B19, false}, WordRow{"ThreeDigits", "B19", 0x0B19, false},
                      WordRow{"Empty", "", 0, false}, WordRow{"StopsAtNonHex", "12G4", 0x0012, false},
                      WordRow{"NonHexFirst", "Z123", 0, false}, WordRow{"Blank", " 123", 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Statistics captions after bad and total counts.
struct StatsRow {
  const char* name;
  std::int32_t bad;
  std::int32_t total;
  const char* text;
};

class StatsText : public ::testing::TestWithParam<StatsRow> {};

TEST_P(StatsText, ShowsTheCountsAndTheRatio) {
  PktStats stats;
  // The bad packets are counted first and the good ones after them, so bad must not be greater
  // than total.
  for (std::int32_t i = 0; i < GetParam().total; ++i) CountPacket(stats, i < GetParam().bad);
  EXPECT_EQ(PktStatsText(stats, kDataStatsPrefix), GetParam().text);
}

// With no packets yet the ratio must show as 0.00% although the total is zero. 1 of 20001 is just
// under 0.005% and rounds down to 0.00%.
INSTANTIATE_TEST_SUITE_P(
    Counts, StatsText,
    ::testing::Values(StatsRow{"NoneYet", 0, 0, "Bad Data Pkts: 0/0 = 0.00%"},
                      StatsRow{"AllGood", 0, 1234, "Bad Data Pkts: 0/1234 = 0.00%"},
                      StatsRow{"TwoThirds", 2, 3, "Bad Data Pkts: 2/3 = 66.67%"},
                      StatsRow{"OneInEight", 1, 8, "Bad Data Pkts: 1/8 = 12.50%"},
                      StatsRow{"UnderAHundredth", 1, 20001, "Bad Data Pkts: 1/20001 = 0.00%"},
                      StatsRow{"AllBad", 5, 5, "Bad Data Pkts: 5/5 = 100.00%"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WordText, SwapHalvesPutsTheLastTwoCharactersFirst) {
  EXPECT_EQ(swapHalves("E803"), "03E8");
  EXPECT_EQ(swapHalves("FF81"), "81FF");
  EXPECT_EQ(swapHalves(""), "");
}

// The checks and the statistics they show.
class ChecksTest : public linktest::LinkTest {
 protected:
  // The words are numbered from 1, so element 0 is a filler. Words 1 to 4 are fixed with the
  // checksum 0B19; a test varies just word 5.
  std::array<std::string, 6> header(std::string word5) { return {"", "81FF", "03E8", "0000", "6F00", word5}; }
  // Puts an empty word in front, because the data words too are counted from index 1.
  static WordArray words(std::vector<Word> data) {
    WordArray a{Word{}};
    a.insert(a.end(), data.begin(), data.end());
    return a;
  }
};

// The checksum is compared as text: "B19" and "0b19" have the right value and still fail. HdrBad
// tells about the latest header alone and returns to 0 after a good one, while the counts keep
// adding up, from 2/3 to 2/4.
TEST_F(ChecksTest, AHeaderPassesOnlyWithItsChecksumTextExactly) {
  CheckHdrChkSum(p, header("0B19"));
  EXPECT_EQ(p.rx.HdrBad, 0);
  EXPECT_EQ(hdrStats(), "Bad Hdr Pkts: 0/1 = 0.00%");
  CheckHdrChkSum(p, header("B19"));
  EXPECT_EQ(p.rx.HdrBad, 1);
  CheckHdrChkSum(p, header("0b19"));
  EXPECT_EQ(p.rx.HdrBad, 1);
  EXPECT_EQ(hdrStats(), "Bad Hdr Pkts: 2/3 = 66.67%");
  CheckHdrChkSum(p, header("0B19"));
  EXPECT_EQ(p.rx.HdrBad, 0);
  EXPECT_EQ(hdrStats(), "Bad Hdr Pkts: 2/4 = 50.00%");
}

TEST_F(ChecksTest, OneBadHeaderAmongThree) {
  CheckHdrChkSum(p, header("0B19"));
  CheckHdrChkSum(p, header("0B18"));
  CheckHdrChkSum(p, header("0B19"));
  EXPECT_EQ(hdrStats(), "Bad Hdr Pkts: 1/3 = 33.33%");
  EXPECT_EQ(p.stats.HdrPktStats.BadCount, 1);
  EXPECT_EQ(p.stats.HdrPktStats.TotalCount, 3);
}

struct DataRow {
  const char* name;
  std::vector<Word> words;  // data words then the checksum word
  bool good;
};

class DataCheck : public ChecksTest, public ::testing::WithParamInterface<DataRow> {};

TEST_P(DataCheck, ComparesTheChecksumWordWithTheDataSum) {
  const auto& row = GetParam();
  // The checksum word at the end is not part of the count, so a row with one word is a body
  // without data.
  const auto count = static_cast<std::int16_t>(row.words.size() - 1);
  EXPECT_EQ(CheckDataChkSum(p, p.rx, words(row.words), count), row.good);
  EXPECT_EQ(p.rx.DataBad, row.good ? 0 : 1);
}

// A garbled checksum word fails even when its value fits, as 0xFFFF does for a sum of 1. A garbled
// data word is added by its value: 0x0012 + 0xFFEE is 0x10000, which leaves 0 in 16 bits, so that
// body passes.
INSTANTIATE_TEST_SUITE_P(
    Bodies, DataCheck,
    ::testing::Values(
        DataRow{"ZerosSumToZero", {wordOf(0), wordOf(0), wordOf(0), wordOf(0x0000)}, true},
        DataRow{"SumOneNeedsFFFF", {wordOf(0), wordOf(1), wordOf(0), wordOf(0xFFFF)}, true},
        DataRow{"WrongChecksum", {wordOf(0), wordOf(1), wordOf(0), wordOf(0xFFFE)}, false},
        DataRow{"TwoWords", {wordOf(0x1234), wordOf(0xABCD), wordOf(0x41FF)}, true},
        DataRow{"NoDataWordsNeed0000", {wordOf(0x0000)}, true},
        DataRow{"NoDataWordsOtherwiseBad", {wordOf(0x0001)}, false},
        DataRow{"GarbledChecksumTextFails", {wordOf(0), wordOf(1), Word{0xFFFF, false}}, false},
        DataRow{"GarbledDataWordCountsByItsValue", {Word{0x0012, false}, wordOf(0xFFEE)}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The red colour set at the start must survive the bad body, where the data word 1 comes with the
// checksum 0, and turn black only after the good one with 0xFFFF. The good count moves with the
// good body alone.
TEST_F(ChecksTest, DataStatisticsAfterAResetAndTheGoodCount) {
  p.nav().NavRxData.setForeColor(forms::color::kRed);
  EXPECT_FALSE(CheckDataChkSum(p, p.rx, words({wordOf(1), wordOf(0)}), 1));
  EXPECT_EQ(dataStats(), "Bad Data Pkts: 1/1 = 100.00%");
  EXPECT_EQ(p.nav().NavRxData.foreColor(), forms::color::kRed);
  EXPECT_TRUE(CheckDataChkSum(p, p.rx, words({wordOf(1), wordOf(0xFFFF)}), 1));
  EXPECT_EQ(dataStats(), "Bad Data Pkts: 1/2 = 50.00%");
  EXPECT_EQ(p.stats.GoodDataPkts, 1);
  EXPECT_EQ(p.nav().NavRxData.foreColor(), forms::color::kBlack);
}

// The largest 32-bit signed value must hold when another packet is counted, since one more would
// overflow. One good and one bad body are checked so that all three counters are pushed at their
// limit.
TEST_F(ChecksTest, CountersAtTheirMaximumStayThere) {
  constexpr std::int32_t kMax = 2147483647;
  p.stats.DataPktStats.TotalCount = kMax;
  p.stats.DataPktStats.BadCount = kMax;
  p.stats.GoodDataPkts = kMax;
  EXPECT_TRUE(CheckDataChkSum(p, p.rx, words({wordOf(0)}), 0));
  EXPECT_FALSE(CheckDataChkSum(p, p.rx, words({wordOf(1)}), 0));
  EXPECT_EQ(p.stats.GoodDataPkts, kMax);
  EXPECT_EQ(p.stats.DataPktStats.TotalCount, kMax);
  EXPECT_EQ(p.stats.DataPktStats.BadCount, kMax);
  EXPECT_EQ(dataStats(), "Bad Data Pkts: 2147483647/2147483647 = 100.00%");
}

}  // namespace
