// The push and pull framers of native binary messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/run_choice.h"
#include "link/binary_framers.h"
#include "link/receive_loop.h"
#include "state/receive_state.h"
#include "tests/link/link_fixture.h"
#include "ui/navigation_fm.h"

namespace {

using namespace skytally::link;
using linktest::Bytes;
using linktest::hexBytes;

// --- the push framer's state machine on its own ---

void push(ReceiveState& rx, std::string_view hex, int* completed = nullptr) {
  // PushHeaderByte takes each byte as a two-digit hex text and returns true on the byte that ends
  // the fifth header word, so completed counts whole headers.
  for (std::uint8_t b : hexBytes(hex)) {
    char t[2];
    byteHex(b, t);
    if (PushHeaderByte(rx, std::string_view(t, 2)) && completed != nullptr) ++*completed;
  }
}

// One stream of bytes fed from a fresh state, and whether the framer has left the hunt by its end.
struct SyncRow {
  const char* name;
  const char* bytes;
  bool synced;
};

class PushSync : public ::testing::TestWithParam<SyncRow> {};

// State 1 is the hunt and state 2 a sync just taken. Bytes other than FF and 81 do not disturb the
// hunt, so FF 55 81 syncs, while 81 81 has no FF to pair with. In FF 81 81 the sync is taken at
// the second byte; the third is only the first half of the next word, so the state stays 2.
TEST_P(PushSync, TakesASyncWhenTheLastOfFFAnd81Before81WasFF) {
  ReceiveState rx;
  push(rx, GetParam().bytes);
  EXPECT_EQ(rx.RxState, GetParam().synced ? 2 : 1) << GetParam().bytes;
  if (GetParam().synced) {
    EXPECT_EQ(rx.HdrWords[1], "81FF");
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, PushSync,
                         ::testing::Values(SyncRow{"FF81", "FF 81", true}, SyncRow{"ByteBetween", "FF 55 81", true},
                                           SyncRow{"SecondOf81FF81", "81 FF 81", true},
                                           SyncRow{"FFFF81", "FF FF 81", true}, SyncRow{"Lone81", "81", false},
                                           SyncRow{"TwoEightyOnes", "81 81", false},
                                           SyncRow{"EightyOneBetween", "FF 81 81", true},
                                           SyncRow{"Reversed", "81 FF", false},
                                           SyncRow{"ManyEightyOnes", "81 81 81 81 81 81 81 81", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// HdrWords is used from element 1; element 0 stays empty. The bytes E8 03 give 03E8, which is id
// 1000. The fifth word brings the 16-bit sum of all five to zero: 81FF + 03E8 + 0000 + 6F00 =
// F4E7, and F4E7 + 0B19 = 10000.
TEST(PushHeader, CollectsTheFiveWordsLowByteFirst) {
  ReceiveState rx;
  int completed = 0;
  push(rx, "FF 81 E8 03 00 00 00 6F 19 0B", &completed);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(rx.HdrWords, (std::array<std::string, 6>{"", "81FF", "03E8", "0000", "6F00", "0B19"}));
  EXPECT_EQ(rx.RxMsgId, 1000);
  EXPECT_EQ(rx.RxWordCount, 0);
  EXPECT_EQ(rx.RxState, 5);  // the caller checks the header and moves on
}

// Id and count are signed 16-bit values, so 8000 becomes -32768 and FFFF becomes -1. The second
// stream stops after its id word: the id is set once that word is whole, without waiting for the
// header's checksum.
TEST(PushHeader, HighBitWordsReadNegative) {
  ReceiveState rx;
  push(rx, "FF 81 E8 03 00 80 00 00 19 FA");
  EXPECT_EQ(rx.RxWordCount, -32768);
  ReceiveState rx2;
  push(rx2, "FF 81 FF FF");
  EXPECT_EQ(rx2.RxMsgId, -1);
}

TEST(PushHeader, ShortTextsArePaddedAndLongOnesRestartTheHunt) {
  ReceiveState rx;
  for (std::string_view b : {"FF", "81", "E8", "3"}) PushHeaderByte(rx, b);
  EXPECT_EQ(rx.HdrWords[2], "03E8");
  EXPECT_EQ(rx.RxState, 3);
  PushHeaderByte(rx, "00");
  PushHeaderByte(rx, "ABC");  // a malformed byte text
  EXPECT_EQ(rx.RxState, 1);
  // The 00 held as the first half of word 3 has to go with the restart, or it could be paired with
  // a byte of a later header.
  EXPECT_TRUE(rx.HdrWordPart[3].empty());
}

// With FF in the window an 81 would complete a sync in state 1. In a state that is not part of the
// header it must not: the byte is lost, and the window is emptied so that the old FF cannot pair
// with a later 81.
TEST(PushHeader, ABodyOrNmeaStateDropsTheByteAndHuntsAgain) {
  for (std::int16_t state : {6, 7, 0, 42}) {
    ReceiveState rx;
    rx.RxState = state;
    rx.SyncWindow = "FF";
    EXPECT_FALSE(PushHeaderByte(rx, "81"));
    EXPECT_EQ(rx.RxState, 1) << state;
    EXPECT_TRUE(rx.SyncWindow.empty()) << state;
  }
}

// --- the push framer in the program ---

class PushFramer : public linktest::LinkTest {
 protected:
  // Unlike push(), this goes through ProcessBinaryByte, which also checks, shows, counts and
  // dispatches a completed header.
  void feed(std::string_view hex) {
    for (std::uint8_t b : hexBytes(hex)) ProcessBinaryByte(p, b);
  }
};

TEST_F(PushFramer, AGoodHeaderIsShownAndDispatchedAndTheStateReset) {
  serialBinary();
  // The body must be waiting before the header is fed, because the last header byte dispatches the
  // message and reads its body within the same call.
  port().arrive(hexBytes("00 00"));  // the body: the data checksum of an empty message
  feed("FF 81 E8 03 00 00 00 6F 19 0B");
  ASSERT_EQ(binaryDecodes.size(), 1u);
  EXPECT_EQ(binaryDecodes[0].id, 1000);
  EXPECT_EQ(linktest::firstWords(binaryDecodes[0].words, 1), std::vector<std::string>{"0000"});
  EXPECT_EQ(p.nav().NavRxData.text(), "81FF03E800006F000B19");
  EXPECT_EQ(p.nav().NavRxData.foreColor(), forms::color::kBlack);
  EXPECT_EQ(p.rx.RxState, 1);
  EXPECT_EQ(p.rx.HdrWords, (std::array<std::string, 6>{}));
  EXPECT_EQ(hdrStats(), "Bad Hdr Pkts: 0/1 = 0.00%");
  EXPECT_EQ(dataStats(), "Bad Data Pkts: 0/1 = 0.00%");
}

// The last word is 0C19 where 0B19 is needed, so the sum is 0100 and not zero. The two body bytes
// stay in the port, as only a dispatch would read them.
TEST_F(PushFramer, ABadHeaderIsCountedAndNotDispatched) {
  serialBinary();
  port().arrive(hexBytes("00 00"));
  feed("FF 81 E8 03 00 00 00 6F 19 0C");
  EXPECT_EQ(p.rx.RxState, 1);
  EXPECT_EQ(p.rx.HdrBad, 1);
  EXPECT_EQ(hdrStats(), "Bad Hdr Pkts: 1/1 = 100.00%");
  EXPECT_TRUE(binaryDecodes.empty());
  EXPECT_EQ(port().waiting(), 2u);
}

// State 6 marks a header that passed its check and whose body is still to come. The caller finds
// the header's text in UsbRxHex and does the dispatch itself.
TEST_F(PushFramer, OnLiveUsbTheHeaderIsLeftForTheCaller) {
  useUsb();
  useBinary();
  feed("FF 81 E8 03 00 00 00 6F 19 0B");
  EXPECT_EQ(p.rx.RxState, 6);
  EXPECT_EQ(p.rx.UsbRxHex, "81FF03E800006F000B19");
  EXPECT_EQ(p.nav().NavRxData.text(), "81FF03E800006F000B19");
  EXPECT_TRUE(binaryDecodes.empty());
  // The next byte ends the body for the framer: it is dropped and hunting resumes.
  feed("FF");
  EXPECT_EQ(p.rx.RxState, 1);
}

TEST_F(PushFramer, AReplayedUsbHeaderIsDispatchedAndItsBodyTakenFromTheLine) {
  useUsb();
  useBinary();
  skytally::commands::ReplayStarted(p);
  // Recorded USB words are in wire order: the reader swaps them back.
  p.rec.ReplayBuffer = "3412CDABFF41";
  p.nav().NavRxData.setText("shown by the replay");
  // Each word is written high byte first but framed low byte first, so its second pair of digits
  // is fed before its first.
  for (std::string_view w : {"81FF", "03E8", "0002", "0000", "7A17"}) {
    ProcessBinaryByte(p, w.substr(2, 2));
    ProcessBinaryByte(p, w.substr(0, 2));
  }
  ASSERT_EQ(binaryDecodes.size(), 1u);
  EXPECT_EQ(linktest::firstWords(binaryDecodes[0].words, 3), (std::vector<std::string>{"1234", "ABCD", "41FF"}));
  EXPECT_EQ(p.nav().NavRxData.text(), "shown by the replay");
  EXPECT_EQ(p.rx.RxState, 1);
}

// The recording holds the five header words and then the body's checksum word 0000, with nothing
// between them.
TEST_F(PushFramer, RecordsTheHeaderTextWhileRecording) {
  serialBinary();
  skytally::commands::RecordingOpened(p, "test.gps", "");
  port().arrive(hexBytes("00 00"));
  feed("FF 81 E8 03 00 00 00 6F 19 0B");
  EXPECT_EQ(record, "81FF03E800006F000B190000");
}

// The header sums to zero with a count of 8000, so it counts as good. The negative count then
// stops the reader before it takes a byte or counts a data packet.
TEST_F(PushFramer, ANegativeCountIsDispatchedButNothingIsRead) {
  serialBinary();
  port().arrive(hexBytes("12 34"));
  feed("FF 81 E8 03 00 80 00 00 19 FA");
  EXPECT_EQ(hdrStats(), "Bad Hdr Pkts: 0/1 = 0.00%");
  EXPECT_EQ(p.rx.RxWordCount, -32768);
  EXPECT_TRUE(binaryDecodes.empty());
  EXPECT_EQ(port().waiting(), 2u);
  EXPECT_EQ(p.stats.DataPktStats.TotalCount, 0);
}

// --- the pull framer (through the serial receive loop) ---

class PullFramer : public linktest::LinkTest {
 protected:
  void SetUp() override { serialBinary(); }
};

// The pull framer gets one byte from the loop and reads the rest of the header from the port
// itself. The body's checksum is 41FF because 1234 + ABCD = BE01, and BE01 + 41FF = 10000.
TEST_F(PullFramer, ReadsTheHeaderItselfAndDispatchesInTheSameCall) {
  port().arrive(linktest::receivedMessage(1000, {0x1234, 0xABCD}));
  ReceiveLoop(p);
  ASSERT_EQ(binaryDecodes.size(), 1u);
  EXPECT_EQ(linktest::firstWords(binaryDecodes[0].words, 3), (std::vector<std::string>{"1234", "ABCD", "41FF"}));
  EXPECT_EQ(p.nav().NavRxData.text(), "81FF03E8000200007A17");
  EXPECT_EQ(p.rx.HdrWords, (std::array<std::string, 6>{}));
  EXPECT_EQ(p.rx.RxState, 1);
}

// An FF before the sync (the last byte of noise, or of an unknown message's
// checksum) is no sync's partner: the FF behind it begins the sync.
TEST_F(PullFramer, FFFF81IsASyncAndTheMessageIsRead) {
  Bytes stream = hexBytes("FF FF");
  const Bytes first = linktest::receivedMessage(1000, {0x0001});
  const Bytes next = linktest::receivedMessage(1003, {0x0002});
  stream.insert(stream.end(), first.begin(), first.end());
  // A stray byte between the messages. The FF FF before it is the first message's checksum and is
  // consumed with its body, so hunting starts at this 00.
  stream.push_back(0x00);
  stream.insert(stream.end(), next.begin(), next.end());
  port().arrive(stream);
  ReceiveLoop(p);
  ASSERT_EQ(binaryDecodes.size(), 2u);
  EXPECT_EQ(binaryDecodes[0].id, 1000);
  EXPECT_EQ(binaryDecodes[1].id, 1003);
  EXPECT_EQ(p.stats.HdrPktStats.TotalCount, 2);
}

// Without the leading zeros the bytes 05 and 0A would give the text A5 instead of 0A05.
TEST_F(PullFramer, SmallByteValuesMakeTwoDigitTexts) {
  port().arrive(linktest::receivedMessage(1003, {0x0A05}));
  ReceiveLoop(p);
  ASSERT_EQ(binaryDecodes.size(), 1u);
  EXPECT_EQ(linktest::firstWords(binaryDecodes[0].words, 1), std::vector<std::string>{"0A05"});
}

// The first five bytes end between the two halves of the count word. The other half comes 20 ms
// later and must be waited for, or a false count would fail the header check.
TEST_F(PullFramer, AHeaderSplitAcrossArrivalsIsWaitedForNotMadeUp) {
  const Bytes msg = linktest::receivedMessage(1000, {0x1234, 0xABCD});
  port().arrive(Bytes(msg.begin(), msg.begin() + 5));
  port().arriveAfter(20, Bytes(msg.begin() + 5, msg.end()));
  ReceiveLoop(p);
  ASSERT_EQ(binaryDecodes.size(), 1u);
  EXPECT_EQ(hdrStats(), "Bad Hdr Pkts: 0/1 = 0.00%");
  EXPECT_EQ(dataStats(), "Bad Data Pkts: 0/1 = 0.00%");
}

TEST_F(PullFramer, AHeaderThatStopsArrivingCountsAsBadAndHuntingResumes) {
  const Bytes msg = linktest::receivedMessage(1000, {0x1234, 0xABCD});
  port().arrive(Bytes(msg.begin(), msg.begin() + 5));
  const auto start = loop().elapsed();
  ReceiveLoop(p);
  EXPECT_LT(loop().elapsed() - start, 1000u);
  EXPECT_EQ(hdrStats(), "Bad Hdr Pkts: 1/1 = 100.00%");
  EXPECT_EQ(p.rx.HdrBad, 0);  // cleared by the loop
  EXPECT_EQ(p.rx.RxState, 1);
  EXPECT_EQ(p.rx.HdrWords, (std::array<std::string, 6>{}));
  // The late rest is hunted through, not taken as a header.
  port().arrive(Bytes(msg.begin() + 5, msg.end()));
  port().arrive(linktest::receivedMessage(1003, {0x0001}));
  ReceiveLoop(p);
  ASSERT_EQ(binaryDecodes.size(), 1u);
  EXPECT_EQ(binaryDecodes[0].id, 1003);
}

// Only the FF has arrived when the loop starts; the 81 follows 10 ms later, within the same call.
TEST_F(PullFramer, ALoneFFAtTheEndWaitsForItsPartner) {
  const Bytes msg = linktest::receivedMessage(1003, {0x0001});
  port().arrive(Bytes(msg.begin(), msg.begin() + 1));
  port().arriveAfter(10, Bytes(msg.begin() + 1, msg.end()));
  ReceiveLoop(p);
  EXPECT_EQ(binaryDecodes.size(), 1u);
}

// The dropped byte is an FF, yet the window ends up empty: it does not count as the start of a new
// sync.
TEST_F(PullFramer, CalledInsideABodyItDropsTheByteAndHunts) {
  p.rx.RxState = 6;
  p.rx.SyncWindow = "FF";
  ReadBinaryPacket(p, 0xFF);
  EXPECT_EQ(p.rx.RxState, 1);
  EXPECT_TRUE(p.rx.SyncWindow.empty());
}

TEST_F(PullFramer, HeaderWordsComeFromTheReplayedLineWhileReplaying) {
  skytally::commands::ReplayStarted(p);
  // Only the 81 of the sync is read from the port; the other four header words and the body come
  // from this line. The header checks out, as 81FF + 03EB + 0001 + 0000 = 85EB and 85EB + 7A15 =
  // 10000.
  p.rec.ReplayBuffer = "03EB000100007A15" "0001FFFF";
  port().arrive(hexBytes("81"));
  ReadBinaryPacket(p, 0xFF);
  ASSERT_EQ(binaryDecodes.size(), 1u);
  EXPECT_EQ(binaryDecodes[0].id, 1003);
  EXPECT_TRUE(p.rec.ReplayBuffer.empty());
}

}  // namespace
