// The counter board's set-up for 1PPS logging on the simulated counter
// library: every setting in its order, and the first error that stops it.
#include <gtest/gtest.h>

#include <string>

#include "commands/pps_log.h"
#include "tests/support/program_fixture.h"
#include "tests/support/sim_counter.h"

namespace {

using skytally::commands::InitCounter;

// The journal of a set-up in which no setting fails, calls in order and parted by single blanks.
// The tests append the calls expected after it. The failure table below spells out beginnings of
// this same text, so a changed or moved setting has to be changed in both.
constexpr const char* kSetUp =
    "init_drv(768,1) init osc(0) pace(1) imp(0) gate(0) func(4) slope(0) trig(1.4,1.4) cycle(1)";

class CounterSetUp : public testsupport::ProgramTest {
 protected:
  CounterSetUp() : ProgramTest(skytally::Config{.keldorOption = true}) {
    // Points the program at the simulated library before a test calls InitCounter, so that the
    // calls land in the journal of `counter`.
    p.pps.counter.setFileName(testsupport::SimCounter::path());
  }
  testsupport::SimCounter counter;
};

// The board's error is read once, after the last setting. With none to report, err_to_str is not
// called and no box appears.
TEST_F(CounterSetUp, SetsTheBoardForTheIntervalToThe1PpsEdgeThenAsksItsError) {
  EXPECT_EQ(InitCounter(p), 0);
  EXPECT_EQ(counter.journal(), std::string(kSetUp) + " rd_err");
  EXPECT_TRUE(prompts().log().empty());
}

// All settings succeed here, so the journal holds the full set-up. Error 3 only turns up in the
// closing rd_err and still makes the result -1.
TEST_F(CounterSetUp, AnErrorTheBoardReportsAfterwardsIsShown) {
  counter.boardError(3);
  prompts().expect("Counter Error #3: Data out of range");
  EXPECT_EQ(InitCounter(p), -1);
  EXPECT_EQ(counter.journal(), std::string(kSetUp) + " rd_err err_to_str(3)");
}

struct FailingStep {
  const char* name;  // the call that fails
  const char* journal;
};

class CounterSetUpStops : public CounterSetUp, public ::testing::WithParamInterface<FailingStep> {};

// The failing call is itself journalled, then rd_err and err_to_str follow at once. For "gate" the
// journal has gate(0) but no func, slope, trig or cycle.
TEST_P(CounterSetUpStops, AtTheFirstFailingSettingAndShowsIt) {
  counter.settingError(GetParam().name, 102);
  prompts().expect("Counter Error #102: Data out of range");
  EXPECT_EQ(InitCounter(p), -1);
  EXPECT_EQ(counter.journal(), GetParam().journal);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CounterSetUpStops,
    ::testing::Values(
        FailingStep{"osc", "init_drv(768,1) init osc(0) rd_err err_to_str(102)"},
        FailingStep{"pace", "init_drv(768,1) init osc(0) pace(1) rd_err err_to_str(102)"},
        FailingStep{"imp", "init_drv(768,1) init osc(0) pace(1) imp(0) rd_err err_to_str(102)"},
        FailingStep{"gate", "init_drv(768,1) init osc(0) pace(1) imp(0) gate(0) rd_err err_to_str(102)"},
        FailingStep{"func", "init_drv(768,1) init osc(0) pace(1) imp(0) gate(0) func(4) rd_err err_to_str(102)"},
        FailingStep{"slope",
                    "init_drv(768,1) init osc(0) pace(1) imp(0) gate(0) func(4) slope(0) rd_err err_to_str(102)"},
        FailingStep{"trig",
                    "init_drv(768,1) init osc(0) pace(1) imp(0) gate(0) func(4) slope(0) trig(1.4,1.4) rd_err "
                    "err_to_str(102)"},
        FailingStep{"cycle",
                    "init_drv(768,1) init osc(0) pace(1) imp(0) gate(0) func(4) slope(0) trig(1.4,1.4) cycle(1) "
                    "rd_err err_to_str(102)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
