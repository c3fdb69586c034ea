/*
 * Checks the port, shift and word-part helpers of the lumox library on a simulated bus, and the
 * shared library by the names it exports. SetUp points the helpers' port access at the bus and
 * TearDown takes it away again, so a case outside the fixture starts with no bus installed. The
 * shift cases run from tables of value, count and result, one for 16 bits and one for 32. The last
 * case loads the library by path, so it installs and removes its bus through the loaded library's
 * own lmxSetPortIo.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "datapump/lumox.h"
#include "tests/support/shared_object.h"
#include "tests/support/sim_bus.h"

namespace {

using platform::PortWidth;
using testsupport::PortAccess;
using testsupport::SimBus;

// The helpers on a simulated bus with the fixture's relay latch at 0x280.
class PortHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    bus.attach(0x280, 4, latch);
    lmxSetPortIo(bus.ops());
  }
  void TearDown() override { lmxSetPortIo(nullptr); }

  SimBus bus;
  testsupport::LatchDevice latch{4};
};

TEST_F(PortHelpers, OutpWritesOneByteAndReturnsIt) {
  EXPECT_EQ(lmxoutp(0x283, 0x80), 0x80);
  // The low eight bits alone reach the port and come back: 0x105 becomes 0x05, and -1 becomes 0xFF
  // rather than a negative result.
  EXPECT_EQ(lmxoutp(0x282, 0x105), 0x05);
  EXPECT_EQ(lmxoutp(0x282, -1), 0xFF);
  // The leading 0 is the access time, which stays 0 because this bus was given no clock.
  const std::vector<PortAccess> expected{{0, true, 0x283, PortWidth::Byte, 0x80},
                                         {0, true, 0x282, PortWidth::Byte, 0x05},
                                         {0, true, 0x282, PortWidth::Byte, 0xFF}};
  EXPECT_EQ(bus.writes(), expected);
}

TEST_F(PortHelpers, InpZeroExtends) {
  // Index 1 of the latch answers at 0x280 + 1. A byte of 0xFF must read as 255, not as -1.
  latch.set(1, 0xFF);
  EXPECT_EQ(lmxinp(0x281), 255);
  latch.set(1, 0x7E);
  EXPECT_EQ(lmxinp(0x281), 0x7E);
}

TEST_F(PortHelpers, DoublewordsGoAsOneAccess) {
  EXPECT_EQ(lmxoutpd(0x280, 0xDEADBEEFu), 0xDEADBEEFu);
  const std::vector<PortAccess> expected{{0, true, 0x280, PortWidth::Dword, 0xDEADBEEFu}};
  EXPECT_EQ(bus.writes(), expected);
  EXPECT_EQ(lmxinpd(0x280), 0xDEADBEEFu);
}

TEST_F(PortHelpers, WithoutPortPermissionNothingIsWrittenAndReadsGiveAllOnes) {
  bus.setDenied(true);
  EXPECT_EQ(lmxoutp(0x283, 0x80), 0x80);
  // The returned 0x80 does not tell whether a write took place; the empty log does.
  EXPECT_TRUE(bus.log().empty());
  EXPECT_EQ(lmxinp(0x281), 0xFF);
  EXPECT_EQ(lmxinpd(0x280), 0xFFFFFFFFu);
}

TEST(PortHelpersDefault, WithoutRealAccessRequestedNoPortIsTouched) {
  // Under the tests SKYTALLY_PORTIO is never "real": the library must refuse
  // quietly instead of faulting on an in/out instruction.
  EXPECT_EQ(lmxoutp(0x283, 0x80), 0x80);
  EXPECT_EQ(lmxinp(0x283), 0xFF);
}

struct ShiftRow {
  // Becomes part of the gtest name, so it must be unique in its table and hold letters, digits or
  // underscores.
  const char* name;
  std::uint32_t value;
  // Positive counts shift left, negative ones right.
  std::int32_t count;
  std::uint32_t expected;
};

class BitShiftW : public ::testing::TestWithParam<ShiftRow> {};
TEST_P(BitShiftW, Shifts) {
  EXPECT_EQ(lmxBitShiftW(static_cast<std::uint16_t>(GetParam().value), GetParam().count), GetParam().expected);
}
// One step left drops bit 15, so 0x8001 gives 0x0002. Counts of 16 or more in either direction
// leave 0. INT32_MIN has no positive counterpart in 32 bits, so it cannot simply be negated into a
// right shift.
INSTANTIATE_TEST_SUITE_P(Table, BitShiftW,
                         ::testing::Values(ShiftRow{"LeftOne", 0x8001, 1, 0x0002},
                                           ShiftRow{"RightOne", 0x8001, -1, 0x4000},
                                           ShiftRow{"Zero", 0x8001, 0, 0x8001},
                                           ShiftRow{"LeftSixteen", 0x8001, 16, 0},
                                           ShiftRow{"RightSixteen", 0x8001, -16, 0},
                                           ShiftRow{"LeftFifteen", 0x0001, 15, 0x8000},
                                           ShiftRow{"RightFifteen", 0x8000, -15, 0x0001},
                                           ShiftRow{"LeftSeventeen", 0x8001, 17, 0},
                                           ShiftRow{"RightSeventeen", 0x8001, -17, 0},
                                           ShiftRow{"HugeCount", 0xFFFF, 0x7FFFFFFF, 0},
                                           ShiftRow{"HugeNegative", 0xFFFF, INT32_MIN, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

class BitShiftDW : public ::testing::TestWithParam<ShiftRow> {};
TEST_P(BitShiftDW, Shifts) {
  EXPECT_EQ(lmxBitShiftDW(GetParam().value, GetParam().count), GetParam().expected);
}
// C++ leaves a 32-bit shift by 32 or more undefined, and x86 uses the low five bits of the count,
// where 33 would act as 1. These rows demand 0 instead.
INSTANTIATE_TEST_SUITE_P(Table, BitShiftDW,
                         ::testing::Values(ShiftRow{"RightOneIsLogical", 0x80000001u, -1, 0x40000000u},
                                           ShiftRow{"LeftOne", 0x80000001u, 1, 0x00000002u},
                                           ShiftRow{"Zero", 0x80000001u, 0, 0x80000001u},
                                           ShiftRow{"LeftThirtyOne", 0x00000003u, 31, 0x80000000u},
                                           ShiftRow{"RightThirtyOne", 0x80000000u, -31, 0x00000001u},
                                           ShiftRow{"LeftThirtyTwo", 0xFFFFFFFFu, 32, 0},
                                           ShiftRow{"RightThirtyTwo", 0xFFFFFFFFu, -32, 0},
                                           ShiftRow{"LeftThirtyThree", 0xFFFFFFFFu, 33, 0},
                                           ShiftRow{"RightThirtyThree", 0xFFFFFFFFu, -33, 0},
                                           ShiftRow{"HugeNegative", 0xFFFFFFFFu, INT32_MIN, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WordParts, SplitsTheValue) {
  // The byte helpers split the low word, so the high byte here is 0x56 and not 0x12.
  EXPECT_EQ(lmxHIb(0x12345678u), 0x56u);
  EXPECT_EQ(lmxLOb(0x12345678u), 0x78u);
  EXPECT_EQ(lmxHIw(0x12345678u), 0x1234u);
  EXPECT_EQ(lmxLOw(0x12345678u), 0x5678u);
  EXPECT_EQ(lmxHIw(0xFFFF0000u), 0xFFFFu);  // no sign extension
}

TEST(EntryPoint, ReportsSuccessForEveryReason) {
  for (std::uint32_t reason = 0; reason < 4; ++reason) EXPECT_EQ(DllMain(nullptr, reason, nullptr), 1);
}

// The shared library itself, loaded by name as the program loads it.
TEST(LumoxLibrary, ExportsItsFunctionsByNameAndNothingElse) {
  // The sets are compared for equality, so a new export breaks this case just as a lost one does.
  const std::set<std::string> expected{
      "lmxoutp",          "lmxinp",          "lmxoutpd",         "lmxinpd",        "lmxBitShiftW",
      "lmxBitShiftDW",    "lmxHIb",          "lmxLOb",           "lmxHIw",         "lmxLOw",
      "DllMain",          "lmxSetPortIo",    "lmxSetHooks",      "HAL_Load",       "HAL_Unload",
      "HAL_SetBaseAddr",  "HAL_GetBit",      "HAL_SetBit",       "HAL_GetReg",     "HAL_SetReg",
      "HAL_GetBitTableIndex", "HAL_GetBitTableInfo", "HAL_PowerOnReset", "HAL_OffHook", "HAL_OnHook",
      "HAL_Rtc_Install",  "HAL_Rtc_Uninstall"};
  EXPECT_EQ(testsupport::exportedSymbols(SKYTALLY_LUMOX_PATH), expected);
}

TEST(LumoxLibrary, RelayWritesOfTheLoadedLibraryReachTheInstalledBus) {
  testsupport::SharedObject lib(SKYTALLY_LUMOX_PATH);
  SimBus bus;
  std::uint64_t now = 1000;
  bus.setClock([&] { return now; });
  lib.fn<decltype(lmxSetPortIo)>("lmxSetPortIo")(bus.ops());
  auto outp = lib.fn<decltype(lmxoutp)>("lmxoutp");
  // 643 and 642 are ports 0x283 and 0x282. The bus records the writes although no device is
  // attached there.
  EXPECT_EQ(outp(643, 0x80), 0x80);
  now = 1250;
  EXPECT_EQ(outp(642, 0x1FE), 0xFE);
  // The bus is declared after the library and is destroyed before it, so its operations are taken
  // out while it still exists.
  lib.fn<decltype(lmxSetPortIo)>("lmxSetPortIo")(nullptr);
  const std::vector<PortAccess> expected{{1000, true, 643, PortWidth::Byte, 0x80},
                                         {1250, true, 642, PortWidth::Byte, 0xFE}};
  EXPECT_EQ(bus.writes(), expected);
}

}  // namespace
