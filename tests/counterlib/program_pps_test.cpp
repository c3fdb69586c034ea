// The program's 1PPS logging on the real counter library (kvcnt95) over the
// simulated board: bound by name as the program binds it, opened and set up
// at the board's base port, and read on every Ea message of the timing
// receiver.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "commands/pps_log.h"
#include "link/receive_loop.h"
#include "tests/support/keldor_ea.h"
#include "tests/support/kvt_api.h"
#include "tests/support/kvt_board_model.h"
#include "tests/support/program_fixture.h"
#include "tests/support/sim_bus.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using testsupport::KeldorEaAt;

class ProgramOnRealCounter : public testsupport::ProgramTest {
 protected:
  ProgramOnRealCounter() : ProgramTest(skytally::Config{.keldorOption = true}) {
    // A copy of its own: the program never unloads a library it bound, and
    // the other tests load the library afresh each.
    std::filesystem::copy_file(SKYTALLY_KVCNT95_PATH, libPath);
    lib.emplace(libPath.string());
    k.emplace(*lib);
    bus.attach(0x300, testsupport::KvtBoardModel::kSpan, board);
    k->KvtSetPortIo(bus.ops());
    p.pps.counter.setFileName(libPath.string());
    p.nav();
    p.options().IO_Mode[0].setValue(true);
    p.options().GPSDataType[1].setValue(true);
    (void)p.gps().Comm1.setPortOpen(true);
  }
  ~ProgramOnRealCounter() override {
    k->KvtCloseAll();
    k->KvtSetPortIo(nullptr);
  }

  void receive(const Bytes& bytes) {
    port().arrive(bytes);
    skytally::link::ReceiveLoop(p);
  }
  std::string logText() {
    std::ifstream in(logPath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  testsupport::SimBus bus;
  testsupport::KvtBoardModel board;
  std::filesystem::path libPath = dir() / "libkvcnt95.so";
  std::filesystem::path logPath = dir() / "bench.pps";
  std::optional<testsupport::SharedObject> lib;
  std::optional<testsupport::KvtApi> k;
};

TEST_F(ProgramOnRealCounter, SetsTheBoardUpForTheIntervalToThe1PpsEdge) {
  ASSERT_EQ(skytally::commands::InitCounter(p), 0);
  EXPECT_TRUE(board.inSync);
  // The board opened and identified, initialised, set, then its error asked
  // for (and the answer requested).
  const std::vector<Bytes> expected{
      {0x12}, {0x1F}, {0x16}, {0x1F}, {0x0D}, {0x1F},  // firmware, hardware revision, id
      {0x8E, 0x00},                                    // init
      {0x82, 0x00},                                    // internal time base
      {0x84, 0x01},                                    // one measurement every cycle
      {0x88, 0x00},                                    // both inputs 1 Mohm
      {0x8A, 0x00},                                    // no gate
      {0x8C, 0x04},                                    // time interval from A to B
      {0x92, 0x00},                                    // rising edges
      {0xC2, 0x78, 0x05, 0x78, 0x05},                  // 1400 mV on both inputs
      {0xC4, 0x40, 0x42, 0x0F, 0x00},                  // a cycle of 1000000 us
      {0x0C}, {0x1F}};
  EXPECT_EQ(board.packets, expected);
  EXPECT_EQ(board.settings, (testsupport::KvtBoardModel::Settings{0, 1, 0, 0, 4, 0, 1400, 1400, 1000000}));
  EXPECT_TRUE(prompts().log().empty());
}

TEST_F(ProgramOnRealCounter, ASettingTheBoardRefusesIsShownAfterTheSetUp) {
  board.refuses = 0x92;
  prompts().expect("Counter Error #3: Data out of range");
  EXPECT_EQ(skytally::commands::InitCounter(p), -1);
  // Every setting was still sent: the board's own error is asked for at the end.
  ASSERT_GE(board.packets.size(), 4u);
  EXPECT_EQ(std::vector<Bytes>(board.packets.end() - 4, board.packets.end()),
            (std::vector<Bytes>{{0xC2, 0x78, 0x05, 0x78, 0x05}, {0xC4, 0x40, 0x42, 0x0F, 0x00}, {0x0C}, {0x1F}}));
}

TEST_F(ProgramOnRealCounter, LogsTheBoardsIntervalsAndShowsItsErrorText) {
  ASSERT_EQ(skytally::commands::InitCounter(p), 0);
  prompts().answerFile(logPath.string());
  ASSERT_TRUE(skytally::commands::Log1PpsFile(p));

  // 1333333.5 periods of 750 ns: a second and 125 ns, logged as 125 ns late.
  board.postResult(1333333, 0x8000);
  receive(KeldorEaAt(9, 5, 3));
  EXPECT_EQ(p.nav().LogFileNameStatus.caption(), "125.00 nS");
  // No result waiting: the placeholder.
  receive(KeldorEaAt(9, 5, 5));
  // The board reports its own error after a reading: shown with the library's text.
  board.boardError = 17;
  board.postResult(4000, 0);
  prompts().expect("Counter Error #17: ROM test");
  receive(KeldorEaAt(9, 5, 7));
  EXPECT_EQ(logText(),
            "DATE\tTIME\t1PPS(nS)\r\n\r\n"
            "03-07-2003\t09:05:03\t125.00\r\n"
            "03-07-2003\t09:05:05\t-- - --\r\n"
            "03-07-2003\t09:05:07\t3,000,000.00\r\n");
}

}  // namespace
