// The board's settings and the read time-out: the request each setting
// sends, the arguments refused before anything is sent, what the board
// itself refuses, and a read that ends at its time-out. Both
// builds run every case.
#include <cmath>
#include <functional>
#include <limits>

#include "tests/counterlib/kvt_fixture.h"

namespace kvttest {
namespace {

using Settings = testsupport::KvtBoardModel::Settings;

// One setter call paired with the exact bytes it must send. The call takes the API as a parameter,
// so the same row runs against whichever build the test was started with.
struct SettingRow {
  const char* name;
  std::function<std::int16_t(const testsupport::KvtApi&)> call;
  Bytes packet;
};

class Setting : public KvtTest {};

TEST_P(Setting, SendsItsRequestAndTheBoardTakesIt) {
  initOne();
  // Without a reference the board would refuse the external oscillator with error 10, and the
  // boardError check of that row would fail.
  board.reference = true;
  // Multi-byte values go out low byte first: 1.4 V is 1400 mV, 0x0578, sent as 78 05, and -0.25 V
  // is -250 mV, 0xFF06 in two's complement, sent as 06 FF. Cycles are sent in microseconds as 32
  // bits.
  const SettingRow rows[] = {
      {"InternalOscillator", [](const auto& k) { return k.KVT_CTR_osc(KVT_OSC_INTERNAL); }, {0x82, 0x00}},
      {"ExternalOscillator", [](const auto& k) { return k.KVT_CTR_osc(KVT_OSC_EXTERNAL); }, {0x82, 0x01}},
      {"PacedByCycle", [](const auto& k) { return k.KVT_CTR_pace(KVT_PACE_CYCLE); }, {0x84, 0x01}},
      {"FiftyOhmBoth", [](const auto& k) { return k.KVT_CTR_imp(KVT_INPUT_A | KVT_INPUT_B); }, {0x88, 0x03}},
      {"GateInput", [](const auto& k) { return k.KVT_CTR_gate(KVT_GATE_INPUT); }, {0x8A, 0x01}},
      {"TimeInterval", [](const auto& k) { return k.KVT_CTR_func(KVT_FUNC_TIME_INTERVAL); }, {0x8C, 0x04}},
      {"FallingOnB", [](const auto& k) { return k.KVT_CTR_slope(KVT_INPUT_B); }, {0x92, 0x02}},
      {"Levels", [](const auto& k) { return k.KVT_CTR_trig(1.4, -0.25); }, {0xC2, 0x78, 0x05, 0x06, 0xFF}},
      {"LevelLimits", [](const auto& k) { return k.KVT_CTR_trig(5.0, -5.0); }, {0xC2, 0x88, 0x13, 0x78, 0xEC}},
      {"NearestMillivolt", [](const auto& k) { return k.KVT_CTR_trig(0.0015, -0.0004); }, {0xC2, 0x02, 0x00, 0x00, 0x00}},
      {"OneSecond", [](const auto& k) { return k.KVT_CTR_cycle(1.0); }, {0xC4, 0x40, 0x42, 0x0F, 0x00}},
      {"ShortestCycle", [](const auto& k) { return k.KVT_CTR_cycle(1e-6); }, {0xC4, 0x01, 0x00, 0x00, 0x00}},
      {"LongestCycle", [](const auto& k) { return k.KVT_CTR_cycle(4294.967295); }, {0xC4, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  // Row order matters: the check after the loop expects the value of the last row of each setting,
  // for example 2 mV and 0 mV from NearestMillivolt.
  for (const SettingRow& row : rows) {
    SCOPED_TRACE(row.name);
    board.packets.clear();
    EXPECT_EQ(row.call(k), 0);
    EXPECT_EQ(board.packets, std::vector<Bytes>{row.packet});
    EXPECT_EQ(board.boardError, 0);
  }
  // The board holds the last of each.
  EXPECT_EQ(board.settings, (Settings{1, 1, 3, 1, 4, 2, 2, 0, 0xFFFFFFFF}));
}

TEST_P(Setting, AnArgumentOutOfRangeIsRefusedAndNothingIsSent) {
  // Every ordered comparison with NaN is false, so a range check that only looks for too small or
  // too large would let it through.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The values sit just past each limit. 0x104 has the valid function 4 in its low byte, so it
  // catches a check made after narrowing to a byte. 0.9e-6 s would round to 1 us, and 4294.9673 s
  // is 4294967300 us, above the 32-bit maximum of 4294967295.
  const std::function<std::int16_t(const testsupport::KvtApi&)> calls[] = {
      [](const auto& k) { return k.KVT_CTR_osc(2); },
      [](const auto& k) { return k.KVT_CTR_pace(2); },
      [](const auto& k) { return k.KVT_CTR_imp(4); },
      [](const auto& k) { return k.KVT_CTR_gate(2); },
      [](const auto& k) { return k.KVT_CTR_func(3); },
      [](const auto& k) { return k.KVT_CTR_func(0x104); },
      [](const auto& k) { return k.KVT_CTR_slope(4); },
      [](const auto& k) { return k.KVT_CTR_trig(5.001, 0); },
      [](const auto& k) { return k.KVT_CTR_trig(0, -5.001); },
      [nan](const auto& k) { return k.KVT_CTR_trig(nan, 0); },
      [](const auto& k) { return k.KVT_CTR_cycle(0); },
      [](const auto& k) { return k.KVT_CTR_cycle(0.9e-6); },
      [](const auto& k) { return k.KVT_CTR_cycle(4294.9673); },
      [nan](const auto& k) { return k.KVT_CTR_cycle(nan); },
      [](const auto& k) { return k.KVT_CTR_timeout(-0.001); },
      [](const auto& k) { return k.KVT_CTR_timeout(3600.001); },
      [nan](const auto& k) { return k.KVT_CTR_timeout(nan); },
  };
  initOne();
  for (std::size_t i = 0; i < std::size(calls); ++i) {
    SCOPED_TRACE(i);
    // The error word keeps its first error, so without this clear a later call could return the
    // range error left by an earlier one and pass wrongly.
    k.KVT_CTR_clr();
    board.packets.clear();
    EXPECT_EQ(calls[i](k), KVT_ERR_RANGE);
    EXPECT_TRUE(board.packets.empty());
  }
}

TEST_P(Setting, WhatTheBoardRefusesIsItsOwnError) {
  initOne();
  // The external oscillator with no reference at the board's input.
  EXPECT_EQ(k.KVT_CTR_osc(KVT_OSC_EXTERNAL), 0);
  // The setter itself returned 0, because a refusal by the board only shows once its error is
  // asked for.
  EXPECT_EQ(k.KVT_CTR_rd_err(), 10);
  EXPECT_EQ(board.settings.oscillator, 0);
  // A later setting keeps the first error in the word.
  board.refuses = 0xC4;
  // The 10 is the old error still held in the word, not the answer to this request. Only after the
  // clear does the same call return 0 and the board's new error 3 come out.
  EXPECT_EQ(k.KVT_CTR_cycle(1.0), 10);
  k.KVT_CTR_clr();
  EXPECT_EQ(k.KVT_CTR_cycle(1.0), 0);
  EXPECT_EQ(k.KVT_CTR_rd_err(), 3);
}

TEST_P(Setting, AReadWithATimeOutEndsWithTheTimeoutError) {
  initOne();
  EXPECT_EQ(k.KVT_CTR_timeout(0.02), 0);
  // A value other than zero, so that the 0.0 expected below proves that the failed read wrote the
  // result.
  double seconds = 42;
  EXPECT_EQ(k.KVT_CTR_rd(&seconds), KVT_ERR_TIMEOUT);
  EXPECT_EQ(seconds, 0.0);
  char text[KVT_ERR_TEXT_SIZE];
  k.KVT_CTR_err_to_str(KVT_ERR_TIMEOUT, text);
  EXPECT_STREQ(text, "Timeout");

  // A result that waits is read all the same.
  k.KVT_CTR_clr();
  // The second argument is a fraction of a period in 65536ths: 0x8000 is one half, and 1333333.5
  // periods of 750 ns make 1.000000125 s.
  board.postResult(1333333, 0x8000);
  EXPECT_EQ(k.KVT_CTR_rd(&seconds), 0);
  EXPECT_DOUBLE_EQ(seconds, 1.000000125);

  // The board's initialisation takes the time-out away: the status budget again.
  EXPECT_EQ(k.KVT_CTR_init(), 0);
  EXPECT_EQ(k.KVT_CTR_rd(&seconds), KVT_ERR_NO_RESPONSE);
}

INSTANTIATE_TEST_SUITE_P(Builds, Setting, ::testing::Values(Build::Direct, Build::Driver), buildName);

}  // namespace
}  // namespace kvttest
