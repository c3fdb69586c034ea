// End to end: the USB production test through the real USB control on the
// fake HID bus, with the simulated receiver plugged in as a USB unit, in
// virtual time. A healthy unit passes; a unit unplugged during the test is
// halted by the watchdog and a box says why; RUN while the main window runs
// live on USB stops that Run and tests the unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "prodtest/core.h"
#include "prodtest/forms.h"
#include "prodtest/window.h"
#include "tests/prodtest/bench_fixture.h"
#include "tests/support/usb_receiver.h"
#include "tools/sim/options.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/run_stop.h"

namespace prodtesting {
namespace {

namespace sim = skytally::sim;
namespace prodtest = skytally::prodtest;

// Far beyond a passing test (about a minute and a half of virtual time).
constexpr std::uint64_t kTestWithinMs = 10 * 60 * 1000;

class UsbUnitOnTheControl : public BenchTest {
 protected:
  UsbUnitOnTheControl() : BenchTest(Meter::WithRegistration, true, testsupport::UsbControl::Real) {}
  void SetUp() override {
    BenchTest::SetUp();
    options.start = sim::parseUtc("2024-03-05T10:20:30");
    unit = std::make_unique<testsupport::UsbReceiver>(hid(), loop(), options, *options.start);
    // The Keldor build listens for the timing receiver's protocol first.
    p.rx.KeldorSwitchedToBinary = 1;
    p.testForm().show();
    p.testOptions().OpUutType[1].setValue(true);
    // Whatever goes wrong, the run ends: a STOP long after any verdict.
    loop().callAfter(kTestWithinMs, [this] {
      if (p.test.TestRunning == 1) prodtest::TstStop_Click(p);
    });
  }
  void TearDown() override {
    unit.reset();
    BenchTest::TearDown();
  }
  const std::string& banner() { return p.testForm().TstStatus.caption(); }

  sim::Options options;
  std::unique_ptr<testsupport::UsbReceiver> unit;
};

TEST_F(UsbUnitOnTheControl, AHealthyUnitPasses) {
  prodtest::TstRun_Click(p);
  EXPECT_EQ(banner(), "TEST PASSED!! - Load Next UUT");
  EXPECT_LT(loop().elapsed(), kTestWithinMs);
  EXPECT_EQ(p.test.TestRunning, 0);
  EXPECT_EQ(p.test.TestReport[7], "02.30");
  EXPECT_EQ(unit->powerCommands(), (std::vector<std::uint8_t>{255, 0}));
  EXPECT_EQ(unit->device().openHandles(), 0);
  EXPECT_FALSE(realUsb().enabled());
  EXPECT_EQ(relays(), 0u);
  EXPECT_TRUE(prompts().log().empty());
}

// The report row of a passing unit, column by column: every slot that a
// value of the USB test fills. No part of the test learns the unit's serial
// number, so SN stays empty.
TEST_F(UsbUnitOnTheControl, APassingUnitsReportRowHoldsWhatTheTestFound) {
  const auto path = dir() / "units.log";
  prompts().answerFile(path.string());
  prodtest::mnuTestOptionsType_Click(p, 2);
  prodtest::TstRun_Click(p);
  ASSERT_EQ(banner(), "TEST PASSED!! - Load Next UUT");

  std::ifstream in(path, std::ios::binary);
  std::string header, row;
  std::getline(in, header);
  std::getline(in, row);
  ASSERT_TRUE(row.ends_with('\r')) << row;
  row.pop_back();
  std::vector<std::string> columns;
  for (std::size_t at = 0;;) {
    const std::size_t tab = row.find('\t', at);
    columns.push_back(row.substr(at, tab - at));
    if (tab == std::string::npos) break;
    at = tab + 1;
  }
  const std::vector<std::pair<const char*, const char*>> expected{
      {"PN", "ZR41-M300-007"},
      {"SN", ""},
      {"PASS/FAIL", "TEST PASSED!! - Load Next UUT"},
      {"TEST-TIME", "46"},
      // The built-in test's answer (1100).
      {"BIT-RAM", "0000"},
      {"BIT-ROM", "0000"},
      {"BIT-EE", "0000"},
      {"BIT-DPR", "0000"},
      {"BIT-DSP", "0000"},
      {"BIT-SW", "02.30"},
      // The multimeter.
      {"CURRENT", "23.00"},
      // The identity (1011) at the OEM data step.
      {"FW-DATE", "12/23/97"},
      {"FW-VER", "02.30"},
      // The date after the restart, the time to the fix after it and that
      // fix's altitude, then the position step (1000 each).
      {"EPOCH", "03-05-2024"},
      {"TTFF", "31"},
      {"LATITUDE", "33.750144d  N"},
      {"LONGITUDE", "-117.830014d  W"},
      {"ALTITUDE", "150.94"},
      {"SPEED", "0.5"},
      {"NAV DATE", "03-05-2024"},
  };
  ASSERT_EQ(columns.size(), expected.size()) << row;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(columns[i], expected[i].second) << expected[i].first;
  }
}

// An operator who picks NMEA in the options dialog while the test runs: the
// control still cuts packets, which reach the test's steps with their own
// message IDs and counts; none is read as another message.
TEST_F(UsbUnitOnTheControl, PacketsWhileNmeaIsSelectedGoToTheirStepsByTheirOwnHeader) {
  int picked = 0;
  struct PickNmea : forms::Observer {
    std::function<void()> fn;
    void controlChanged(forms::Control& c, forms::Prop prop) override {
      if (prop == forms::Prop::Caption && c.name() == "TstStatus") fn();
    }
  } pick;
  pick.fn = [&] {
    if (p.test.TestRunning != 1 || !p.binaryData()) return;
    ++picked;
    p.options().GPSDataType[0].setValue(true);
  };
  p.forms.addObserver(&pick);
  prodtest::TstRun_Click(p);
  p.forms.removeObserver(&pick);
  EXPECT_GT(picked, 5);
  EXPECT_EQ(banner(), "TEST PASSED!! - Load Next UUT");
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 0);
}

TEST_F(UsbUnitOnTheControl, AUnitUnpluggedDuringTheTestIsHaltedAndTheBoxSaysWhy) {
  std::uint64_t pulledAt = 0;
  OnStatus unplug(p, "Test Status: Looking for EPOCH Date...", [&] {
    pulledAt = loop().elapsed();
    hid().unplug("/dev/hidraw0");
  });
  prompts().answer(platform::MsgAnswer::Ok);
  prodtest::TstRun_Click(p);

  ASSERT_NE(pulledAt, 0u);
  EXPECT_EQ(banner(), "TEST FAILED!! - Program Locked Up");
  EXPECT_EQ(p.test.TestRunning, 0);
  // Two watchdog periods at the most.
  EXPECT_LE(loop().elapsed() - pulledAt, 2 * 25000u + 1000u);
  ASSERT_EQ(prompts().log().size(), 1u);
  EXPECT_TRUE(prompts().log()[0].text.starts_with(
      "Could not reach the USB receiver.\r\n\r\nthe USB receiver stopped answering"))
      << prompts().log()[0].text;
}

TEST_F(UsbUnitOnTheControl, RunDuringALiveUsbRunStopsItAndTestsTheUnit) {
  p.options().IO_Mode[1].setValue(true);
  p.options().GPSDataType[0].setValue(true);
  bool liveBefore = false;
  loop().callAfter(3000, [&] {
    liveBefore = p.running() && realUsb().enabled();
    prodtest::TstRun_Click(p);
  });
  p.nav().MnuFileTypeRun[0].click();  // Run: returns once its polling has ended

  EXPECT_TRUE(liveBefore);
  EXPECT_EQ(banner(), "TEST PASSED!! - Load Next UUT");
  EXPECT_LT(loop().elapsed(), kTestWithinMs);
  // The main window's Run was stopped, not left half running.
  EXPECT_FALSE(p.running());
  EXPECT_EQ(p.nav().MnuFileTypeRun[0].caption(), "&Run");
  EXPECT_EQ(p.gps().LED.backColor(), forms::color::kRed);
  EXPECT_FALSE(p.nav().Timer1.enabled());
  EXPECT_FALSE(realUsb().enabled());
  EXPECT_EQ(unit->device().openHandles(), 0);
  EXPECT_TRUE(prompts().log().empty());
}

}  // namespace
}  // namespace prodtesting
