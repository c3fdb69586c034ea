// The serial receive loop: one pass over what the port holds.
#include <gtest/gtest.h>

#include "commands/run_choice.h"
#include "link/receive_loop.h"
#include "platform/serial_port.h"
#include "tests/link/link_fixture.h"
#include "ui/navigation_fm.h"

namespace {

using namespace skytally::link;
using linktest::Bytes;
using linktest::hexBytes;

class ReceiveLoopTest : public linktest::LinkTest {};

TEST_F(ReceiveLoopTest, WithoutAReceiveEventNothingIsReadAndItYieldsOnce) {
  serialBinary();
  port().arrive(linktest::receivedMessage(1000, {0x1234}));
  port().injectEvent(platform::comm_event::kFrame);
  const auto waiting = port().waiting();
  const auto yields = loop().yields();
  ReceiveLoop(p);
  EXPECT_EQ(port().waiting(), waiting);
  EXPECT_EQ(loop().yields(), yields + 1);
  EXPECT_TRUE(binaryDecodes.empty());
}

TEST_F(ReceiveLoopTest, AClosedPortIsPassedOver) {
  useBinary();
  p.options().IO_Mode[0].setValue(true);
  ReceiveLoop(p);
  EXPECT_TRUE(binaryDecodes.empty());
}

TEST_F(ReceiveLoopTest, AGoodMessageReachesTheDecoderInOneCall) {
  serialBinary();
  port().arrive(hexBytes("FF 81 E8 03 02 00 00 00 17 7A 34 12 CD AB FF 41"));
  ReceiveLoop(p);
  ASSERT_EQ(binaryDecodes.size(), 1u);
  EXPECT_EQ(binaryDecodes[0].id, 1000);
  EXPECT_EQ(linktest::firstWords(binaryDecodes[0].words, 3), (std::vector<std::string>{"1234", "ABCD", "41FF"}));
  EXPECT_EQ(dataStats(), "Bad Data Pkts: 0/1 = 0.00%");
  EXPECT_EQ(p.nav().dataRx.backColor(), forms::color::kGreen);
  EXPECT_EQ(port().waiting(), 0u);
}

// A damaged message costs itself only: what waits behind it is read.
TEST_F(ReceiveLoopTest, ABadHeaderCostsItselfOnly) {
  serialBinary();
  Bytes stream = hexBytes("FF 81 E8 03 00 00 00 6F 19 0C");
  const Bytes good = linktest::receivedMessage(1003, {0x0001});
  stream.insert(stream.end(), good.begin(), good.end());
  port().arrive(stream);
  ReceiveLoop(p);
  ASSERT_EQ(binaryDecodes.size(), 1u);
  EXPECT_EQ(binaryDecodes[0].id, 1003);
  EXPECT_EQ(hdrStats(), "Bad Hdr Pkts: 1/2 = 50.00%");
  EXPECT_EQ(port().clearInputCalls(), 0);
  EXPECT_EQ(port().waiting(), 0u);
  EXPECT_EQ(p.rx.HdrBad, 0);
  EXPECT_EQ(p.rx.DataBad, 0);
}

TEST_F(ReceiveLoopTest, ABadBodyCostsItselfOnly) {
  serialBinary();
  Bytes stream = linktest::receivedMessage(1003, {0x0001});
  stream.back() ^= 0x01;
  const Bytes good = linktest::receivedMessage(1003, {0x0002});
  stream.insert(stream.end(), good.begin(), good.end());
  port().arrive(stream);
  ReceiveLoop(p);
  ASSERT_EQ(binaryDecodes.size(), 1u);
  EXPECT_EQ(linktest::firstWords(binaryDecodes[0].words, 1), std::vector<std::string>{"0002"});
  EXPECT_EQ(dataStats(), "Bad Data Pkts: 1/2 = 50.00%");
  EXPECT_EQ(port().waiting(), 0u);
  EXPECT_EQ(p.rx.DataBad, 0);
}

TEST_F(ReceiveLoopTest, SeveralGoodMessagesInOnePass) {
  serialBinary();
  Bytes stream = hexBytes("00 13 81");  // noise before the first sync
  for (std::uint16_t id : {1000, 1002, 1003}) {
    const Bytes m = linktest::receivedMessage(id, {id, 0x0001});
    stream.insert(stream.end(), m.begin(), m.end());
  }
  port().arrive(stream);
  ReceiveLoop(p);
  ASSERT_EQ(binaryDecodes.size(), 3u);
  EXPECT_EQ(binaryDecodes[2].id, 1003);
  EXPECT_EQ(dataStats(), "Bad Data Pkts: 0/3 = 0.00%");
}

TEST_F(ReceiveLoopTest, AnUnknownIdCountsNothingAndTheNextMessageIsRead) {
  serialBinary();
  Bytes stream = linktest::receivedMessage(1001, {0x0001});
  const Bytes good = linktest::receivedMessage(1003, {0x0002});
  stream.insert(stream.end(), good.begin(), good.end());
  port().arrive(stream);
  ReceiveLoop(p);
  ASSERT_EQ(binaryDecodes.size(), 1u);
  EXPECT_EQ(binaryDecodes[0].id, 1003);
  EXPECT_EQ(port().waiting(), 0u);
  EXPECT_EQ(dataStats(), "Bad Data Pkts: 0/1 = 0.00%");
  EXPECT_EQ(hdrStats(), "Bad Hdr Pkts: 0/2 = 0.00%");
}

TEST_F(ReceiveLoopTest, ATimerTickDuringAPassDoesNotReadAgain) {
  serialBinary();
  int nestedCalls = 0;
  loop().startTimer(5, [&] {
    ++nestedCalls;
    ReceiveLoop(p);  // the polling timer fires while the pass waits for the rest of a message
  });
  const Bytes a = linktest::receivedMessage(1003, {0x0001, 0x0002});
  Bytes rest(a.begin() + 12, a.end());
  const Bytes b = linktest::receivedMessage(1002, {0x0003});
  rest.insert(rest.end(), b.begin(), b.end());
  port().arrive(Bytes(a.begin(), a.begin() + 12));
  port().arriveAfter(5, rest);
  ReceiveLoop(p);
  EXPECT_GT(nestedCalls, 0);
  ASSERT_EQ(binaryDecodes.size(), 2u);
  EXPECT_EQ(binaryDecodes[0].id, 1003);
  EXPECT_EQ(binaryDecodes[1].id, 1002);
  EXPECT_EQ(dataStats(), "Bad Data Pkts: 0/2 = 0.00%");
}

TEST_F(ReceiveLoopTest, ABodyThatStopsArrivingIsABadPacketNotAStaleOne) {
  serialBinary();
  const Bytes msg = linktest::receivedMessage(1000, {0x1234, 0xABCD});
  port().arrive(Bytes(msg.begin(), msg.end() - 3));
  ReceiveLoop(p);
  EXPECT_TRUE(binaryDecodes.empty());
  EXPECT_EQ(dataStats(), "Bad Data Pkts: 1/1 = 100.00%");
  // The rest, arriving late, is not mistaken for anything.
  port().arrive(Bytes(msg.end() - 3, msg.end()));
  ReceiveLoop(p);
  EXPECT_TRUE(binaryDecodes.empty());
  EXPECT_EQ(p.stats.DataPktStats.TotalCount, 1);
}

TEST_F(ReceiveLoopTest, ABodyArrivingInPiecesWithinTheWaitIsRead) {
  serialBinary();
  const Bytes msg = linktest::receivedMessage(1000, {0x1234, 0xABCD});
  port().arrive(Bytes(msg.begin(), msg.begin() + 12));
  port().arriveAfter(30, Bytes(msg.begin() + 12, msg.end()));
  ReceiveLoop(p);
  ASSERT_EQ(binaryDecodes.size(), 1u);
  EXPECT_EQ(dataStats(), "Bad Data Pkts: 0/1 = 0.00%");
}

// Which framer the loop hands binary bytes to.
class KeldorRouting : public linktest::LinkTest {
 protected:
  KeldorRouting() : LinkTest(skytally::Config{.keldorOption = true}) {
    p.hooks.ReadKeldorPacket = [this](std::uint8_t b) { keldorBytes.push_back(b); };
  }
  Bytes keldorBytes;
};

TEST_F(KeldorRouting, ByTheSwitchFlagWithTheOption) {
  serialBinary();
  p.rx.KeldorSwitchedToBinary = 0;
  port().arrive(hexBytes("40 40 43 66"));
  ReceiveLoop(p);
  EXPECT_EQ(keldorBytes, hexBytes("40 40 43 66"));
  p.rx.KeldorSwitchedToBinary = 1;
  port().arrive(linktest::receivedMessage(1003, {0x0001}));
  ReceiveLoop(p);
  EXPECT_EQ(keldorBytes.size(), 4u);
  EXPECT_EQ(binaryDecodes.size(), 1u);
}

TEST_F(ReceiveLoopTest, WithoutTheOptionAlwaysTheBinaryFramer) {
  serialBinary();
  bool keldor = false;
  p.hooks.ReadKeldorPacket = [&](std::uint8_t) { keldor = true; };
  p.rx.KeldorSwitchedToBinary = 0;
  port().arrive(linktest::receivedMessage(1003, {0x0001}));
  ReceiveLoop(p);
  EXPECT_FALSE(keldor);
  EXPECT_EQ(binaryDecodes.size(), 1u);
}

TEST_F(ReceiveLoopTest, NmeaEverySentenceThatWaitsIsReadInOrder) {
  serialNmea();
  port().arrive(linktest::sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
                linktest::sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W") +
                linktest::sentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1"));
  ReceiveLoop(p);
  ASSERT_EQ(nmeaDecodes.size(), 3u);
  EXPECT_EQ(nmeaDecodes[0].kind, "GGA");
  EXPECT_EQ(nmeaDecodes[1].kind, "RMC");
  EXPECT_EQ(nmeaDecodes[2].kind, "GSA");
  EXPECT_EQ(port().waiting(), 0u);
  EXPECT_EQ(port().clearInputCalls(), 0);
  EXPECT_EQ(p.rx.RxState, 1);
}

// A group that lost a member on the line: the sentence read where the member
// was due is decoded on its own after the group, and so is the rest.
TEST_F(ReceiveLoopTest, NmeaASentenceBehindAGroupCutShortIsReadToo) {
  serialNmea();
  port().arrive(linktest::sentence("GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00") +
                linktest::sentence("GPGSV,3,2,11,14,25,170,00,16,57,208,39,18,67,296,40,19,40,246,00") +
                linktest::sentence("GPGSV,1,1,02,01,40,083,46,02,17,308,41") +
                linktest::sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"));
  ReceiveLoop(p);
  std::vector<std::string> kinds;
  for (const auto& d : nmeaDecodes) kinds.push_back(d.kind);
  EXPECT_EQ(kinds, (std::vector<std::string>{"GSV1", "GSV2", "GSV1", "RMC"}));
  EXPECT_EQ(dataStats(), "Bad Data Pkts: 0/4 = 0.00%");
}

// A handler that closes the port (File > Stop) while the pass waits for the
// rest of a group: nothing read before is decoded after the Stop, nor left
// for the next run.
TEST_F(ReceiveLoopTest, NmeaAGroupCutByAStopIsNotDecodedAfterIt) {
  serialNmea();
  port().arrive(linktest::sentence("GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00"));
  port().arriveAfter(50, linktest::sentence("GPGSV,3,2,11,14,25,170,00,16,57,208,39,18,67,296,40,19,40,246,00"));
  loop().callAfter(20, [this] { (void)port().setPortOpen(false); });
  ReceiveLoop(p);
  EXPECT_TRUE(nmeaDecodes.empty());
  EXPECT_TRUE(p.rx.NmeaGSV1Line.empty());
  EXPECT_TRUE(p.rx.NmeaHeldLine.empty());
  EXPECT_EQ(p.rx.RxState, 1);
}

// A program slower than its line (each yield takes a millisecond here): a
// pass ends once it has run the polling interval, at a sentence's end, so
// that the timer's other work still runs; the next pass goes on from there.
TEST_F(ReceiveLoopTest, APassThatNeverCatchesUpEndsAfterThePollingInterval) {
  serialNmea();
  p.nav().Timer1.setInterval(700);
  loop().setYieldStepMs(1);
  const std::string gga = linktest::sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
  const auto start = loop().elapsed();
  for (std::uint64_t i = 0; i < 100; ++i) port().arriveAt(start + 30 * i, gga);
  loop().advance(1);
  ReceiveLoop(p);
  EXPECT_GE(loop().elapsed() - start, 700u);
  EXPECT_LT(loop().elapsed() - start, 1000u);
  EXPECT_EQ(p.rx.RxState, 1);
  EXPECT_GE(nmeaDecodes.size(), 5u);
  EXPECT_LT(nmeaDecodes.size(), 100u);
  while (nmeaDecodes.size() < 100 && loop().elapsed() - start < 60000) ReceiveLoop(p);
  EXPECT_EQ(nmeaDecodes.size(), 100u);
  EXPECT_EQ(dataStats(), "Bad Data Pkts: 0/100 = 0.00%");
}


// A header read while the user chose USB leaves the framer at the message's
// body for the USB reader, and no serial pass runs while USB is chosen. The
// next run, on the serial port again, starts hunting whatever a framer was
// left at: its first message is read whole.
TEST_F(ReceiveLoopTest, ANewRunStartsHuntingWhereverTheLastLeftTheFramer) {
  serialBinary();
  skytally::commands::LiveStarted(p);
  const Bytes m = linktest::receivedMessage(1000, {0x1234});
  port().arrive(Bytes(m.begin(), m.begin() + 6));
  loop().callAfter(20, [&] {
    p.options().IO_Mode[1].setValue(true);
    port().arrive(Bytes(m.begin() + 6, m.begin() + 10));
  });
  ReceiveLoop(p);
  ASSERT_EQ(p.rx.RxState, 6);
  ASSERT_TRUE(binaryDecodes.empty());

  p.options().IO_Mode[0].setValue(true);
  skytally::commands::LiveStopped(p);
  skytally::commands::LiveStarted(p);
  port().arrive(linktest::receivedMessage(1003, {0x0002}));
  ReceiveLoop(p);
  ASSERT_EQ(binaryDecodes.size(), 1u);
  EXPECT_EQ(binaryDecodes[0].id, 1003);
}

}  // namespace
