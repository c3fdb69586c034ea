// The simulated receiver takes the bytes the program's own command builders
// send: the protocol switches, the queries, the output enables; and it sends
// damaged messages at the rate asked.
#include <cmath>
#include <functional>

#include "commands/builders.h"
#include "commands/nmea_commands.h"
#include "link/binary_frame.h"
#include "state/program.h"
#include "tests/support/program_fixture.h"
#include "tests/tools/sim_support.h"
#include "ui/gps_form.h"
#include "ui/options_form.h"

namespace simtest {
namespace {

using skytally::Program;
namespace commands = skytally::commands;

// The program on its in-memory port, running on RS232; what it writes goes
// to the simulated receiver.
class SimCommandTest : public testsupport::ProgramTest {
 protected:
  // An ASSERT that fails in SetUp keeps the test body from running, so no test goes on with a port
  // that did not open.
  void SetUp() override {
    p.nav();
    p.options().IO_Mode[0].setValue(true);
    ASSERT_TRUE(p.gps().Comm1.setPortOpen(true));
    p.gps().RunFlag.setChecked(true);
  }

  // Sends what the program wrote since the last call; returns the replies.
  std::vector<Bytes> deliver(Harness& sim) {
    // The port is emptied after each reading, so a call hands over only what was written since the
    // last one. Several commands sent without a call between them reach the receiver together, in
    // one send.
    const auto bytes = port().written();
    port().clearOutputs();
    return sim.send(bytes);
  }
};

TEST_F(SimCommandTest, TheProgramsSwitchSentenceAndProtocolSelectChangeTheProtocol) {
  Harness sim(optionsFor(Protocol::Nmea));
  // What is due at time 0 is let out and dropped before the switch, so the frames checked below
  // are those sent after it.
  sim.runTo(seconds{0});

  commands::SetBinaryMode(p);
  EXPECT_TRUE(deliver(sim).empty());
  EXPECT_EQ(sim.receiver.protocol(), Protocol::Binary);
  for (const Frame& f : framesOf(sim.runTo(seconds{1}))) EXPECT_EQ(f.kind, Frame::Kind::Binary) << describe(f);

  commands::SendMsg1331(p, "NMEA");
  deliver(sim);
  EXPECT_EQ(sim.receiver.protocol(), Protocol::Nmea);
  for (const Frame& f : framesOf(sim.runTo(seconds{2}))) EXPECT_EQ(f.kind, Frame::Kind::Nmea) << describe(f);

  commands::SendMsg1331(p, "BINARY");
  deliver(sim);
  EXPECT_EQ(sim.receiver.protocol(), Protocol::Binary);
  // To binary, back to NMEA and to binary again, counted from the NMEA start: three changes.
  EXPECT_EQ(sim.receiver.stats().switches, 3u);

  // A switch to the protocol already spoken changes nothing.
  commands::SendMsg1331(p, "BINARY");
  deliver(sim);
  EXPECT_EQ(sim.receiver.stats().switches, 3u);
}

TEST_F(SimCommandTest, ASwitchIsTakenOnlyFromAFrameThatPassesItsCheck) {
  Harness sim(optionsFor(Protocol::Nmea));
  // The check is the XOR of the characters between "$" and "*", which is 34 hex here. The first
  // sentence is one off, the second carries no check at all; each counts as bad input.
  sim.send("$PKZVIPRO,0,RBIN*35\r\n");
  sim.send("$PKZVIPRO,0,RBIN\r\n");
  EXPECT_EQ(sim.receiver.protocol(), Protocol::Nmea);
  EXPECT_EQ(sim.receiver.stats().badInput, 2u);
  // Garbage around it, and the sentence in pieces, still switch.
  sim.send("\x01\x02junk$PKZV");
  sim.send("IPRO,0,RB");
  // The check digits come only in this last piece, so the receiver must have kept the start of the
  // sentence over three sends.
  sim.send("IN*34\r\n\xFF\xFF");
  EXPECT_EQ(sim.receiver.protocol(), Protocol::Binary);
}

struct QueryCase {
  const char* name;
  std::function<void(Program&)> send;
  std::uint16_t id;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// QueryCase. Without it a failure would show the raw bytes of the parameter.
void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

// The fixture already brings the GoogleTest base class, so only the parameter interface is added;
// TestWithParam would bring that base in a second time.
class SimQueryTest : public SimCommandTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(SimQueryTest, EachQueryGetsOneWellFormedReplyWithItsId) {
  Harness sim(optionsFor(Protocol::Binary));
  sim.runTo(seconds{0});
  GetParam().send(p);
  const auto replies = deliver(sim);
  // The counts are asserted, not just expected: a query without a reply must end the test here,
  // before frames[0] is read.
  ASSERT_EQ(replies.size(), 1u);
  const auto frames = framesOf(replies);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(frames[0].good);
  EXPECT_EQ(frames[0].id, GetParam().id);
  EXPECT_GT(frames[0].count, 0);  // the program reads no body of 1011, 1136 or 1138 without one
  EXPECT_EQ(sim.receiver.stats().replies, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, SimQueryTest,
    ::testing::Values(QueryCase{"Navigation", commands::SendMsg1000Query, 1000},
                      QueryCase{"Channels", commands::SendMsg1002Query, 1002},
                      QueryCase{"Identity", commands::SendMsg1011Query, 1011},
                      QueryCase{"BuiltInTest", commands::SendMsg1100Query, 1100},
                      QueryCase{"FrequencyStatus", commands::SendMsg1136Query, 1136},
                      QueryCase{"SerialNumber", commands::SendMsg1138Query, 1138}),
    [](const ::testing::TestParamInfo<QueryCase>& info) { return info.param.name; });

TEST_F(SimCommandTest, OutputEnablesAndOtherCommandsAreAcceptedWithoutReply) {
  Harness sim(optionsFor(Protocol::Binary));
  commands::SendMsg1102(p);
  commands::SendMsg1003(p);
  commands::SendMsg1012(p);
  commands::SendMsg1136(p);
  commands::SendMsg1330(p, "9600,n,8,1");
  EXPECT_TRUE(deliver(sim).empty());
  // Each of the five commands counts both as a command and as ignored, and the speed command
  // leaves the protocol alone.
  EXPECT_EQ(sim.receiver.stats().commands, 5u);
  EXPECT_EQ(sim.receiver.stats().ignored, 5u);
  EXPECT_EQ(sim.receiver.protocol(), Protocol::Binary);
}

// What the production test asks of a unit: the built-in test, a restart
// after which the fix takes a while, the factory test mode.
TEST_F(SimCommandTest, BuiltInTestIsAnsweredWithItsResults) {
  // Each turn has a new receiver but the same program; deliver() clears the port, so the second
  // receiver gets only its own request. The request is message 1300, the answer message 1100, and
  // the fault may show in the RAM word only.
  for (const bool fault : {false, true}) {
    Options o = optionsFor(Protocol::Binary);
    o.bitFault = fault;
    Harness sim(o);
    commands::SendMsg1300(p);
    const auto frames = framesOf(deliver(sim));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, 1100);
    EXPECT_EQ(word(frames[0], 4), 0);           // ROM
    EXPECT_EQ(word(frames[0], 5), fault ? 1 : 0);  // RAM
    EXPECT_EQ(word(frames[0], 14), 230);        // version 02.30
  }
}

TEST_F(SimCommandTest, AfterARestartTheUnitAcquiresForItsTimeToFirstFix) {
  Options o = optionsFor(Protocol::Binary);
  o.ttff = 40;
  Harness sim(o);
  sim.runTo(seconds{10});
  commands::SendMsg1303(p, 1);
  EXPECT_TRUE(deliver(sim).empty());
  // Takes words 5 and 6 of the first message 1000 that the run returns. Without one it gives a
  // pair that none of the checks expects, so a silent receiver fails. The fallback is spelled as
  // uint16_t because both returns of the lambda must have the same type.
  const auto navStatus = [&](seconds at) {
    for (const Frame& f : framesOf(sim.runTo(at))) {
      if (f.id == 1000) return std::make_pair(word(f, 5), word(f, 6));
    }
    return std::make_pair(std::uint16_t{0xFFFF}, std::uint16_t{0xFFFF});
  };
  EXPECT_EQ(navStatus(seconds{11}), std::make_pair(std::uint16_t{1}, std::uint16_t{0}));   // ACQ
  EXPECT_EQ(navStatus(seconds{49}), std::make_pair(std::uint16_t{1}, std::uint16_t{0}));
  // Restarted at 10 s with 40 s to the first fix, the unit has its fix at 50 s.
  EXPECT_EQ(navStatus(seconds{50}), std::make_pair(std::uint16_t{0}, std::uint16_t{16}));  // NAV (G)
}

TEST_F(SimCommandTest, FactoryTestModeTracksOnEveryChannel) {
  Harness sim(optionsFor(Protocol::Binary));
  commands::SendMsg1304(p);
  EXPECT_TRUE(deliver(sim).empty());
  EXPECT_TRUE(sim.receiver.factoryTestMode());
  for (const Frame& f : framesOf(sim.runTo(seconds{1}))) {
    if (f.id != 1002) continue;
    for (std::size_t ch = 1; ch <= 12; ++ch) {
      // A channel takes three words: the one read is word 12 for channel 1 and word 45 for channel
      // 12.
      EXPECT_GE(word(f, 3 * ch + 9), 35) << ch;
      EXPECT_LE(word(f, 3 * ch + 9), 46) << ch;
    }
  }
}

TEST_F(SimCommandTest, QueriesAreNotAnsweredWhileTalkingNmea) {
  Harness sim(optionsFor(Protocol::Nmea));
  commands::SendMsg1000Query(p);
  commands::SendMsg1011Query(p);
  EXPECT_TRUE(deliver(sim).empty());
  EXPECT_EQ(sim.receiver.stats().replies, 0u);
}

TEST_F(SimCommandTest, AQueryWithABadHeaderIsNotAnswered) {
  Harness sim(optionsFor(Protocol::Binary));
  auto query = skytally::link::buildBinaryMsg(1000, 0x6F00, {});
  // XOR with 1 changes a single bit whatever the element holds, so the least damage must already
  // be enough to refuse the query.
  query[4] ^= 1;
  const Bytes bytes = wireBytes(query);
  EXPECT_TRUE(sim.send(bytes).empty());
  // Answered when it comes again whole, byte by byte.
  const Bytes good = wireBytes(skytally::link::buildBinaryMsg(1000, 0x6F00, {}));
  std::vector<Bytes> replies;
  // The replies of all sends are gathered, since any byte could bring one out. A total of one
  // shows that the refused query neither holds up the next nor gets a late answer.
  for (std::uint8_t b : good) {
    const auto r = sim.send(std::span(&b, 1));
    replies.insert(replies.end(), r.begin(), r.end());
  }
  EXPECT_EQ(replies.size(), 1u);
}

// ---------------------------------------------------------------------------
// Noise

struct NoiseCase {
  const char* name;
  Protocol protocol;
  double rate;
};

void PrintTo(const NoiseCase& c, std::ostream* os) { *os << c.name; }

// Needs no program: the receiver runs by itself and only its output is judged.
class SimNoiseTest : public ::testing::TestWithParam<NoiseCase> {};

// Every damaged message fails (a checksum or a lost frame) and every other
// one still passes: the good frames are exactly the undamaged messages.
TEST_P(SimNoiseTest, DamagesAboutTheAskedFractionAndOnlyThose) {
  const NoiseCase& c = GetParam();
  Harness sim(optionsFor(c.protocol, c.rate));
  FramerStats stats;
  const auto frames = framesOf(sim.runTo(seconds{900}), &stats);
  const ReceiverStats& s = sim.receiver.stats();
  const double n = static_cast<double>(s.messages);
  // The standard deviation of a binomial count. With 1000 messages at a rate of 0.1 it is about
  // 9.5, so 57 to 143 damaged ones pass. At rates 0 and 1 it is zero, and the 0.5 left over admits
  // only the exact count.
  const double sigma = std::sqrt(n * c.rate * (1 - c.rate));
  EXPECT_NEAR(static_cast<double>(s.damaged), n * c.rate, 4.5 * sigma + 0.5) << s.damaged << " of " << s.messages;

  std::size_t good = 0, bad = 0;
  // The conditional yields the counter itself, so the addition goes to one of the two.
  for (const Frame& f : frames) (f.good ? good : bad) += 1;
  EXPECT_EQ(good, s.messages - s.damaged);
  if (c.rate > 0) {
    // Damage can show as a bad frame or as a header the framer rejects, so the two are added, and
    // only their presence is asked for, not a number.
    EXPECT_GT(bad + stats.badHeaders, 0u) << "bad checksums are seen";
  } else {
    EXPECT_EQ(bad + stats.badHeaders, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, SimNoiseTest,
                         ::testing::Values(NoiseCase{"NmeaClean", Protocol::Nmea, 0.0},
                                           NoiseCase{"NmeaTenPercent", Protocol::Nmea, 0.1},
                                           NoiseCase{"BinaryTwoPercent", Protocol::Binary, 0.02},
                                           NoiseCase{"BinaryThirtyPercent", Protocol::Binary, 0.3},
                                           NoiseCase{"BinaryAll", Protocol::Binary, 1.0}),
                         [](const ::testing::TestParamInfo<NoiseCase>& info) { return info.param.name; });

TEST(SimNoise, TheSameSeedDamagesTheSameMessages) {
  Harness a(optionsFor(Protocol::Binary, 0.2)), b(optionsFor(Protocol::Binary, 0.2));
  EXPECT_EQ(a.runTo(seconds{30}), b.runTo(seconds{30}));
  // Only the seed differs from the runs above, so any difference in the messages comes from the
  // damage done.
  Options other = optionsFor(Protocol::Binary, 0.2);
  other.seed = 2;
  Harness c(other);
  EXPECT_NE(a.messages, c.runTo(seconds{30}));
}

}  // namespace
}  // namespace simtest
