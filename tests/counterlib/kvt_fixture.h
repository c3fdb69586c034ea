#pragma once
// Both builds of the counter library, each freshly loaded per test, on a
// simulated bus with a board model at 0x300: kvcnt95 reaches the bus itself,
// kvcntnt through the simulated driver.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/support/kvt_api.h"
#include "tests/support/kvt_board_model.h"
#include "tests/support/kvt_driver_sim.h"
#include "tests/support/sim_bus.h"

namespace kvttest {

enum class Build { Direct, Driver };

inline std::string buildName(const ::testing::TestParamInfo<Build>& info) {
  return info.param == Build::Direct ? "kvcnt95" : "kvcntnt";
}

inline const char* libraryPath(Build build) {
  return build == Build::Direct ? SKYTALLY_KVCNT95_PATH : SKYTALLY_KVCNTNT_PATH;
}

class KvtTest : public ::testing::TestWithParam<Build> {
 protected:
  static constexpr std::uint16_t kBase = 0x300;
  static constexpr std::uint16_t kData = kBase;
  static constexpr std::uint16_t kStatus = kBase + 1;

  KvtTest() : lib(libraryPath(GetParam())), k(lib) {
    addBoard(board, 0);
    if (direct()) {
      k.KvtSetPortIo(bus.ops());
    } else {
      k.KvtSetDriverChannel(driver.ops());
    }
  }

  bool direct() const { return GetParam() == Build::Direct; }
  // Another board model as board number `index` (data port base + 4 x index).
  void addBoard(testsupport::KvtBoardModel& model, int index) {
    const auto port = static_cast<std::uint16_t>(kBase + 4 * index);
    bus.attach(port, testsupport::KvtBoardModel::kSpan, model);
    driver.addDevice(index, port, 200);
  }
  // Status polls a build makes where the direct one reads 100000 times.
  int statusBudget() const { return direct() ? 100000 : 1000; }
  // One board up and selected, the bus log cleared.
  void initOne() {
    ASSERT_EQ(k.KVT_CTR_init_drv(kBase, 1), 0);
    board.packets.clear();
    bus.clearLog();
  }
  std::int16_t word() {
    char text[KVT_ERR_TEXT_SIZE];
    return k.KVT_CTR_err_to_str(0, text);
  }
  std::vector<std::uint8_t> dataWrites() const {
    std::vector<std::uint8_t> out;
    for (const auto& w : bus.writesTo(kData)) out.push_back(static_cast<std::uint8_t>(w.value));
    return out;
  }

  testsupport::SimBus bus;
  testsupport::KvtBoardModel board;
  testsupport::KvtDriverSim driver{bus};
  testsupport::SharedObject lib;
  testsupport::KvtApi k;
};

using Bytes = std::vector<std::uint8_t>;

}  // namespace kvttest
