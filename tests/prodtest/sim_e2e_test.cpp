// End to end: the serial production test of an Ombrel unit against the
// simulated receiver, on the program's own serial path in virtual time. The
// operator's RUN click comes while the live receive timer is inside a pass;
// a healthy unit passes, a failing built-in test and a slow fix fail with
// their banners. Then the USB test with the unit behind the scripted USB
// control: a pass with its report row, STOP in the control's loop, a unit
// that falls silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>

#include "prodtest/core.h"
#include "prodtest/forms.h"
#include "prodtest/window.h"
#include "tests/prodtest/bench_fixture.h"
#include "tools/sim/options.h"
#include "tools/sim/receiver.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/run_stop.h"

namespace prodtesting {
namespace {

namespace sim = skytally::sim;
namespace prodtest = skytally::prodtest;

// The simulated receiver on the far end of a link, on the test's clock: every
// 20 ms what the program wrote reaches it, and what it sent since goes back.
class SimulatedUnit {
 public:
  using Written = std::function<sim::Bytes()>;  // what the program wrote since the last call
  using Deliver = std::function<void(const sim::Bytes& message)>;

  SimulatedUnit(const sim::Options& options, platform::VirtualEventLoop& loop, Written written, Deliver deliver)
      : loop_(loop),
        written_(std::move(written)),
        deliver_(std::move(deliver)),
        start_(*options.start),
        startMs_(loop.elapsed()),
        receiver_(options, *options.start, [this](const sim::Bytes& m) { sent_.push_back(m); }) {
    step();
  }
  ~SimulatedUnit() { *alive_ = false; }
  // From now on nothing the unit sends reaches the program.
  void fallSilent() { silent_ = true; }

 private:
  void step() {
    receiver_.receive(written_());
    receiver_.advanceTo(start_ + std::chrono::milliseconds(loop_.elapsed() - startMs_));
    std::vector<sim::Bytes> sent;
    sent.swap(sent_);
    for (const sim::Bytes& m : sent) {
      if (!silent_) deliver_(m);
    }
    loop_.callAfter(20, [this, alive = alive_] {
      if (*alive) step();
    });
  }

  platform::VirtualEventLoop& loop_;
  Written written_;
  Deliver deliver_;
  sim::UtcTime start_;
  std::uint64_t startMs_;
  sim::Receiver receiver_;
  std::vector<sim::Bytes> sent_;
  bool silent_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The unit on the in-memory serial port.
std::unique_ptr<SimulatedUnit> onSerialPort(const sim::Options& o, platform::VirtualEventLoop& loop,
                                            platform::MemorySerialPort& port) {
  auto taken = std::make_shared<std::size_t>(0);
  return std::make_unique<SimulatedUnit>(
      o, loop,
      [&port, taken] {
        sim::Bytes fresh;
        const auto& writes = port.outputs();
        for (; *taken < writes.size(); ++*taken) fresh.insert(fresh.end(), writes[*taken].begin(), writes[*taken].end());
        return fresh;
      },
      [&port](const sim::Bytes& m) { port.arrive(m); });
}

struct UnitCase {
  const char* name;
  int ttff;
  bool bitFault;
  const char* banner;
};

class SerialTestEndToEnd : public BenchTest, public ::testing::WithParamInterface<UnitCase> {
 protected:
  void SetUp() override {
    BenchTest::SetUp();
    sim::Options o;
    o.protocol = sim::Protocol::Nmea;
    o.start = sim::parseUtc("2024-03-05T10:20:30");
    o.ttff = GetParam().ttff;
    o.bitFault = GetParam().bitFault;
    unit = onSerialPort(o, loop(), port());
    // The operator's window is open.
    p.testForm().show();
  }
  void TearDown() override {
    unit.reset();
    BenchTest::TearDown();
  }
  std::unique_ptr<SimulatedUnit> unit;
};

TEST_P(SerialTestEndToEnd, RunFromInsideALiveReceivePassEndsWithTheUnitsVerdict) {
  // The bench runs live on COM1 at 9600 baud, NMEA, when the operator clicks RUN.
  p.nav();
  // The Keldor build's main window listens for "@@" first: this unit speaks none.
  p.rx.KeldorSwitchedToBinary = 1;
  p.options().IO_Mode[0].setValue(true);
  p.options().GPSDataType[0].setValue(true);
  skytally::ui::MnuFileTypeRun_Click(p, 0);
  ASSERT_TRUE(p.running());
  p.testOptions().OpUutType[2].setValue(true);

  bool clicked = false;
  bool insidePass = false;
  auto decode = p.hooks.DecodeNMEAMsg;
  p.hooks.DecodeNMEAMsg = [&](std::string_view kind, skytally::decode::NmeaFields& fields) {
    if (!clicked) {
      clicked = true;
      insidePass = p.rx.receiving;
      prodtest::TstRun_Click(p);
    }
    decode(kind, fields);
  };
  ASSERT_TRUE(loop().runUntil([&] { return clicked; }, 10000));
  EXPECT_TRUE(insidePass);
  const std::string& banner = p.testForm().TstStatus.caption();
  ASSERT_TRUE(loop().runUntil([&] { return banner.starts_with("TEST "); }, 3600 * 1000)) << banner;
  EXPECT_EQ(banner, GetParam().banner);
  EXPECT_EQ(p.test.TestRunning, 0);
  EXPECT_EQ(relays(), 0u);
  EXPECT_EQ(p.gps().Comm1.settings(), "9600,n,8,1");
  EXPECT_TRUE(p.binaryData());
  if (!GetParam().bitFault) {
    EXPECT_EQ(p.test.TestReport[2], "0000");  // RAM
    EXPECT_EQ(p.test.TestReport[7], "02.30");
    EXPECT_EQ(p.testForm().TstFWrev.caption(), "02.30");
  }
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Units, SerialTestEndToEnd,
    ::testing::Values(UnitCase{"Healthy", 40, false, "TEST PASSED!! - Load Next UUT"},
                      UnitCase{"FailingBuiltInTest", 40, true, "TEST FAILED!! -  RAM BIT RAM BIT RAM BIT RAM BIT"},
                      UnitCase{"SlowFix", 1010, false, "TEST FAILED!! - TTFF"}),
    [](const auto& info) { return std::string(info.param.name); });

// The unit behind the scripted USB control: what the program assigns to
// OutputData reaches it (a sentence as text, anything else as hex pairs), and
// what it sends is cut into data events as the control cuts it while the
// control's loop runs.
std::unique_ptr<SimulatedUnit> onUsb(const sim::Options& o, platform::VirtualEventLoop& loop,
                                     testsupport::FakeUsbIo& usb) {
  auto taken = std::make_shared<std::size_t>(0);
  return std::make_unique<SimulatedUnit>(
      o, loop,
      [&usb, taken] {
        sim::Bytes fresh;
        const auto& sent = usb.outputData();
        for (; *taken < sent.size(); ++*taken) {
          const std::string& text = sent[*taken];
          if (text.starts_with('$')) {
            fresh.insert(fresh.end(), text.begin(), text.end());
            continue;
          }
          for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
            fresh.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
          }
        }
        return fresh;
      },
      [&usb](const sim::Bytes& m) {
        if (usb.portOpen() && usb.enabled()) usb.receive(m);
      });
}

class UsbTestEndToEnd : public BenchTest {
 protected:
  void SetUp() override {
    BenchTest::SetUp();
    sim::Options o;
    o.protocol = sim::Protocol::Nmea;
    o.start = sim::parseUtc("2024-03-05T10:20:30");
    unit = onUsb(o, loop(), fakeUsb());
    p.rx.KeldorSwitchedToBinary = 1;
    p.testForm().show();
    p.testOptions().OpUutType[1].setValue(true);
  }
  void TearDown() override {
    unit.reset();
    BenchTest::TearDown();
  }
  std::unique_ptr<SimulatedUnit> unit;
};

TEST_F(UsbTestEndToEnd, AHealthyUnitPassesAndGetsItsReportRow) {
  const auto path = dir() / "units.log";
  prompts().answerFile(path.string());
  prodtest::mnuTestOptionsType_Click(p, 2);
  StatusRecorder& rec = recordStatuses();
  prodtest::TstRun_Click(p);

  EXPECT_EQ(p.testForm().TstStatus.caption(), "TEST PASSED!! - Load Next UUT");
  const std::vector<std::string> texts = rec.texts();
  // The restart goes to the unit too (its time to first fix is measured);
  // only the serial port's switch has no USB counterpart.
  for (const char* step : {"Test Status: Initializing USB...", "Test Status: Running BIT...",
                           "Test Status: Getting OEM Data...", "Test Status: Sending RESTART Command...",
                           "Test Status: Wait for 3D NAV to get TTFF", "Test Status: Testing Frequency Stat Bit..."}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), step), texts.end()) << step;
  }
  // The simulated unit navigates again 30 s after the restart, at its next epoch.
  const std::string ttff = p.testForm().TstTTFF.caption();
  EXPECT_TRUE(ttff == "30 s" || ttff == "31 s") << ttff;
  EXPECT_EQ(p.test.TestRunning, 0);
  EXPECT_FALSE(fakeUsb().enabled());
  EXPECT_FALSE(fakeUsb().portOpen());
  EXPECT_EQ(relays(), 0u);
  EXPECT_EQ(p.test.TestReport[8], "23.00");
  EXPECT_EQ(p.test.TestReport[7], "02.30");
  std::ifstream in(path, std::ios::binary);
  std::string header, row;
  std::getline(in, header);
  std::getline(in, row);
  EXPECT_TRUE(row.starts_with("ZR41-M300-007\t\tTEST PASSED!! - Load Next UUT\t")) << row;
  EXPECT_NE(row.find("\t23.00\t"), std::string::npos) << row;
}

TEST_F(UsbTestEndToEnd, StopDuringTheUsbLoopEndsTheTestAtOnce) {
  std::optional<std::uint32_t> stoppedAt;
  {
    // STOP at the next yield once the OEM data is asked for.
    OnStatus stop(p, "Test Status: Getting OEM Data...", [&] {
      stoppedAt = p.loop.nowMs();
      p.loop.post([this] { prodtest::TstStop_Click(p); });
    });
    prodtest::TstRun_Click(p);
  }
  ASSERT_TRUE(stoppedAt);
  EXPECT_EQ(p.testForm().TstStatus.caption(), "TEST HALTED!! - Stop Selected by User");
  EXPECT_LT(p.loop.nowMs() - *stoppedAt, 200u);
  EXPECT_FALSE(fakeUsb().enabled());
  EXPECT_EQ(p.test.TestRunning, 0);
}

TEST_F(UsbTestEndToEnd, AUnitThatFallsSilentIsHaltedByTheWatchdog) {
  // The unit stops talking once the epoch date is asked for.
  OnStatus silence(p, "Test Status: Looking for EPOCH Date...", [this] { unit->fallSilent(); });
  prodtest::TstRun_Click(p);
  EXPECT_EQ(p.testForm().TstStatus.caption(), "TEST FAILED!! - Program Locked Up");
  EXPECT_EQ(p.testForm().TstStatus.backColor(), prodtest::banner::kFailed);
  EXPECT_EQ(p.test.TestRunning, 0);
  EXPECT_FALSE(p.testForm().Watchdog.enabled());
  EXPECT_LE(loop().elapsed(), 80000u);
}

}  // namespace
}  // namespace prodtesting
