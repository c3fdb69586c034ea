// The simulated receiver as a Keldor timing receiver: its "@@" seconds
// (the Ea message, now and then a message of an ID the program does not
// know), its replies to the Keldor menu's commands as the program sends
// them, the switch to the native protocol and back at a restart; and the
// program's Keldor build reading all of it.
#include <string>
#include <vector>

#include "commands/builders.h"
#include "link/receive_loop.h"
#include "state/program.h"
#include "tests/support/program_fixture.h"
#include "tests/tools/sim_support.h"
#include "ui/gps_form.h"
#include "ui/keldor_menu.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/views.h"

namespace simtest {
namespace {

using platform::MsgAnswer;

// The "@@" messages of a stream: ID letters and whole length each.
std::vector<std::string> keldorIds(const std::vector<Bytes>& messages) {
  std::vector<std::string> out;
  for (const Bytes& m : messages) {
    if (m.size() >= 7 && m[0] == '@' && m[1] == '@') {
      out.push_back(std::string{static_cast<char>(m[2]), static_cast<char>(m[3])} + ":" + std::to_string(m.size()));
    } else {
      out.push_back("other");
    }
  }
  return out;
}

TEST(SimKeldor, SendsAnEaEverySecondAndAnUnknownIdEveryFifth) {
  Harness sim(optionsFor(Protocol::Keldor));
  // The start is 10:20:30, a whole fifth second.
  EXPECT_EQ(keldorIds(sim.runTo(seconds{0})), (std::vector<std::string>{"Ea:76", "Hn:10"}));
  EXPECT_EQ(keldorIds(sim.runTo(seconds{4})), (std::vector<std::string>{"Ea:76", "Ea:76", "Ea:76", "Ea:76"}));
  EXPECT_EQ(keldorIds(sim.runTo(seconds{5})), (std::vector<std::string>{"Ea:76", "Hn:10"}));
}

TEST(SimKeldor, TheEaMessageCarriesTheSky) {
  Harness sim(optionsFor(Protocol::Keldor));
  const Bytes ea = sim.runTo(seconds{0}).at(0);
  const Fix fix = sim.receiver.fixAt(startTime());
  // Byte k of the message at ea[k - 1].
  const auto b = [&](std::size_t k) { return ea.at(k - 1); };
  const auto be32 = [&](std::size_t k) {
    return static_cast<std::int32_t>(std::uint32_t{b(k)} << 24 | std::uint32_t{b(k + 1)} << 16 |
                                     std::uint32_t{b(k + 2)} << 8 | b(k + 3));
  };
  EXPECT_EQ(b(5), 3);
  EXPECT_EQ(b(6), 5);
  EXPECT_EQ(b(7) << 8 | b(8), 2024);
  EXPECT_EQ(b(9), 10);
  EXPECT_EQ(b(10), 20);
  EXPECT_EQ(b(11), 30);
  EXPECT_NEAR(be32(16) / 3600000.0, fix.latitudeDeg, 1e-6);
  EXPECT_NEAR(be32(20) / 3600000.0, fix.longitudeDeg, 1e-6);
  EXPECT_NEAR(be32(24) / 100.0, fix.altitudeM, 0.01);
  EXPECT_EQ(b(39), fix.visible());
  EXPECT_EQ(b(40), fix.used());
  // Checksum over the letters and payload, then CR LF.
  std::uint8_t x = 0;
  for (std::size_t k = 3; k <= 73; ++k) x ^= b(k);
  EXPECT_EQ(b(74), x);
  EXPECT_EQ(b(75), '\r');
  EXPECT_EQ(b(76), '\n');
}

TEST(SimKeldor, NoiseDamagesSomeMessages) {
  Harness sim(optionsFor(Protocol::Keldor, 0.5));
  sim.runTo(seconds{40});
  EXPECT_GT(sim.receiver.stats().damaged, 5u);
  EXPECT_LT(sim.receiver.stats().damaged, sim.receiver.stats().messages);
}

TEST(SimKeldor, CommandsOfOtherLengthsOrBadChecksumsAreNotTaken) {
  Harness sim(optionsFor(Protocol::Keldor));
  sim.runTo(seconds{0});
  EXPECT_TRUE(sim.send(Bytes{0x40, 0x40, 0x43, 0x66, 0x26, 0x0D, 0x0A}).empty());
  EXPECT_TRUE(sim.send(Bytes{0x40, 0x40, 0x5A, 0x7A, 0x00, 0x20, 0x0D, 0x0A}).empty());
  EXPECT_EQ(sim.receiver.stats().badInput, 1u);
  EXPECT_EQ(keldorIds(sim.send(Bytes{0x40, 0x40, 0x43, 0x66, 0x25, 0x0D, 0x0A})), std::vector<std::string>{"Cf:7"});
}

// The program on its in-memory port, its Keldor build running on RS232 with
// binary data; what it writes goes to the simulated receiver and what that
// sends back to the program.
class SimKeldorProgram : public testsupport::ProgramTest {
 protected:
  SimKeldorProgram() : ProgramTest(skytally::Config{.keldorOption = true}) {}
  void SetUp() override {
    p.nav();
    p.ui.LatLonFormat = 1;
    p.options().IO_Mode[0].setValue(true);
    p.options().GPSDataType[1].setValue(true);
    ASSERT_TRUE(p.gps().Comm1.setPortOpen(true));
    p.gps().RunFlag.setChecked(true);
  }

  void receive(const std::vector<Bytes>& messages) {
    for (const Bytes& m : messages) {
      port().arrive(m);
      skytally::link::ReceiveLoop(p);
    }
  }
  // The program's commands to the receiver, its replies back.
  void deliver() {
    const auto bytes = port().written();
    port().clearOutputs();
    receive(sim.send(bytes));
  }

  Harness sim{optionsFor(Protocol::Keldor)};
};

TEST_F(SimKeldorProgram, EaSecondsShowTimePositionAndChannels) {
  for (int s = 0; s <= 6; ++s) receive(sim.runTo(seconds{s}));
  const Fix fix = sim.receiver.fixAt(startTime() + seconds{6});
  auto& nav = p.nav();
  EXPECT_EQ(nav.NavTimeOfDay.caption(), "UTC Time:  10:20:36");
  EXPECT_EQ(nav.NavUTCDate.caption(), "UTC Date:  03-05-2024");
  const std::string lat = nav.NavLat.caption();
  EXPECT_NEAR(std::stod(lat.substr(lat.find(':') + 1)), fix.latitudeDeg, 1e-6) << lat;
  EXPECT_EQ(nav.NavTotSatVisible.caption(), "Total Satellites Visible: " + std::to_string(fix.visible()));
  EXPECT_EQ(nav.NavStat.caption(), "NavStatus: 3D Fix");
  EXPECT_EQ(p.channels().Channel_List.listCount(), std::min(fix.visible(), 8));
  EXPECT_EQ(p.channels().Channel_List_Lbl.caption(),
            "MODE      FLAGS                     USING FOR             C/No");
  // Seven Ea messages, all good; the two of an unknown ID count as nothing.
  EXPECT_EQ(p.stats.GoodDataPkts, 7);
  EXPECT_EQ(p.stats.DataPktStats.TotalCount, 7);
}

TEST_F(SimKeldorProgram, TheMenusCommandsAreAnswered) {
  sim.runTo(seconds{0});
  const auto click = [&](forms::ControlArray<forms::MenuItem>& items, int i) {
    items[i].click();
    deliver();
  };
  auto& nav = p.nav();
  prompts().expect("@@Cf\r\rReceiver has been Set to Defaults\r", "Keldor Message Received");
  click(nav.mnuKeldorType, 0);
  prompts().answer(MsgAnswer::Ok);
  click(nav.mnuKeldorType, 1);
  EXPECT_TRUE(prompts().last()->text.starts_with("@@CjKELDOR TIMING RECEIVER")) << prompts().last()->text;
  prompts().answer(MsgAnswer::Ok);
  click(nav.mnuKeldorType, 11);
  EXPECT_EQ(prompts().last()->title, "Keldor Self Test Results");
  prompts().expect("Position Hold Mode: Automatic Site Survey in Progress...", "Keldor Position Hold Mode");
  click(nav.mnuKeldorTypeATChg, 2);
  prompts().expect("Time Mode: UTC", "Keldor Time Mode");
  click(nav.mnuKeldorTypeAWChg, 1);
  EXPECT_TRUE(nav.mnuKeldorTypeAWChg[1].checked());
  prompts().answerInput("33.5").expect("Latitude: 33.500000d  N", "Keldor Message Received");
  click(nav.mnuKeldorTypeAD, 1);
  prompts().answerInput("-117.25").expect("Longitude: -117.250000d  W", "Keldor Message Received");
  click(nav.mnuKeldorTypeAE, 1);
  prompts().answerInput("150").expect("Height: 150.00 meters", "Keldor Message Received");
  click(nav.mnuKeldorTypeAF, 1);
  prompts().expect("Latitude: 33.500000d  N", "Keldor Message Received");
  click(nav.mnuKeldorTypeAD, 0);
  prompts().answer(MsgAnswer::Ok);
  click(nav.mnuKeldorTypeEN, 0);
  EXPECT_TRUE(prompts().last()->text.starts_with("@@En\r\rRAIM Output Msg Rate: \tPolled\r")) << prompts().last()->text;
  EXPECT_EQ(p.rx.KeldorEnShow, 0);
  // The message rate: no reply, the Ea messages come every two seconds.
  prompts().answerInput("2");
  click(nav.mnuKeldorType, 5);
  EXPECT_EQ(sim.receiver.keldorSettings().eaRate, 2);
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 0);
  EXPECT_EQ(sim.receiver.stats().badInput, 0u);
}

TEST_F(SimKeldorProgram, TheSwitchToTheNativeProtocolAndARestartBack) {
  receive(sim.runTo(seconds{0}));
  p.nav().mnuKeldorType[16].click();
  // The program reads native messages from the moment it sent "Wb01": the
  // receiver's "@@" confirmation passes as noise, shown nowhere, counted as
  // nothing.
  EXPECT_EQ(p.rx.KeldorSwitchedToBinary, 1);
  deliver();
  EXPECT_EQ(sim.receiver.protocol(), Protocol::Binary);
  EXPECT_TRUE(prompts().log().empty());
  EXPECT_EQ(p.stats.DataPktStats.BadCount + p.stats.HdrPktStats.BadCount, 0);
  // The next second is native, and the program reads it so.
  receive(sim.runTo(seconds{1}));
  EXPECT_EQ(p.nav().NavTimeOfDay.caption(), "UTC Time:  10:20:31");
  EXPECT_GT(p.satellites().Satellite_List.listCount(), 0);
  EXPECT_EQ(p.stats.HdrPktStats.BadCount, 0);
  // A restart brings the timing receiver back to "@@".
  skytally::commands::SendMsg1303(p, 0);
  deliver();
  EXPECT_EQ(sim.receiver.protocol(), Protocol::Keldor);
}

TEST_F(SimKeldorProgram, NoiseIsCountedAndTheReadingGoesOn) {
  Harness noisy(optionsFor(Protocol::Keldor, 0.3));
  for (int s = 0; s < 30; ++s) receive(noisy.runTo(seconds{s}));
  EXPECT_GT(p.stats.DataPktStats.BadCount, 0);
  EXPECT_GT(p.stats.GoodDataPkts, 10);
}

}  // namespace
}  // namespace simtest
