// The program's own serial receive path reads what the simulated receiver
// sends: times, position, satellites and replies show, and no packet is
// counted bad.
#include "commands/builders.h"
#include "link/receive_loop.h"
#include "state/program.h"
#include "tests/support/program_fixture.h"
#include "tests/tools/sim_support.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/views.h"

namespace simtest {
namespace {

namespace commands = skytally::commands;

class SimProgramTest : public testsupport::ProgramTest {
 protected:
  void SetUp() override {
    p.nav();
    p.ui.LatLonFormat = 2;
    p.options().IO_Mode[0].setValue(true);
    ASSERT_TRUE(p.gps().Comm1.setPortOpen(true));
    p.gps().RunFlag.setChecked(true);
    // With the Keldor option the binary bytes go to the "@@" framer until
    // the receiver has been switched; this one speaks no "@@".
    p.rx.KeldorSwitchedToBinary = 1;
  }

  // The bytes arrive on the port and one receive pass takes them.
  void receive(const Bytes& bytes) {
    port().arrive(bytes);
    skytally::link::ReceiveLoop(p);
  }

};

TEST_F(SimProgramTest, BinarySecondShowsTimePositionAndSatellites) {
  p.options().GPSDataType[1].setValue(true);
  p.ui.LatLonFormat = 1;
  Harness sim(optionsFor(Protocol::Binary));
  Bytes stream;
  for (const Bytes& m : sim.runTo(seconds{0})) stream.insert(stream.end(), m.begin(), m.end());
  receive(stream);

  const Fix fix = sim.receiver.fixAt(startTime());
  EXPECT_EQ(p.nav().NavTimeOfDay.caption(), "UTC Time:  10:20:30");
  EXPECT_EQ(p.nav().NavUTCDate.caption(), "UTC Date:  03-05-2024");
  // Decimal degrees (format 1): "Latitude:  33.750000d  N".
  const std::string lat = p.nav().NavLat.caption(), lon = p.nav().NavLon.caption();
  EXPECT_NEAR(std::stod(lat.substr(lat.find(':') + 1)), fix.latitudeDeg, 1e-6) << lat;
  EXPECT_TRUE(lat.ends_with(" N")) << lat;
  EXPECT_NEAR(std::stod(lon.substr(lon.find(':') + 1)), fix.longitudeDeg, 1e-6) << lon;
  EXPECT_TRUE(lon.ends_with(" W")) << lon;
  EXPECT_EQ(p.nav().NavTotSatVisible.caption(), "Total Satellites Visible: " + std::to_string(fix.visible()));
  EXPECT_EQ(p.satellites().Satellite_List.listCount(), fix.visible());
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 0);
  EXPECT_EQ(p.stats.GoodDataPkts, 5);
  EXPECT_EQ(p.stats.HdrPktStats.BadCount, 0);
}

TEST_F(SimProgramTest, NmeaSecondsShowTimePositionAndSatellites) {
  p.options().GPSDataType[0].setValue(true);
  Harness sim(optionsFor(Protocol::Nmea));
  // One arrival per sentence, the GSV group in one: the program takes one
  // sentence (or group) a pass and drops whatever else waits.
  for (int s = 0; s < 2; ++s) {
    Bytes group;
    for (const Bytes& m : sim.runTo(seconds{s})) {
      const bool gsv = std::string(m.begin(), m.begin() + 6) == "$GPGSV";
      if (gsv) {
        group.insert(group.end(), m.begin(), m.end());
        continue;
      }
      if (!group.empty()) receive(std::exchange(group, {}));
      receive(m);
    }
  }
  const Fix fix = sim.receiver.fixAt(startTime() + seconds{1});
  EXPECT_EQ(p.nav().NavTimeOfDay.caption(), "UTC Time:  10:20:31");
  EXPECT_EQ(p.nav().NavUTCDate.caption(), "UTC Date:  03-05-24");
  EXPECT_EQ(p.nav().NavLat.caption(), "Latitude: 33d 45m N");
  EXPECT_EQ(p.nav().NavLon.caption(), "Longitude: 117d 49m W");
  EXPECT_EQ(p.nav().NavTotSatVisible.caption(), "Total Satellites Visible: " + std::to_string(fix.visible()));
  EXPECT_EQ(p.satellites().Satellite_List.listCount(), fix.visible());
  EXPECT_EQ(p.channels().Channel_List.listCount(), fix.visible());
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 0);
  EXPECT_GE(p.stats.GoodDataPkts, 12);
}

TEST_F(SimProgramTest, IdentityAndSerialNumberRepliesShowAsTheProgramReadsThem) {
  p.options().GPSDataType[1].setValue(true);
  Harness sim(optionsFor(Protocol::Binary));
  const auto ask = [&](void (*query)(skytally::Program&)) {
    port().clearOutputs();
    query(p);
    const auto replies = sim.send(port().written());
    ASSERT_EQ(replies.size(), 1u);
    receive(replies[0]);
  };
  ask(commands::SendMsg1011Query);
  EXPECT_EQ(p.options().GPS_Rx_SW.caption(), "GPS Rcvr Software Version:  02.30      Date: 12/23/97");

  prompts().expect("DATA IS: VALID\r\n\r\nSN:  20240117\r\n\r\nMFG DATE: 03/14/98", "Msg 1138 Response");
  ask(commands::SendMsg1138Query);
  EXPECT_EQ(prompts().log().size(), 1u);
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 0);
}

TEST_F(SimProgramTest, NoiseShowsInTheProgramsStatistics) {
  p.options().GPSDataType[1].setValue(true);
  Harness sim(optionsFor(Protocol::Binary, 0.3));
  for (int s = 0; s < 20; ++s) {
    for (const Bytes& m : sim.runTo(seconds{s})) receive(m);
  }
  EXPECT_GT(p.stats.DataPktStats.BadCount + p.stats.HdrPktStats.BadCount, 0);
  EXPECT_GT(p.stats.GoodDataPkts, 0);
}

}  // namespace
}  // namespace simtest
