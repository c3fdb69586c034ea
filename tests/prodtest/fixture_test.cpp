// The fixture's relays and the power-up runs: port writes with their virtual
// times, the meter's exchange between them, the banner at each way out.
#include <gtest/gtest.h>

#include "prodtest/core.h"
#include "prodtest/fixture.h"
#include "prodtest/forms.h"
#include "prodtest/meter.h"
#include "tests/prodtest/bench_fixture.h"

namespace prodtesting {
namespace {

namespace prodtest = skytally::prodtest;
using Status = StatusRecorder::Status;

// Opens the Test window and registers the meter, then empties the logs so that a test sees only
// its own traffic. t0 is read last, and expected times are offsets from it, so time spent in
// start-up doesn't matter.
class PowerUpTest : public BenchTest {
 protected:
  void SetUp() override {
    BenchTest::SetUp();
    p.testForm();
    skytally::prodtest::GpibSetup(p);  // registered, as the Test window's start-up leaves it
    clearLogs();
    fakeUsb().clearJournal();
    t0 = loop().elapsed();
  }
  std::uint64_t t0 = 0;
};

TEST_F(PowerUpTest, PowerUpRunSwitchesTheRelaysInTimeAndEndsGreen) {
  p.test.TestRunning = 1;
  StatusRecorder& rec = recordStatuses();
  EXPECT_TRUE(prodtest::PowerUpInitUsb(p));

  const std::vector<Write> expected{{t0, 643, 0x80},        {t0 + 100, 642, 0},  {t0 + 1100, 642, 2},
                                    {t0 + 5100, 642, 0},    {t0 + 5600, 642, 5}, {t0 + 5700, 642, 5}};
  EXPECT_EQ(writes(), expected);
  // The numbers after the command texts are their lengths, 18 and 19 characters, so changing a
  // command changes its count too. The reply is fetched 1000 ms after the query, at the same
  // moment the relays go to 0.
  const std::vector<GpibCall> calls{{t0 + 3100, "Send(0,22,\"CONF:CURR:DC 500MA\",18,1)"},
                                    {t0 + 4100, "Send(0,22,\"MEAS:CURR:DC? 100MA\",19,1)"},
                                    {t0 + 5100, "Receive(0,22,48,1)"},
                                    {t0 + 5100, "EnableLocal(0,22)"}};
  EXPECT_EQ(gpibCalls, calls);
  // Powering the USB side takes from 5600 to 10700, the 5100 ms also checked on its own below; the
  // remaining 3100 ms pass before the run completes.
  EXPECT_EQ(loop().elapsed(), t0 + 13800);
  const std::vector<Status> statuses{{"Test Status: Power Up External Supply...", prodtest::banner::kUnderWay},
                                     {"Test Status: Measure UUT Current...", prodtest::banner::kUnderWay},
                                     {"Test Status: Starting UUT...", prodtest::banner::kUnderWay},
                                     {"Test Status: Initializing USB...", prodtest::banner::kUnderWay},
                                     {"Test Status: USB Power Up Completed", prodtest::banner::kPassed}};
  EXPECT_EQ(rec.statuses, statuses);
  EXPECT_EQ(relays(), 5u);
  EXPECT_TRUE(fakeUsb().journal().empty());
  EXPECT_EQ(p.test.TestRunning, 1);
  EXPECT_EQ(p.test.TestReport[8], "23.00");
}

TEST_F(PowerUpTest, CurrentOutOfLimitsEndsAfterTheMeasurement) {
  meterReplies("+6.0E-02\n");
  p.test.TestRunning = 1;
  StatusRecorder& rec = recordStatuses();
  // A reading outside the limits is a test result, not a failed call: the return value is still
  // true, and the outcome stands in TestFailed and the banner.
  EXPECT_TRUE(prodtest::PowerUpInitUsb(p));

  // The same as the good run up to 5100. At 5600 the relays get 0 instead of 5, so the UUT is
  // never started, and the run ends 100 ms later.
  const std::vector<Write> expected{{t0, 643, 0x80},     {t0 + 100, 642, 0},  {t0 + 1100, 642, 2},
                                    {t0 + 5100, 642, 0}, {t0 + 5600, 642, 0}};
  EXPECT_EQ(writes(), expected);
  EXPECT_EQ(loop().elapsed(), t0 + 5700);
  ASSERT_FALSE(rec.statuses.empty());
  EXPECT_EQ(rec.statuses.back(), (Status{"TEST FAILED!! - PS Current Test", prodtest::banner::kFailed}));
  // This way out shuts the USB control down, whereas a passing run leaves the journal empty.
  EXPECT_EQ(fakeUsb().journal(),
            (std::vector<std::string>{"PowerControl=False !8012", "PortOpen=False", "Enabled=False"}));
  EXPECT_EQ(p.test.TestRunning, 0);
  EXPECT_EQ(p.test.TestHalted, 0);
  EXPECT_EQ(p.test.TestFailed, 1);
}

TEST_F(PowerUpTest, WithoutARunningTestTheBannerKeepsItsColourUntilTheEnd) {
  p.testForm().TstStatus.setBackColor(prodtest::banner::kStopped);
  StatusRecorder& rec = recordStatuses();
  EXPECT_TRUE(prodtest::PowerUpInitUsb(p));
  ASSERT_EQ(rec.statuses.size(), 5u);
  // Stops one short of the end, because the last entry is the completion banner, which is coloured
  // even with TestRunning at 0.
  for (std::size_t i = 0; i + 1 < rec.statuses.size(); ++i) {
    EXPECT_EQ(rec.statuses[i].back, prodtest::banner::kStopped) << rec.statuses[i].text;
  }
  EXPECT_EQ(rec.statuses.back().back, prodtest::banner::kPassed);
  EXPECT_EQ(p.test.TestRunning, 0);
}

TEST_F(PowerUpTest, StopDuringAWaitHaltsAtTheNextCheck) {
  p.test.TestRunning = 1;
  // Fires inside the wait between the writes at 100 and 1100, as the run's own waiting moves the
  // virtual time on.
  loop().callAfter(500, [&] { p.test.TestHalted = 1; });
  StatusRecorder& rec = recordStatuses();
  EXPECT_TRUE(prodtest::PowerUpInitUsb(p));
  EXPECT_EQ(rec.texts().back(), "TEST HALTED!! - Stop Selected by User");
  // The external supply's steps all ran; then relays off and 100 ms.
  EXPECT_EQ(writes().back(), (Write{t0 + 3100, 642, 0}));
  // The supply step ends at 3100, where the halt is noticed and the relays are cleared; 100 ms
  // more give 3200. The first meter command would also have been due at 3100, so none is sent.
  EXPECT_EQ(loop().elapsed(), t0 + 3200);
  EXPECT_TRUE(gpibCalls.empty());
  // The halt uses up the request: both flags are back at 0 for the next run.
  EXPECT_EQ(p.test.TestHalted, 0);
  EXPECT_EQ(p.test.TestRunning, 0);
}

TEST_F(PowerUpTest, PortWriteSendsTheLowByte) {
  // 0x105 is cut to its low eight bits, 0x05; a value above 255 is neither refused nor clamped.
  EXPECT_TRUE(prodtest::WritePort(p, 642, 0x105));
  EXPECT_EQ(writes(), (std::vector<Write>{{t0, 642, 0x05}}));
}

TEST_F(PowerUpTest, UsbPowerWritesTheSameValueTwice) {
  EXPECT_TRUE(prodtest::PowerUpUsb(p));
  EXPECT_EQ(writes(), (std::vector<Write>{{t0, 642, 5}, {t0 + 100, 642, 5}}));
  EXPECT_EQ(loop().elapsed(), t0 + 5100);
}

class PowerUpWithoutLumox : public BenchTest {
 protected:
  // The meter stays available, so a run can get as far as the current measurement.
  PowerUpWithoutLumox() : BenchTest(Meter::WithRegistration, false) {}
};

TEST_F(PowerUpWithoutLumox, ExternalSupplyStillWaitsAndGoesOn) {
  const std::uint64_t t0 = loop().elapsed();
  // Failed port writes don't shorten this step: it takes the same 3100 ms as with the library.
  // Only the direct WritePort below shows the error.
  prodtest::PowerUpExt(p);
  EXPECT_EQ(loop().elapsed(), t0 + 3100);
  const platform::Status st = prodtest::WritePort(p, 642, 0);
  EXPECT_EQ(st.code, platform::err::kLibraryMissing);
}

TEST_F(PowerUpWithoutLumox, UsbPowerStopsAtTheFailedWrite) {
  p.testForm();
  const std::uint64_t t0 = loop().elapsed();
  EXPECT_EQ(prodtest::PowerUpUsb(p).code, platform::err::kLibraryMissing);
  // The error returns before the first wait, so no virtual time passes.
  EXPECT_EQ(loop().elapsed(), t0);
}

TEST_F(PowerUpWithoutLumox, PowerUpRunFailsOnTheUnpoweredUnitsCurrentWithItsBanner) {
  p.testForm();
  meterReplies("+0.0E+00\n");  // nothing powered: no current
  // The missing library is not what ends the run: the supply step goes on past its failed writes,
  // the meter then reads zero, and the current check fails while the call still returns true.
  EXPECT_TRUE(prodtest::PowerUpInitUsb(p));
  EXPECT_EQ(p.testForm().TstStatus.caption(), "TEST FAILED!! - PS Current Test");
}

}  // namespace
}  // namespace prodtesting
