// The supply-current measurement on the simulated multimeter: the bus calls
// and their times, the reply read as milliamperes against the limits, the
// registration of the status variables, and a missing library.
#include <gtest/gtest.h>

#include "prodtest/forms.h"
#include "prodtest/meter.h"
#include "tests/prodtest/bench_fixture.h"

namespace prodtesting {
namespace {

using skytally::prodtest::CurrentTest;
using skytally::prodtest::GpibSetup;
using platform::LongToInt16;

// GpibSetup runs here so that the tests below meet a bus already registered and see the
// measurement's own calls alone. The base SetUp has to come first, because it prepares the bench
// that the other steps use.
class CurrentTestTest : public BenchTest {
 protected:
  void SetUp() override {
    BenchTest::SetUp();
    p.testForm();
    GpibSetup(p);  // registered, as the Test window's start-up leaves it
    // The set-up makes bus calls of its own; left in the log, they would break the exact call
    // lists compared below.
    clearLogs();
  }
};

// Times are compared relative to t0, because the set-up may already have moved the simulated
// clock. The measurement blocks for 2500 ms of that clock: 1000 after each of the two commands,
// then 500 after the relays are switched off.
TEST_F(CurrentTestTest, ExchangesWithTheMeterThenSwitchesTheRelaysOff) {
  const std::uint64_t t0 = loop().elapsed();
  skytally::prodtest::Test& window = p.testForm();
  CurrentTest(p);

  // The number after each command is its length in characters: "CONF:CURR:DC 500MA" has 18 and
  // "MEAS:CURR:DC? 100MA" has 19. The 48 in Receive is the size of the reply buffer.
  const std::vector<GpibCall> expected{
      {t0, "Send(0,22,\"CONF:CURR:DC 500MA\",18,1)"},
      {t0 + 1000, "Send(0,22,\"MEAS:CURR:DC? 100MA\",19,1)"},
      {t0 + 2000, "Receive(0,22,48,1)"},
      {t0 + 2000, "EnableLocal(0,22)"},
  };
  EXPECT_EQ(gpibCalls, expected);
  // The relays are released by a single write of 0 to port 642, at the same moment as the read and
  // before the final wait.
  EXPECT_EQ(writes(), (std::vector<Write>{{t0 + 2000, 642, 0}}));
  EXPECT_EQ(loop().elapsed(), t0 + 2500);
  EXPECT_EQ(window.mousePointer(), forms::MousePointer::Default);
  EXPECT_EQ(p.test.TestReport[8], "23.00");
  EXPECT_EQ(p.test.TestFailed, 0);
  EXPECT_EQ(p.test.TestFailList, "");
}

TEST_F(CurrentTestTest, ShowsTheHourglassWhileMeasuring) {
  skytally::prodtest::Test& window = p.testForm();
  // CurrentTest returns only when it is done, so the checks have to be queued beforehand and run
  // from inside its waits. 500 falls in the first wait, and 2400 in the last one, when the relays
  // are already off.
  loop().callAfter(500, [&] { EXPECT_EQ(window.mousePointer(), forms::MousePointer::Hourglass); });
  loop().callAfter(2400, [&] { EXPECT_EQ(window.mousePointer(), forms::MousePointer::Hourglass); });
  CurrentTest(p);
  EXPECT_EQ(window.mousePointer(), forms::MousePointer::Default);
}

// The meter answers in amperes and the report shows milliamperes with two decimals, so "0.0234"
// becomes 0.0234 * 1000 = "23.40".
struct ReplyRow {
  const char* name;
  const char* reply;  // nullptr: the meter does not answer
  const char* shown;
  bool passes;
};

class CurrentReplies : public CurrentTestTest, public ::testing::WithParamInterface<ReplyRow> {};

TEST_P(CurrentReplies, AreReadAsMilliamperesAndChecked) {
  meterReplies(GetParam().reply);
  CurrentTest(p);
  EXPECT_EQ(p.test.TestReport[8], GetParam().shown);
  EXPECT_EQ(p.test.TestFailed, GetParam().passes ? 0 : 1);
  // The relays must be off whether the reading passed or not.
  EXPECT_EQ(relays(), 0u);
}

// Both limits are inclusive: 15.00 and 50.00 pass, 14.90 and 50.10 fail. Values below one have no
// leading zero. Text with no number in front reads as 0 and is shown as ".00", and an exponent
// without digits is ignored, so "+2.3E" is 2.3 A, or 2300.00. No reply and a number too large to
// hold both leave the field empty instead.
INSTANTIATE_TEST_SUITE_P(
    Table, CurrentReplies,
    ::testing::Values(ReplyRow{"Typical", "+2.30000000E-02\n", "23.00", true},
                      ReplyRow{"LowLimit", "+1.50000000E-02\n", "15.00", true},
                      ReplyRow{"HighLimit", "+5.00000000E-02\n", "50.00", true},
                      ReplyRow{"JustBelow", "+1.49000000E-02\n", "14.90", false},
                      ReplyRow{"JustAbove", "+5.01000000E-02\n", "50.10", false},
                      ReplyRow{"Fraction", "0.0234", "23.40", true},
                      ReplyRow{"BelowOneMilliamp", "+5.00000000E-04\n", ".50", false},
                      ReplyRow{"NoReply", nullptr, "", false},
                      ReplyRow{"Garbled", "#@!OVLD", ".00", false},
                      ReplyRow{"CutExponent", "+2.3E", "2300.00", false},
                      ReplyRow{"Negative", "-2.30000000E-02\n", "-23.00", false},
                      ReplyRow{"Overflowing", "+9E999\n", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// This reading lies within the limits, so a row that uses it can fail only through the bus status,
// not through the value.
constexpr const char* kGoodReply = "+2.30000000E-02\n";

struct FailedCallRow {
  const char* name;
  // The measurement always talks to address 22, so a meter at 23 looks the same as one that is
  // switched off.
  int meterAddress;   // -1: switched off
  const char* reply;  // nullptr: the meter does not answer
  int ibsta;         // reported after every call that goes through
  int iberr;
  const char* why;
};

class FailedBusCalls : public CurrentTestTest, public ::testing::WithParamInterface<FailedCallRow> {};

// Later calls may fail as well, but benchTrouble keeps the first failure, since that one names the
// cause. In the NoAnswer row both sends go through, so there the Receive is the first to fail.
TEST_P(FailedBusCalls, FailTheTestAndTheFirstIsKeptWithItsReason) {
  const FailedCallRow& row = GetParam();
  meterAt(row.meterAddress);
  meterReplies(row.reply);
  busStatus(row.ibsta, row.iberr);
  const std::uint64_t t0 = loop().elapsed();
  // A leftover value shows that a failed measurement clears the field, rather than leaving an
  // earlier board's reading in the report.
  p.test.TestReport[8] = "old";
  CurrentTest(p);
  EXPECT_EQ(p.test.TestFailed, 1);
  EXPECT_EQ(p.test.TestReport[8], "");
  EXPECT_EQ(p.test.benchTrouble, std::string("Could not read the multimeter.\r\n\r\n") + row.why);
  // Every call is still made, and the relays go off on time.
  EXPECT_EQ(callsOnly(), (std::vector<std::string>{"Send(0,22,\"CONF:CURR:DC 500MA\",18,1)",
                                                   "Send(0,22,\"MEAS:CURR:DC? 100MA\",19,1)",
                                                   "Receive(0,22,48,1)", "EnableLocal(0,22)"}));
  EXPECT_EQ(writes(), (std::vector<Write>{{t0 + 2000, 642, 0}}));
  EXPECT_EQ(loop().elapsed(), t0 + 2500);
}

// Bit 15 of ibsta (0x8000) marks an error, and 0x4000 added to it marks a time-out, hence 0xC000
// for the meter that does not answer. An iberr without a known name is reported by its number.
INSTANTIATE_TEST_SUITE_P(
    Table, FailedBusCalls,
    ::testing::Values(
        FailedCallRow{"SwitchedOff", -1, kGoodReply, 0, 0,
                      "Send \"CONF:CURR:DC 500MA\" to address 22 failed: ENOL, no listener at the address "
                      "(ibsta 0x8000, iberr 2)"},
        FailedCallRow{"AtAnotherAddress", 23, kGoodReply, 0, 0,
                      "Send \"CONF:CURR:DC 500MA\" to address 22 failed: ENOL, no listener at the address "
                      "(ibsta 0x8000, iberr 2)"},
        FailedCallRow{"NoAnswer", 22, nullptr, 0, 0,
                      "Receive from address 22 failed: EABO, I/O aborted or timed out (ibsta 0xC000, iberr 6)"},
        FailedCallRow{"BusError", 22, kGoodReply, 0x8100, 14,
                      "Send \"CONF:CURR:DC 500MA\" to address 22 failed: EBUS, GPIB bus error (ibsta 0x8100, iberr 14)"},
        FailedCallRow{"UnknownError", 22, kGoodReply, 0x8000, 99,
                      "Send \"CONF:CURR:DC 500MA\" to address 22 failed: error 99 (ibsta 0x8000, iberr 99)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the error bit decides: 0x2100 is not zero, but its bit 15 is clear, so the reading counts.
TEST_F(CurrentTestTest, StatusBitsWithoutErrorAreNoFailure) {
  busStatus(0x2100, 0);  // END and CMPL: a read that ended as it should
  CurrentTest(p);
  EXPECT_EQ(p.test.TestFailed, 0);
  EXPECT_EQ(p.test.TestReport[8], "23.00");
  EXPECT_EQ(p.test.benchTrouble, "");
}

using RegistrationTest = BenchTest;

// This fixture does not call GpibSetup, so the first measurement has to register by itself.
TEST_F(RegistrationTest, RegistersOnceForAllLaterCalls) {
  CurrentTest(p);
  CurrentTest(p);
  int registrations = 0;
  // The prefix does not match "UnregisterGpibGlobalsForThread()", so registrations alone are
  // counted.
  for (const auto& c : gpibCalls) registrations += c.call.starts_with("Register") ? 1 : 0;
  EXPECT_EQ(registrations, 1);
  EXPECT_EQ(p.bench.vbib.GpibRegistered, 1);
}

// On a result of 1 the old registration is released and made again at once, which then gives 0.
// The second GpibSetup repeats the five bus calls but does not register again.
TEST_F(RegistrationTest, RegistrationAlreadyMadeIsTakenOver) {
  registerResult(1);
  GpibSetup(p);
  GpibSetup(p);
  const std::vector<std::string> expected{"RegisterGpibGlobalsForThread() -> 1",
                                          "UnregisterGpibGlobalsForThread()",
                                          "RegisterGpibGlobalsForThread() -> 0",
                                          "ibtmo(0,12)",
                                          "ibdev(0,22,0,12,1,0)",
                                          "ibclr(0)",
                                          "SendIFC(0)",
                                          "DevClear(0,10)",
                                          "ibtmo(0,12)",
                                          "ibdev(0,22,0,12,1,0)",
                                          "ibclr(0)",
                                          "SendIFC(0)",
                                          "DevClear(0,10)"};
  EXPECT_EQ(callsOnly(), expected);
  EXPECT_EQ(p.bench.vbib.GpibRegistered, 1);
}

// A failed registration does not hold back the bus call that prompted it, and the next call tries
// again. A result of 2 is followed by an unregister, a result of 7 is not.
TEST_F(RegistrationTest, FailedRegistrationMarksTheStatusAndIsTriedAgain) {
  registerResult(2);
  registerResult(7);
  std::int16_t ud = 0;
  auto& bus = p.bench.vbib;
  EXPECT_TRUE(bus.ibdev(0, 22, 0, 12, 1, 0, ud));
  EXPECT_EQ(bus.GpibRegistered, 0);
  // -32768 is 0x8000 in a signed 16-bit integer: the error bit alone.
  EXPECT_EQ(bus.GpibStatus, -32768);
  EXPECT_EQ(bus.GpibLongCountRaw, 0xDEAD37F0L);
  EXPECT_EQ(ud, 32);  // the library's descriptor cut to 16 bits
  EXPECT_TRUE(bus.ibclr(0));
  EXPECT_TRUE(bus.SendIFC(0));
  EXPECT_EQ(bus.GpibRegistered, 1);
  const std::vector<std::string> expected{"RegisterGpibGlobalsForThread() -> 2",
                                          "UnregisterGpibGlobalsForThread()",
                                          "ibdev(0,22,0,12,1,0)",
                                          "RegisterGpibGlobalsForThread() -> 7",
                                          "ibclr(0)",
                                          "RegisterGpibGlobalsForThread() -> 0",
                                          "SendIFC(0)"};
  EXPECT_EQ(callsOnly(), expected);
}

TEST_F(CurrentTestTest, StatusIsCopiedFromTheRegisteredVariables) {
  meterReplies(nullptr);
  CurrentTest(p);
  // The unanswered read: error and time-out bits; then the return to local.
  EXPECT_EQ(p.bench.vbib.GpibStatusRaw, 0);
  // Each call overwrites the status, and the measurement ends with a successful EnableLocal, so
  // the time-out can be seen only by reading once more directly.
  std::string reply(48, ' ');
  // The result is true although the read timed out, so callers must look at GpibStatus to learn
  // whether a call succeeded. The buffer keeps its blanks.
  EXPECT_TRUE(p.bench.vbib.Receive(0, 22, reply, 1));
  EXPECT_EQ(p.bench.vbib.GpibStatus, -16384);  // 0xC000: error and time-out
  EXPECT_EQ(reply, std::string(48, ' '));
}

class CurrentTestWithoutRegistration : public BenchTest {
 protected:
  CurrentTestWithoutRegistration() : BenchTest(Meter::ThreadQueries) {}
};

TEST_F(CurrentTestWithoutRegistration, TakesTheStatusFromThePerThreadQueries) {
  // Nothing has been asked of the meter yet, so this read times out; the measurement below sends
  // its query first and gets a value.
  std::string reply(48, ' ');
  EXPECT_TRUE(p.bench.vbib.Receive(0, 22, reply, 1));
  EXPECT_EQ(p.bench.vbib.GpibRegistered, 1);
  EXPECT_EQ(p.bench.vbib.GpibStatus, -16384);  // 0xC000: error and time-out
  CurrentTest(p);
  EXPECT_EQ(p.test.TestReport[8], "23.00");
  EXPECT_EQ(p.bench.vbib.GpibStatus, 0);
  EXPECT_EQ(p.bench.vbib.GpibCount, 0);
  // GpibRegistered is 1 here without any registration call having been made.
  for (const auto& c : gpibCalls) EXPECT_FALSE(c.call.starts_with("Register")) << c.call;
}

class CurrentTestWithoutMeterLibrary : public BenchTest {
 protected:
  CurrentTestWithoutMeterLibrary() : BenchTest(Meter::Missing) {}
};

TEST_F(CurrentTestWithoutMeterLibrary, FailsWithNoValueAndStillSwitchesTheRelaysOff) {
  // The window is fetched before the logs are cleared and t0 is taken, so that nothing its
  // start-up does counts towards the measurement.
  p.testForm();
  clearLogs();
  const std::uint64_t t0 = loop().elapsed();
  p.test.TestReport[8] = "old";
  // The waits do not depend on the bus calls succeeding: relays and return keep the same times as
  // with a working meter.
  CurrentTest(p);
  EXPECT_EQ(p.test.TestFailed, 1);
  EXPECT_EQ(p.test.TestReport[8], "");
  EXPECT_EQ(writes(), (std::vector<Write>{{t0 + 2000, 642, 0}}));
  EXPECT_EQ(loop().elapsed(), t0 + 2500);
  EXPECT_EQ(p.testForm().mousePointer(), forms::MousePointer::Default);
}

// An exception leaving GpibSetup would fail this test, so the missing library has to be absorbed
// inside it.
TEST_F(CurrentTestWithoutMeterLibrary, BusSetUpGoesOnPastEveryFailure) {
  GpibSetup(p);
  EXPECT_EQ(p.bench.vbib.GpibRegistered, 0);
}

struct Int16Row {
  const char* name;
  std::int64_t value;
  std::int16_t expected;
};
class LongToInt16Table : public ::testing::TestWithParam<Int16Row> {};
// The high word is dropped without any overflow check: 0x00018000 leaves 0x8000, which is -32768,
// and 0x7FFF0000 leaves 0.
TEST_P(LongToInt16Table, KeepsTheLowWordSigned) { EXPECT_EQ(LongToInt16(GetParam().value), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(Table, LongToInt16Table,
                         ::testing::Values(Int16Row{"Bit15Set", 0x00018000, -32768}, Int16Row{"Small", 0x1234, 0x1234},
                                           Int16Row{"AllOnes", 0xFFFFFFFF, -1}, Int16Row{"HighWordOnly", 0x7FFF0000, 0},
                                           Int16Row{"Negative", -2, -2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace prodtesting
