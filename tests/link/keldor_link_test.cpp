// The "@@" link of the timing receiver: the serial receive loop with the
// Keldor option hands the bytes to the "@@" framer, which finds the sync
// pair, looks the ID up, reads, records and checks the message; and the
// sender puts framed commands on the wire.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/builders.h"
#include "commands/run_choice.h"
#include "link/input.h"
#include "link/keldor_link.h"
#include "link/receive_loop.h"
#include "tests/link/link_fixture.h"
#include "tools/sim/keldor.h"

namespace {

using namespace skytally::link;
using linktest::Bytes;
using linktest::hexBytes;

// A whole "@@" message as the simulated receiver sends it.
Bytes frame(std::string_view letters, const Bytes& payload) { return skytally::sim::keldorMessage(letters, payload); }

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Bytes kCf = hexBytes("40 40 43 66 25 0D 0A");

struct Decoded {
  std::string id;
  KeldorByteArray bytes;
};

class KeldorLink : public linktest::LinkTest {
 protected:
  KeldorLink() : LinkTest(skytally::Config{.keldorOption = true}) {
    p.hooks.DecodeKeldorMsg = [this](std::string_view id, KeldorByteArray& bytes) {
      decoded.push_back({std::string(id), bytes});
    };
    serialBinary();
  }

  // The bytes arrive and one receive pass takes them.
  void receive(const Bytes& bytes) {
    port().arrive(bytes);
    ReceiveLoop(p);
  }

  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const auto& d : decoded) out.push_back(d.id);
    return out;
  }

  std::vector<Decoded> decoded;
};

TEST_F(KeldorLink, AGoodMessageIsCountedShownAndDecoded) {
  p.nav().NavRxData.setForeColor(forms::color::kRed);
  receive(kCf);
  ASSERT_EQ(ids(), std::vector<std::string>{"CF"});
  EXPECT_EQ(decoded[0].bytes[1], 0x40);
  EXPECT_EQ(decoded[0].bytes[4], 0x66);
  EXPECT_EQ(decoded[0].bytes[5], 0x25);
  EXPECT_EQ(decoded[0].bytes[7], 0x0A);
  EXPECT_EQ(p.stats.GoodDataPkts, 1);
  EXPECT_EQ(dataStats(), "Bad Data Pkts: 0/1 = 0.00%");
  EXPECT_EQ(p.nav().NavRxData.text(), "@@Cf");
  EXPECT_EQ(p.nav().NavRxData.foreColor(), forms::color::kBlack);
  // The framer is hunting again, its state emptied.
  EXPECT_EQ(p.rx.RxState, 1);
  EXPECT_EQ(p.rx.RxWordCount, 7);
  for (const auto& w : p.rx.HdrWords) EXPECT_EQ(w, "");
  EXPECT_EQ(p.rx.KeldorBytes, KeldorByteArray{});
}

TEST_F(KeldorLink, ABadChecksumIsCountedAndCostsItselfOnly) {
  receive(hexBytes("40 40 43 66 26 0D 0A") + kCf);
  EXPECT_EQ(ids(), std::vector<std::string>{"CF"});
  EXPECT_EQ(p.stats.GoodDataPkts, 1);
  EXPECT_EQ(dataStats(), "Bad Data Pkts: 1/2 = 50.00%");
  EXPECT_EQ(port().clearInputCalls(), 0);
  EXPECT_EQ(p.rx.DataBad, 0);
  EXPECT_EQ(p.rx.KeldorBytes, KeldorByteArray{});
}

TEST_F(KeldorLink, TheChecksumCoversTheLettersAndPayloadOnly) {
  // Only the bytes 3 to N - 3 count: a stray byte before the sync pair and
  // the line end change nothing.
  KeldorByteArray b{};
  const Bytes bo = hexBytes("40 40 42 6F 00 2D 0D 0A");
  for (std::size_t i = 0; i < bo.size(); ++i) b[i + 1] = bo[i];
  EXPECT_EQ(KeldorChecksum(b, 8), 0x2D);
  b[0] = 0xFF;
  b[7] = 0x00;
  b[8] = 0x00;
  EXPECT_EQ(KeldorChecksum(b, 8), 0x2D);
  EXPECT_EQ(KeldorChecksum(b, 6), 0x00);
  EXPECT_EQ(KeldorChecksum(b, 301), 0x00);
}

struct StreamCase {
  const char* name;
  Bytes stream;
  std::vector<std::string> ids;  // what reaches the decoder
  int bad;                       // bad packets counted
  int total;
};

class KeldorStream : public KeldorLink, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(KeldorStream, FindsTheMessagesItCanRead) {
  receive(GetParam().stream);
  EXPECT_EQ(ids(), GetParam().ids);
  EXPECT_EQ(p.stats.DataPktStats.BadCount, GetParam().bad);
  EXPECT_EQ(p.stats.DataPktStats.TotalCount, GetParam().total);
  EXPECT_EQ(p.rx.RxState, 1);
}

const Bytes kCj = frame("Cj", Bytes(287, 0x41));
const Bytes kEa = frame("Ea", Bytes(69, 0x00));

INSTANTIATE_TEST_SUITE_P(
    Streams, KeldorStream,
    ::testing::Values(
        StreamCase{"NoiseBeforeTheSync", hexBytes("00 13 FF 81 0D 0A 3F") + kCf, {"CF"}, 0, 1},
        StreamCase{"ALoneAtThenAnotherByteKeepsHunting", hexBytes("40 41") + kCf, {"CF"}, 0, 1},
        StreamCase{"ALoneAtAtTheEndWaitsForItsPartner", hexBytes("40"), {}, 0, 0},
        // A stray "@" before the sync: the "@@" is the last two.
        StreamCase{"ThreeAtsSyncOnTheLastPair", hexBytes("40") + kCf, {"CF"}, 0, 1},
        StreamCase{"TheLongestMessage", kCj + kCf, {"CJ", "CF"}, 0, 2},
        StreamCase{"TheVisibleSatellitesAndLeapSecondRepliesAreReadAndCounted",
                   frame("Bb", Bytes(85, 0x07)) + frame("Bj", {0x01}) + kCf,
                   {"BB", "BJ", "CF"},
                   0,
                   3},
        // An ID the program does not know has no length: nothing more is
        // read, nothing counted, and the message behind it is found.
        StreamCase{"AnUnknownIdReadsNoBodyAfterALongMessage", kCj + frame("AB", {0x01, 0x02}) + kCf,
                   {"CJ", "CF"},
                   0,
                   2},
        StreamCase{"UnknownIdsBetweenKnownOnes",
                   kEa + frame("Ha", {0x00}) + frame("ea", Bytes(69, 0x00)) + kEa,
                   {"EA", "EA"},
                   0,
                   2},
        // The length decides where a message ends: its line end is not looked for.
        StreamCase{"ALineEndTheWrongWayRound", hexBytes("40 40 43 66 25 0A 0D") + kCf, {"CF", "CF"}, 0, 2},
        // Its length takes the next message's "@@" for its line end: given
        // back to the hunt, they start the next message as they should.
        StreamCase{"AMessageWithoutItsLineEndCostsNothingElse", hexBytes("40 40 43 66 25") + kCf + kCf,
                   {"CF", "CF", "CF"}, 0, 3},
        StreamCase{"ABadMessageCostsItselfOnly", hexBytes("40 40 46 61 00 01 27 0D 0A") + kCf, {"CF"}, 1, 2},
        // A byte lost in a message: its length takes the next one's first
        // "@", the check fails, and the hunt finds the next in its bytes.
        StreamCase{"AByteLostInAMessage", hexBytes("40 40 43 66 0D 0A") + kCf, {"CF"}, 1, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeldorLink, TheFirstByteAfterAnotherFramersStateOnlyResetsIt) {
  // A pass of this run has been (a pass of a new run starts afresh).
  receive(Bytes{});
  p.rx.RxState = 6;
  p.rx.SyncWindow = "FF";
  receive(kCf + kCf);
  // The first "@" is dropped, its partner starts no message; the second
  // message is read.
  EXPECT_EQ(ids(), std::vector<std::string>{"CF"});
  EXPECT_EQ(p.rx.SyncWindow, "");
}

TEST_F(KeldorLink, AMessageInTwoArrivalsIsWaitedFor) {
  const Bytes ea = frame("Ea", Bytes(69, 0x05));
  port().arrive(Bytes(ea.begin(), ea.begin() + 30));
  port().arriveAfter(5, Bytes(ea.begin() + 30, ea.end()));
  ReceiveLoop(p);
  EXPECT_EQ(ids(), std::vector<std::string>{"EA"});
  EXPECT_EQ(decoded[0].bytes[40], 0x05);
  EXPECT_EQ(p.stats.GoodDataPkts, 1);
}

TEST_F(KeldorLink, AMessageThatStopsArrivingIsABadPacketWithinTheByteBound) {
  const Bytes ea = frame("Ea", Bytes(69, 0x05));
  const auto start = loop().elapsed();
  receive(Bytes(ea.begin(), ea.begin() + 40));
  EXPECT_TRUE(decoded.empty());
  EXPECT_EQ(dataStats(), "Bad Data Pkts: 1/1 = 100.00%");
  // One wait for the missing byte, no longer than a read may wait.
  EXPECT_LE(loop().elapsed() - start, serialByteWaitMs(p));
  // What comes later is read afresh.
  receive(kCf);
  EXPECT_EQ(ids(), std::vector<std::string>{"CF"});
}

TEST_F(KeldorLink, AMessageThatStopsBeforeItsIdCountsAsNothing) {
  receive(hexBytes("40 40 45"));
  EXPECT_TRUE(decoded.empty());
  EXPECT_EQ(p.stats.DataPktStats.TotalCount, 0);
  EXPECT_EQ(p.rx.RxState, 1);
}

TEST_F(KeldorLink, RecordsTheIdTheHeaderAndEveryFurtherByte) {
  skytally::commands::RecordingOpened(p, "test.gps", "");
  receive(kCf);
  EXPECT_EQ(record, "43664040436625" "0D0A");
}

// Each message on a line of its own, its items bare even when NMEA is
// chosen while it is read (the replay knows "@@" lines by their hex pairs).
TEST_F(KeldorLink, EachMessageStartsARecordedLineOfItsOwnInHexPairs) {
  skytally::commands::RecordingOpened(p, "test.gps", "");
  receive(kCf + kCf);
  port().arrive(hexBytes("40 43 66 25 0D 0A"));
  p.options().GPSDataType[0].setValue(true);
  ReadKeldorPacket(p, 0x40);
  EXPECT_EQ(record,
            "43664040436625" "0D0A" "\n"
            "43664040436625" "0D0A" "\n"
            "43664040436625" "0D0A");
}

TEST_F(KeldorLink, NothingIsRecordedWhileNotRecording) {
  receive(kCf);
  EXPECT_EQ(record, "");
}

TEST_F(KeldorLink, AfterTheSwitchToBinaryTheNativeFramerReads) {
  p.rx.KeldorSwitchedToBinary = 1;
  receive(kCf + linktest::receivedMessage(1003, {0x0001}));
  EXPECT_TRUE(decoded.empty());
  ASSERT_EQ(binaryDecodes.size(), 1u);
  EXPECT_EQ(binaryDecodes[0].id, 1003);
}

TEST(KeldorMsgLengths, OneRowPerMessageWithItsWholeLength) {
  std::string rows;
  for (const auto& r : KeldorMsgLengths()) {
    rows += std::string{r.first, r.second} + "=" + std::string(r.name) + ":" + std::to_string(r.length) + " ";
  }
  EXPECT_EQ(rows,
            "Ad=AD:11 Ae=AE:11 Af=AF:15 Ag=AG:8 As=AS:20 At=AT:8 Aw=AW:8 Az=AZ:11 Bb=BB:92 Bj=BJ:8 Bo=BO:8 Cf=CF:7 "
            "Cj=CJ:294 Ea=EA:76 En=EN:69 Fa=FA:9 Wb=WB:8 ");
  // Letters are matched exactly, case included.
  EXPECT_EQ(FindKeldorMsg('E', 'a')->length, 76);
  EXPECT_EQ(FindKeldorMsg('e', 'a'), nullptr);
  EXPECT_EQ(FindKeldorMsg('E', 'A'), nullptr);
}

// ---------------------------------------------------------------------------
// Sending.

struct FrameCase {
  const char* command;
  const char* framed;
};

class KeldorFraming : public ::testing::TestWithParam<FrameCase> {};

TEST_P(KeldorFraming, AddsTheXorOfTheLettersAndPayloadAndALineEnd) {
  EXPECT_EQ(skytally::commands::FrameKeldorMsg(GetParam().command), GetParam().framed);
}

INSTANTIATE_TEST_SUITE_P(Commands, KeldorFraming,
                         ::testing::Values(FrameCase{"Cf", "@@Cf25\r\n"}, FrameCase{"Bo00", "@@Bo002D\r\n"},
                                           FrameCase{"Wb01", "@@Wb0134\r\n"}, FrameCase{"Ea02", "@@Ea0226\r\n"},
                                           FrameCase{"Ad0714BE80", "@@Ad0714BE8008\r\n"},
                                           FrameCase{"EnFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "@@EnFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFD4\r\n"}),
                         [](const auto& info) { return std::string(info.param.command).substr(0, 4); });

class KeldorSend : public KeldorLink {};

TEST_F(KeldorSend, WritesTheLettersOneByOneEachPairAsAByteThenTheLineEnd) {
  port().clearOutputs();
  // Through the program's own wiring.
  p.hooks.SendKeldorMsg("@@Bo002D\r\n");
  EXPECT_EQ(port().written(), hexBytes("40 40 42 6F 00 2D 0D 0A"));
  ASSERT_EQ(port().outputs().size(), 7u);
  EXPECT_EQ(port().outputs()[4], hexBytes("00"));
  EXPECT_EQ(port().outputs()[6], hexBytes("0D 0A"));
}

TEST_F(KeldorSend, CfGoesOutAsSevenBytes) {
  port().clearOutputs();
  SendKeldorMsg(p, skytally::commands::FrameKeldorMsg("Cf"));
  EXPECT_EQ(port().written(), kCf);
}

TEST_F(KeldorSend, GoesToTheSerialPortAlsoWithUsbChosen) {
  port().clearOutputs();
  p.options().IO_Mode[1].setValue(true);
  SendKeldorMsg(p, "@@Cf25\r\n");
  EXPECT_EQ(port().written(), kCf);
}

TEST_F(KeldorSend, AClosedPortSendsNothingAndSaysNothing) {
  ASSERT_TRUE(p.gps().Comm1.setPortOpen(false));
  port().clearOutputs();
  SendKeldorMsg(p, "@@Cf25\r\n");
  EXPECT_TRUE(port().written().empty());
  EXPECT_TRUE(prompts().log().empty());
}

}  // namespace
