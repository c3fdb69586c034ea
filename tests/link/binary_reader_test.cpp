// The binary dispatcher and the readers of message bodies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/run_choice.h"
#include "link/binary_dispatch.h"
#include "tests/link/link_fixture.h"
#include "ui/navigation_fm.h"

namespace {

using namespace skytally::link;
using linktest::Bytes;
using linktest::hexBytes;

class ReaderTest : public linktest::LinkTest {
 protected:
  // The body of a message (data words and checksum) waiting in the serial port.
  void bodyOnPort(const std::vector<std::uint16_t>& data) {
    const auto words = linktest::receivedWords(1000, data);
    std::vector<std::uint16_t> body(words.begin() + 5, words.end());
    port().arrive(linktest::wireOf(body));
  }
};

// --- the dispatch table ---

struct DispatchRow {
  const char* name;
  std::int16_t id;
  std::int16_t count;
  bool read;
};

class DispatchTable : public ReaderTest, public ::testing::WithParamInterface<DispatchRow> {};

TEST_P(DispatchTable, ReadsOnlyWhenTheCountMeetsTheRowsCondition) {
  const auto& row = GetParam();
  serialBinary();
  port().arrive(Bytes(64, 0x00));
  DispatchBinaryMsg(p, row.id, row.count);
  const std::size_t taken = 64 - port().waiting();
  if (row.read) {
    EXPECT_EQ(taken, 2u * static_cast<std::size_t>(row.count + 1));
    ASSERT_EQ(binaryDecodes.size(), 1u);
    EXPECT_EQ(binaryDecodes[0].id, row.id);
  } else {
    // Passed over by its count (zeros check out), a count below 0 not at all.
    EXPECT_EQ(taken, row.count < 0 ? 0u : 2u * static_cast<std::size_t>(row.count + 1));
    EXPECT_TRUE(binaryDecodes.empty());
    EXPECT_EQ(port().clearInputCalls(), 0);
    EXPECT_EQ(p.stats.DataPktStats.TotalCount, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DispatchTable,
    ::testing::Values(
        DispatchRow{"Nav1000", 1000, 3, true}, DispatchRow{"Nav1000CountZero", 1000, 0, true},
        DispatchRow{"Chan1002", 1002, 2, true}, DispatchRow{"Vis1003", 1003, 1, true},
        DispatchRow{"Oem1011CountZero", 1011, 0, false}, DispatchRow{"Oem1011", 1011, 3, true},
        DispatchRow{"Oem1011Negative", 1011, -32768, false}, DispatchRow{"Msg1012", 1012, 2, true},
        DispatchRow{"Bit1100", 1100, 2, true}, DispatchRow{"Msg1102", 1102, 4, true},
        DispatchRow{"Msg1108", 1108, 1, true}, DispatchRow{"Ignored1110", 1110, 3, false},
        DispatchRow{"Msg1135", 1135, 0, true}, DispatchRow{"Freq1136CountZero", 1136, 0, false},
        DispatchRow{"Freq1136", 1136, 1, true}, DispatchRow{"Freq1136Negative", 1136, -32768, false},
        DispatchRow{"Msg1138CountZero", 1138, 0, false}, DispatchRow{"Msg1170CountZero", 1170, 0, false},
        DispatchRow{"Msg1171", 1171, 2, true}, DispatchRow{"Msg1190Negative", 1190, -1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A message no reader takes costs itself only: its body is passed over by
// its count, nothing counted; a body that does not check out (a byte lost on
// the line) goes back to the hunt, since the next message may start in it.
TEST_F(ReaderTest, AnIdOutsideTheTablePassesOverItsBodyOnly) {
  serialBinary();
  // Words 0001 0002 0003, checksum FFFA, then what follows.
  port().arrive(hexBytes("01 00 02 00 03 00 FA FF 55 55 55"));
  DispatchBinaryMsg(p, 1001, 3);
  EXPECT_EQ(port().waiting(), 3u);
  EXPECT_EQ(port().clearInputCalls(), 0);
  EXPECT_EQ(p.stats.DataPktStats.TotalCount, 0);
  EXPECT_TRUE(binaryDecodes.empty());

  port().clearInput();
  port().arrive(hexBytes("01 00 02 00 03 00 FA FE 55 55 55"));
  DispatchBinaryMsg(p, 1001, 3);
  EXPECT_EQ(port().waiting(), 11u);
  EXPECT_EQ(p.stats.DataPktStats.TotalCount, 0);
}

TEST_F(ReaderTest, AnIdOutsideTheTableWithTheSerialPortClosedGoesOn) {
  useUsb();
  DispatchBinaryMsg(p, 1001, 3);
  EXPECT_TRUE(binaryDecodes.empty());
}

// --- production-test answer flags ---

struct FlagRow {
  const char* name;
  std::int16_t id;
  std::int16_t testRunning;
  std::int16_t replayMode;
  bool goodChecksum;
  bool flag;
};

class AnswerFlags : public ReaderTest, public ::testing::WithParamInterface<FlagRow> {};

TEST_P(AnswerFlags, RaisedOnlyByAGoodLiveMessageDuringATest) {
  const auto& row = GetParam();
  serialBinary();
  p.test.TestRunning = row.testRunning;
  if (row.replayMode == 2) skytally::commands::ReplayStarted(p);
  Bytes body = linktest::wireOf({0x0001, 0xFFFF});
  if (!row.goodChecksum) body.back() = 0x00;
  if (row.replayMode == 2) {
    p.rec.ReplayBuffer = row.goodChecksum ? "0001FFFF" : "000100FF";
  } else {
    port().arrive(body);
  }
  DispatchBinaryMsg(p, row.id, 1);
  EXPECT_EQ(binaryDecodes.size(), row.goodChecksum ? 1u : 0u);
  const std::int16_t flag = row.id == 1000 ? p.test.TestGotNav : p.test.TestGotCNo;
  EXPECT_EQ(flag, row.flag ? 1 : 0);
  EXPECT_EQ(row.id == 1000 ? p.test.TestGotCNo : p.test.TestGotNav, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnswerFlags,
                         ::testing::Values(FlagRow{"NavInATest", 1000, 1, 0, true, true},
                                           FlagRow{"NavBadChecksum", 1000, 1, 0, false, false},
                                           FlagRow{"NavReplayed", 1000, 1, 2, true, false},
                                           FlagRow{"NavFileOnlyChosen", 1000, 1, 1, true, true},
                                           FlagRow{"NavNoTest", 1000, 0, 0, true, false},
                                           FlagRow{"CNoInATest", 1002, 1, 0, true, true},
                                           FlagRow{"CNoBadChecksum", 1002, 1, 0, false, false},
                                           FlagRow{"CNoReplayed", 1002, 1, 2, true, false},
                                           FlagRow{"CNoNoTest", 1002, 0, 0, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReaderTest, ANavMessageWithNoBodyReadRaisesNoFlag) {
  serialBinary();
  p.test.TestRunning = 1;
  p.rx.DataBad = 0;  // the last check passed, but this message is not read at all
  DispatchBinaryMsg(p, 1000, -32768);
  DispatchBinaryMsg(p, 1002, 60);  // more words than the message can have
  EXPECT_EQ(p.test.TestGotNav, 0);
  EXPECT_EQ(p.test.TestGotCNo, 0);
}

// --- where the words come from ---

TEST_F(ReaderTest, SerialBytesLowByteFirstMakeFourDigitWords) {
  serialBinary();
  port().arrive(hexBytes("34 12 CD AB 0A 00 F5 41"));
  DispatchBinaryMsg(p, 1000, 3);
  ASSERT_EQ(binaryDecodes.size(), 1u);
  EXPECT_EQ(linktest::firstWords(p.rx.Msg1000Words, 4), (std::vector<std::string>{"1234", "ABCD", "000A", "41F5"}));
  EXPECT_EQ(dataStats(), "Bad Data Pkts: 0/1 = 0.00%");
}

// Whether the loop looks for events at every yield (a clock step per yield)
// or lets the yields pass as counter steps, a body takes the same yields:
// one before dispatch, two a word, one before the check.
class YieldsPerWord : public ReaderTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(YieldsPerWord, AreTakenAsTheBytesAreRead) {
  serialBinary();
  loop().setYieldStepMs(GetParam());
  port().arrive(hexBytes("34 12 CD AB FF 41"));
  const auto yields = loop().yields();
  DispatchBinaryMsg(p, 1000, 2);
  EXPECT_EQ(loop().yields(), yields + 8);
  ASSERT_EQ(binaryDecodes.size(), 1u);
  EXPECT_EQ(linktest::firstWords(binaryDecodes[0].words, 3), (std::vector<std::string>{"1234", "ABCD", "41FF"}));
}

INSTANTIATE_TEST_SUITE_P(Loops, YieldsPerWord, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param == 0 ? "Quiet" : "LookingEveryTime"; });

TEST_F(ReaderTest, AWordWhoseHighByteIsLateIsWaitedForAndTheRestRead) {
  serialBinary();
  port().arrive(hexBytes("34 12 CD"));
  port().arriveAfter(20, hexBytes("AB FF 41"));
  int ticks = 0;
  loop().startTimer(10, [&ticks] { ++ticks; });
  DispatchBinaryMsg(p, 1000, 2);
  ASSERT_EQ(binaryDecodes.size(), 1u);
  EXPECT_EQ(linktest::firstWords(binaryDecodes[0].words, 3), (std::vector<std::string>{"1234", "ABCD", "41FF"}));
  EXPECT_GE(ticks, 1);
  EXPECT_EQ(dataStats(), "Bad Data Pkts: 0/1 = 0.00%");
}

// The words read before the wait are gone with the array: the message fails
// its check, as it would word by word, and nothing is written out of bounds.
// Its bytes go back to the hunt.
TEST_F(ReaderTest, AHandlerThatEmptiesTheArrayWhileAByteIsAwaitedCostsTheMessage) {
  serialBinary();
  port().arrive(hexBytes("34 12 CD"));
  port().arriveAfter(20, hexBytes("AB FF 41"));
  loop().startTimer(10, [this] { p.rx.Msg1000Words.clear(); });
  DispatchBinaryMsg(p, 1000, 2);
  EXPECT_TRUE(binaryDecodes.empty());
  EXPECT_EQ(dataStats(), "Bad Data Pkts: 1/1 = 100.00%");
  EXPECT_EQ(port().waiting(), 6u);
}

TEST_F(ReaderTest, AHighByteThatNeverComesMakesABadPacket) {
  serialBinary();
  port().arrive(hexBytes("34 12 CD"));
  DispatchBinaryMsg(p, 1000, 2);
  EXPECT_TRUE(binaryDecodes.empty());
  EXPECT_EQ(dataStats(), "Bad Data Pkts: 1/1 = 100.00%");
}

TEST_F(ReaderTest, UsbWordsComeFromTheFrontOfThePacketText) {
  useUsb();
  useBinary();
  p.rx.UsbRxHex = "3412CDABFF41" "FF81";
  DispatchBinaryMsg(p, 1000, 2);
  ASSERT_EQ(binaryDecodes.size(), 1u);
  EXPECT_EQ(linktest::firstWords(binaryDecodes[0].words, 3), (std::vector<std::string>{"1234", "ABCD", "41FF"}));
  EXPECT_EQ(p.rx.UsbRxHex, "FF81");
}

TEST_F(ReaderTest, AShortUsbPacketTextFailsItsCheck) {
  useUsb();
  useBinary();
  p.rx.UsbRxHex = "3412CDABFF";
  DispatchBinaryMsg(p, 1000, 2);
  EXPECT_TRUE(binaryDecodes.empty());
  EXPECT_EQ(linktest::firstWords(p.rx.Msg1000Words, 3), (std::vector<std::string>{"1234", "ABCD", "?00FF"}));
  EXPECT_EQ(p.rx.DataBad, 1);
  EXPECT_TRUE(p.rx.UsbRxHex.empty());
}

TEST_F(ReaderTest, ReplayedWordsAreTakenAsTheyStand) {
  serialBinary();
  skytally::commands::ReplayStarted(p);
  p.rec.ReplayBuffer = "1234ABCD41FF" "rest";
  DispatchBinaryMsg(p, 1000, 2);
  ASSERT_EQ(binaryDecodes.size(), 1u);
  EXPECT_EQ(linktest::firstWords(binaryDecodes[0].words, 3), (std::vector<std::string>{"1234", "ABCD", "41FF"}));
  EXPECT_EQ(p.rec.ReplayBuffer, "rest");
}

TEST_F(ReaderTest, ReplayedUsbWordsAreSwappedBackBeforeTheCheck) {
  useUsb();
  useBinary();
  skytally::commands::ReplayStarted(p);
  p.rec.ReplayBuffer = "1234ABCD41FF";
  DispatchBinaryMsg(p, 1000, 2);
  // 3412 + CDAB = 01BF, whose checksum FE41 is not FF41: the check fails on the swapped words.
  EXPECT_EQ(linktest::firstWords(p.rx.Msg1000Words, 3), (std::vector<std::string>{"3412", "CDAB", "FF41"}));
  EXPECT_TRUE(binaryDecodes.empty());
  p.rec.ReplayBuffer = "3412CDABFF41";
  DispatchBinaryMsg(p, 1000, 2);
  ASSERT_EQ(binaryDecodes.size(), 1u);
  EXPECT_EQ(linktest::firstWords(binaryDecodes[0].words, 3), (std::vector<std::string>{"1234", "ABCD", "41FF"}));
}

TEST_F(ReaderTest, WithAFileOnlyChosenTheLiveInputIsRead) {
  serialBinary();
  skytally::commands::ReplayChosen(p, "chosen.gps");
  p.rec.ReplayBuffer = "00000000";
  bodyOnPort({0x1234});
  DispatchBinaryMsg(p, 1000, 1);
  ASSERT_EQ(binaryDecodes.size(), 1u);
  EXPECT_EQ(p.rec.ReplayBuffer, "00000000");
}

TEST_F(ReaderTest, CountZeroTakesTheChecksumWordAlone) {
  serialBinary();
  port().arrive(hexBytes("00 00 12 34"));
  DispatchBinaryMsg(p, 1003, 0);
  ASSERT_EQ(binaryDecodes.size(), 1u);
  EXPECT_EQ(port().waiting(), 2u);
}

TEST_F(ReaderTest, ElementsAboveTheMessageKeepWhatTheyHeld) {
  serialBinary();
  bodyOnPort({0x0001, 0x0002, 0x0003});
  DispatchBinaryMsg(p, 1003, 3);
  bodyOnPort({0x0009});
  DispatchBinaryMsg(p, 1003, 1);
  EXPECT_EQ(linktest::firstWords(p.rx.Msg1003Words, 4), (std::vector<std::string>{"0009", "FFF7", "0003", "FFFA"}));
  EXPECT_EQ(p.rx.Msg1003Words.size(), 52u);
}

TEST_F(ReaderTest, ABadChecksumIsCountedAndNotDecoded) {
  serialBinary();
  port().arrive(hexBytes("34 12 CD AB FF 40"));
  DispatchBinaryMsg(p, 1000, 2);
  EXPECT_TRUE(binaryDecodes.empty());
  EXPECT_EQ(p.rx.DataBad, 1);
  EXPECT_EQ(dataStats(), "Bad Data Pkts: 1/1 = 100.00%");
}

TEST_F(ReaderTest, ACountTheArrayCannotHoldReadsNothingAndCountsABadPacket) {
  serialBinary();
  port().arrive(Bytes(60, 0x00));
  DispatchBinaryMsg(p, 1135, 20);
  EXPECT_TRUE(binaryDecodes.empty());
  // Its 21 words are passed over (they check out: zeros sum to a zero checksum).
  EXPECT_EQ(port().waiting(), 18u);
  EXPECT_EQ(p.rx.DataBad, 1);
  EXPECT_EQ(dataStats(), "Bad Data Pkts: 1/1 = 100.00%");
  EXPECT_LE(p.rx.Msg1135Words.size(), 11u);
  // The largest count that fits is read.
  bodyOnPort({1, 2, 3, 4, 5, 6, 7, 8, 9});
  port().clearInput();
  bodyOnPort({1, 2, 3, 4, 5, 6, 7, 8, 9});
  DispatchBinaryMsg(p, 1135, 9);
  EXPECT_EQ(binaryDecodes.size(), 1u);
}

TEST_F(ReaderTest, TheDecoderMayEmptyTheArray) {
  serialBinary();
  std::vector<std::vector<std::string>> decoded;
  p.hooks.DecodeBinaryMsg = [&](std::int16_t, WordArray& words) {
    decoded.push_back(linktest::firstWords(words, 3));
    words.clear();
  };
  bodyOnPort({0x0001, 0x0002});
  DispatchBinaryMsg(p, 1000, 2);
  EXPECT_TRUE(p.rx.Msg1000Words.empty());
  bodyOnPort({0x0003});
  DispatchBinaryMsg(p, 1000, 1);
  ASSERT_EQ(decoded.size(), 2u);
  EXPECT_EQ(decoded[1], (std::vector<std::string>{"0003", "FFFD", "?0000"}));
}

// --- recording ---

TEST_F(ReaderTest, RecordsBareWordsWhileBinaryDataIsSelected) {
  serialBinary();
  skytally::commands::RecordingOpened(p, "test.gps", "");
  port().arrive(hexBytes("34 12 CD AB FF 41"));
  DispatchBinaryMsg(p, 1000, 2);
  EXPECT_EQ(record, "1234ABCD41FF");
}

// A message's words are bare, as its header is, whatever data type is
// selected: in sentence form its line would replay as a bad sentence.
TEST_F(ReaderTest, RecordsBareWordsWhicheverDataTypeIsSelected) {
  serialNmea();
  skytally::commands::RecordingOpened(p, "test.gps", "");
  port().arrive(hexBytes("34 12 CD AB FF 41"));
  DispatchBinaryMsg(p, 1000, 2);
  EXPECT_EQ(record, "1234ABCD41FF");
  record.clear();
  port().arrive(hexBytes("00 00"));
  DispatchBinaryMsg(p, 1003, 0);
  EXPECT_EQ(record, "0000");
}

// NMEA chosen in the options dialog while the words come in: the line stays
// whole (its last words went in sentence form).
TEST_F(ReaderTest, ADataTypeChosenWhileTheWordsComeInLeavesTheLineWhole) {
  serialBinary();
  skytally::commands::RecordingOpened(p, "test.gps", "");
  port().arrive(hexBytes("34 12"));
  loop().callAfter(50, [this] {
    useNmea();
    port().arrive(hexBytes("CD AB FF 41"));
  });
  DispatchBinaryMsg(p, 1000, 2);
  EXPECT_EQ(record, "1234ABCD41FF");
  ASSERT_EQ(binaryDecodes.size(), 1u);
}

TEST_F(ReaderTest, ABadMessageIsRecordedAllTheSame) {
  serialBinary();
  skytally::commands::RecordingOpened(p, "test.gps", "");
  port().arrive(hexBytes("34 12 CD AB FF 40"));
  DispatchBinaryMsg(p, 1000, 2);
  EXPECT_EQ(record, "1234ABCD40FF");
  EXPECT_TRUE(binaryDecodes.empty());
}

}  // namespace
