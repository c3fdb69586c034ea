// What a receive pass reads belongs to the run it began in: a Stop, a Run or
// a port that a handler reopened while the pass waited in one of its yields
// ends the message it was reading, nothing of it is decoded afterwards, and
// the next pass starts every framer hunting afresh, so the new run's first
// message is whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/binary_frame.h"
#include "tests/link/link_fixture.h"
#include "tests/ui/live_fixture.h"
#include "ui/navigation_fm.h"
#include "ui/receive_timer.h"

namespace {

using linktest::Bytes;

class RunAfresh : public livetest::LiveTest {
 protected:
  explicit RunAfresh(bool keldor = false) : LiveTest(keldor) {}

  // Every decode, and those that came after the user's Stop.
  void watchDecodes() {
    auto nmea = p.hooks.DecodeNMEAMsg;
    p.hooks.DecodeNMEAMsg = [this, nmea](std::string_view kind, skytally::decode::NmeaFields& fields) {
      note(std::string(kind));
      nmea(kind, fields);
    };
    auto binary = p.hooks.DecodeBinaryMsg;
    p.hooks.DecodeBinaryMsg = [this, binary](std::int16_t id, skytally::link::WordArray& words) {
      note(std::to_string(id) + ":" + skytally::link::wordText(words[1].value));
      binary(id, words);
    };
  }
  void note(std::string what) {
    if (stopped) afterStop.push_back(what);
    decodes.push_back(std::move(what));
  }
  // File > Stop, noted.
  void stop() {
    stopped = true;
    clickRun();
  }

  std::vector<std::string> decodes;
  std::vector<std::string> afterStop;
  bool stopped = false;
};

// A speed chosen while the reader waits for the rest of a message: the port
// is opened again, and what comes on it now is a new message, read whole;
// the one cut is neither decoded nor counted.
TEST_F(RunAfresh, APortReopenedInsideAMessageStartsTheNextWhole) {
  startRunning("BINARY");
  watchDecodes();
  const Bytes cut = linktest::receivedMessage(1000, {0x1111, 0x2222});
  port().arrive(Bytes(cut.begin(), cut.begin() + 12));
  loop().callAfter(20, [this] { p.nav().MnuComSpeed[6].click(); });
  loop().callAfter(40, [this] { port().arrive(linktest::receivedMessage(1003, {0x0A05})); });
  skytally::ui::Timer1_Timer(p);
  loop().advance(1500);
  EXPECT_EQ(decodes, std::vector<std::string>{"1003:0A05"});
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 0);
}

// Stop and Run at once while the reader waits: the new run's first message is
// read whole, not as the rest of the old one.
TEST_F(RunAfresh, AStopAndRunInsideAMessageStartTheNextRunWhole) {
  startRunning("BINARY");
  watchDecodes();
  const Bytes cut = linktest::receivedMessage(1000, {0x1111, 0x2222});
  port().arrive(Bytes(cut.begin(), cut.begin() + 14));
  loop().callAfter(20, [this] {
    clickRun();
    clickRun();
  });
  loop().callAfter(40, [this] { port().arrive(linktest::receivedMessage(1003, {0x0A05})); });
  skytally::ui::Timer1_Timer(p);
  loop().advance(1500);
  EXPECT_EQ(decodes, std::vector<std::string>{"1003:0A05"});
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 0);
}

// File > Stop in any yield of a pass, from the first byte to the decode:
// nothing is decoded after it.
struct StopCase {
  const char* name;
  const char* type;
};

class StopInAnyYield : public RunAfresh, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopInAnyYield, DecodesNothingAfterIt) {
  startWith(GetParam().type, "RS232");
  watchDecodes();
  const bool binary = std::string_view(GetParam().type) == "BINARY";
  const std::string gga = livetest::kGga;
  const Bytes message = binary ? linktest::receivedMessage(1003, {0x0A05, 0x0001}) : Bytes(gga.begin(), gga.end());
  // Each yield takes a millisecond: a Stop k ms into the pass lands in its k-th yield.
  loop().setYieldStepMs(1);
  bool stoppedInside = true;
  for (std::uint32_t k = 1; stoppedInside; ++k) {
    ASSERT_LT(k, 200u) << "the pass never ends";
    if (!p.running()) clickRun();
    stopped = false;
    port().arrive(message);
    loop().callAfter(k, [this] {
      if (p.running()) stop();
    });
    const auto before = decodes.size();
    skytally::ui::Timer1_Timer(p);
    // The pass ended before the Stop: every yield has been tried.
    stoppedInside = stopped;
    if (!stoppedInside) {
      EXPECT_EQ(decodes.size(), before + 1);
      loop().advance(k + 1);
    }
    EXPECT_TRUE(afterStop.empty()) << "a Stop in yield " << k << " of the pass: " << afterStop.front();
    afterStop.clear();
  }
}

INSTANTIATE_TEST_SUITE_P(Types, StopInAnyYield,
                         ::testing::Values(StopCase{"Nmea", "NMEA"}, StopCase{"Binary", "BINARY"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Messages > "Enable Keldor @@" pauses 5 s under the receive pass that was
// waiting for the rest of a satellite group; File > Stop within the pause,
// then a speed from the Com menu: the speed opens nothing (nothing runs),
// and the pass, back from the pause, decodes nothing more.
class KeldorPause : public RunAfresh {
 protected:
  KeldorPause() : RunAfresh(true) {}
};

TEST_F(KeldorPause, AStopInThePauseEndsThePassUnderIt) {
  startRunning("NMEA");
  watchDecodes();
  const auto member = [](int n) {
    return livetest::sentence("GPGSV,3," + std::to_string(n) + ",11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00");
  };
  port().arrive(member(1));
  loop().callAfter(100, [this] { p.nav().mnuMessageType[12].click(); });
  loop().callAfter(1000, [this] { stop(); });
  loop().callAfter(1500, [this] { p.nav().MnuComSpeed[5].click(); });
  for (std::uint32_t at = 2000; at <= 6000; at += 500) {
    loop().callAfter(at, [this, member] { port().arrive(member(2) + member(3) + livetest::kGga); });
  }
  skytally::ui::Timer1_Timer(p);
  loop().advance(8000);
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(p.gps().Comm1.portOpen());
  EXPECT_TRUE(afterStop.empty()) << afterStop.front();
}

}  // namespace
