// The port layer: operation lists, single and block transfers, the driver's
// requests, and what each build exports.
#include <cerrno>
#include <numeric>

#include "tests/counterlib/kvt_fixture.h"

namespace kvttest {
namespace {

using platform::PortWidth;
using testsupport::PortAccess;

// A register file at a board of 16 ports (id 7, not the standard board).
class PortLayer : public KvtTest {
 protected:
  // Ports 0x340 to 0x34F, clear of the fixture's own board at 0x300.
  static constexpr std::uint16_t kRegs = 0x340;

  // The device is registered before KvtOpen because the driver build compares the base and id it
  // reports with those asked for. Selecting board 3 directs the calls that name no board to it.
  void SetUp() override {
    bus.attach(kRegs, 16, regs);
    driver.addDevice(3, kRegs, 7);
    ASSERT_EQ(k.KvtOpen(3, kRegs, 7), 1);
    ASSERT_EQ(k.KvtSelect(3), 1);
    bus.clearLog();
  }

  testsupport::LatchDevice regs{16};
};

TEST_P(PortLayer, AWriteWithAutoIncrementWalksThePorts) {
  const KvtPortOp op{KVT_OP_WRITE | KVT_OP_AUTOINC, kRegs, 3};
  const std::uint8_t src[] = {0xA1, 0xA2, 0xA3};
  // The result counts the bytes stored in the destination, so a list that only writes gives 0.
  EXPECT_EQ(k.KvtCmd(1, &op, src, nullptr), 0);
  const std::vector<PortAccess> expected{{0, true, kRegs, PortWidth::Byte, 0xA1},
                                         {0, true, kRegs + 1, PortWidth::Byte, 0xA2},
                                         {0, true, kRegs + 2, PortWidth::Byte, 0xA3}};
  EXPECT_EQ(bus.writes(), expected);
}

TEST_P(PortLayer, ReadsStoreBytesAndWordsAndCountThem) {
  regs.set(4, 0x34);
  regs.set(5, 0x56);
  regs.set(6, 0xBEEF);
  // Two bytes from ports 4 and 5, then one word from port 6. Both operations fill the same
  // destination one after the other, 2 + 2 = 4 bytes, with the word's low byte first.
  const KvtPortOp ops[] = {{KVT_OP_READ | KVT_OP_AUTOINC, kRegs + 4, 2}, {KVT_OP_READ | KVT_OP_WORDS, kRegs + 6, 1}};
  std::uint8_t dst[4] = {};
  EXPECT_EQ(k.KvtCmd(2, ops, nullptr, dst), 4);
  EXPECT_EQ(Bytes(dst, dst + 4), (Bytes{0x34, 0x56, 0xEF, 0xBE}));
}

TEST_P(PortLayer, ATestWhoseConditionHoldsEndsTheList) {
  regs.set(1, 0x02);
  // Stop when bit 1 is set; the write after it must not happen.
  const KvtPortOp ops[] = {{KVT_OP_READ, kRegs + 2, 1}, {KVT_OP_TEST, kRegs + 1, 1}, {KVT_OP_WRITE, kRegs, 1}};
  // The one source byte serves twice: as the mask for the test and, if the list goes on, as the
  // value written.
  const std::uint8_t src[] = {0x02};
  std::uint8_t dst[1] = {};
  // Ending early is not an error: the byte already read is still counted.
  EXPECT_EQ(k.KvtCmd(3, ops, src, dst), 1);
  EXPECT_TRUE(bus.writes().empty());

  regs.set(1, 0x00);  // now it does not hold: the list goes on
  EXPECT_EQ(k.KvtCmd(3, ops, src, dst), 1);
  const std::vector<PortAccess> expected{{0, true, kRegs, PortWidth::Byte, 0x02}};
  EXPECT_EQ(bus.writes(), expected);  // the mask byte, as the source was not advanced
}

TEST_P(PortLayer, APollThatNeverEndsGivesUp) {
  regs.set(1, 0x01);
  // Without KVT_OP_UNTIL_SET a poll waits for the masked bit to clear. Bit 0 stays set, so this
  // one runs out and returns -1, while the second poll is satisfied by the same value.
  const KvtPortOp op{KVT_OP_POLL, kRegs + 1, 1};
  const std::uint8_t mask[] = {0x01};
  EXPECT_EQ(k.KvtCmd(1, &op, mask, nullptr), -1);
  const KvtPortOp untilSet{KVT_OP_POLL | KVT_OP_UNTIL_SET, kRegs + 1, 1};
  EXPECT_EQ(k.KvtCmd(1, &untilSet, mask, nullptr), 0);
}

TEST_P(PortLayer, PortsOutsideTheBoardAndUnknownKindsAreRefused) {
  const std::uint8_t src[] = {0x11};
  // Port 0x33F, one below the board's first.
  const KvtPortOp below{KVT_OP_WRITE, kRegs - 1, 1};
  EXPECT_EQ(k.KvtCmd(1, &below, src, nullptr), -1);
  const KvtPortOp unknown{5, kRegs, 1};
  EXPECT_EQ(k.KvtCmd(1, &unknown, src, nullptr), -1);
  // A null list with a count of 1 is refused rather than read.
  EXPECT_EQ(k.KvtCmd(1, nullptr, src, nullptr), -1);
  EXPECT_TRUE(bus.writes().empty());
}

TEST_P(PortLayer, SingleAndBlockTransfersUseOffsetsFromTheBase) {
  // Offset 2 is port 0x342; KvtCmd, by contrast, takes full port addresses.
  k.KvtOutp(2, 0x5A);
  EXPECT_EQ(k.KvtInp(2), 0x5A);
  k.KvtOutpw(8, 0x1234);
  EXPECT_EQ(k.KvtInpw(8), 0x1234);
  const std::uint8_t block[] = {1, 2, 3};
  EXPECT_EQ(k.KvtBlockOutp(3, block, 3), 3);
  // All three bytes went to port 3 in turn, so the latch keeps the last one.
  EXPECT_EQ(regs.value(3), 3u);  // a block goes to one port
  EXPECT_EQ(bus.writesTo(kRegs + 3).size(), 3u);
  std::uint16_t words[2] = {};
  // The result counts words, not bytes: two words give 2.
  EXPECT_EQ(k.KvtBlockInpw(8, words, 2), 2);
  EXPECT_EQ(words[0], 0x1234);
}

TEST_P(PortLayer, NothingIsReachedWithoutASelectedBoard) {
  // Closing the selected board also ends its selection, and a closed board cannot be selected
  // again.
  k.KvtClose(3);
  EXPECT_EQ(k.KvtSelect(3), 0);
  // A single read has no separate error result: 0xFF is also what a port could really hold. Block
  // transfers return -1 instead.
  EXPECT_EQ(k.KvtInp(0), 0xFF);
  const std::uint8_t block[] = {1};
  EXPECT_EQ(k.KvtBlockOutp(0, block, 1), -1);
  EXPECT_TRUE(bus.log().empty());
}

INSTANTIATE_TEST_SUITE_P(Builds, PortLayer, ::testing::Values(Build::Direct, Build::Driver), buildName);

// The driver channel's own cases.
class DriverLayer : public PortLayer {};

TEST_P(DriverLayer, TheIdentifyReplyMustMatch) {
  driver.addDevice(4, 0x380, 200);
  // The device reports base 0x384 where 0x380 was asked for; device 5 below reports the right base
  // but id 300 instead of 200. Either mismatch refuses the open.
  driver.misreport(4, 0x384, std::nullopt);
  EXPECT_EQ(k.KvtOpen(4, 0x380, 200), 0);
  driver.addDevice(5, 0x380, 200);
  driver.misreport(5, std::nullopt, 300);
  EXPECT_EQ(k.KvtOpen(5, 0x380, 200), 0);
  // A refused open must give its handle back; the one left comes from SetUp.
  EXPECT_EQ(driver.openHandles(), 1);  // board 3 only
  // Device 6 was never added, so the open itself fails and leaves a system error.
  EXPECT_EQ(k.KvtOpen(6, 0x380, 200), 0);
  EXPECT_EQ(k.KvtLastSystemError(), ENOENT);
}

TEST_P(DriverLayer, LongTransfersGoInChunksOf255) {
  std::vector<std::uint8_t> data(300);
  std::iota(data.begin(), data.end(), std::uint8_t{0});
  const KvtPortOp op{KVT_OP_WRITE, kRegs + 2, 300};
  EXPECT_EQ(k.KvtCmd(1, &op, data.data(), nullptr), 0);
  const auto requests = driver.requestsWith(KVT_IOCTL_COMMAND);
  ASSERT_EQ(requests.size(), 1u);
  const Bytes& in = requests[0].in;
  // A two-byte chunk count, two chunk entries of three bytes each, then the data.
  ASSERT_EQ(in.size(), 2u + 6u + 300u);
  // The count 2, low byte first, then kind, offset and length for each chunk: 255 + 45 = 300. Both
  // chunks name offset 2 because the operation does not auto-increment.
  EXPECT_EQ(Bytes(in.begin(), in.begin() + 8), (Bytes{2, 0, 0x01, 2, 255, 0x01, 2, 45}));
  EXPECT_EQ(Bytes(in.begin() + 8, in.end()), data);
  EXPECT_EQ(bus.writesTo(kRegs + 2).size(), 300u);
}

TEST_P(DriverLayer, AutoIncrementChunksStartWhereTheLastEnded) {
  // Words from offset 0: the second chunk starts 510 ports on, beyond what
  // one byte of offset holds, so the list is refused before anything moves.
  std::vector<std::uint16_t> words(300);
  const KvtPortOp op{KVT_OP_WRITE | KVT_OP_WORDS | KVT_OP_AUTOINC, kRegs, 300};
  EXPECT_EQ(k.KvtCmd(1, &op, words.data(), nullptr), -1);
  EXPECT_TRUE(driver.requestsWith(KVT_IOCTL_COMMAND).empty());
}

TEST_P(DriverLayer, TheRequestGrowsPastItsFirstKilobyte) {
  // By the layout above this takes 8 chunks (7 x 255 + 215) and 2 + 24 + 2000 = 2026 bytes.
  std::vector<std::uint8_t> data(2000);
  // Because 7 is odd, the values repeat only every 256 bytes, so a chunk of 255 sent twice or left
  // out shows up in the comparison.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  const KvtPortOp op{KVT_OP_WRITE, kRegs, 2000};
  EXPECT_EQ(k.KvtCmd(1, &op, data.data(), nullptr), 0);
  const auto writes = bus.writesTo(kRegs);
  ASSERT_EQ(writes.size(), 2000u);
  for (std::size_t i = 0; i < data.size(); ++i) ASSERT_EQ(writes[i].value, data[i]) << i;
}

TEST_P(DriverLayer, AFailedRequestKeepsItsSystemError) {
  // The value 0xFF alone does not reveal the failure; KvtLastSystemError is where the caller finds
  // the cause.
  driver.failNextRequest(EIO);
  EXPECT_EQ(k.KvtInp(0), 0xFF);
  EXPECT_EQ(k.KvtLastSystemError(), EIO);
}

// Driver build only, since these cases look at the requests and handles of the simulated driver.
INSTANTIATE_TEST_SUITE_P(Builds, DriverLayer, ::testing::Values(Build::Driver), buildName);

TEST(DirectLayer, AnotherBoardsPortsAreOutOfReach) {
  testsupport::SimBus bus;
  testsupport::LatchDevice regs(32);
  // The simulated device covers 32 ports, so 0x304 would answer on the bus. The refusal therefore
  // comes from the library's own range check.
  bus.attach(0x300, 32, regs);
  testsupport::SharedObject lib(SKYTALLY_KVCNT95_PATH);
  testsupport::KvtApi k(lib);
  k.KvtSetPortIo(bus.ops());
  ASSERT_EQ(k.KvtOpen(0, 0x300, 200), 1);  // the standard board spans 4 ports
  ASSERT_EQ(k.KvtSelect(0), 1);
  const std::uint8_t src[] = {1};
  const KvtPortOp inside{KVT_OP_WRITE, 0x303, 1};
  const KvtPortOp outside{KVT_OP_WRITE, 0x304, 1};
  EXPECT_EQ(k.KvtCmd(1, &inside, src, nullptr), 0);
  EXPECT_EQ(k.KvtCmd(1, &outside, src, nullptr), -1);
  EXPECT_EQ(bus.writes().size(), 1u);
  // A port refused by the range check is not a system error.
  EXPECT_EQ(k.KvtLastSystemError(), 0);
}

TEST(DirectLayer, WithoutPortAccessEveryBoardIsMissing) {
  // No bus installed and no real access asked for: nothing is touched.
  testsupport::SharedObject lib(SKYTALLY_KVCNT95_PATH);
  testsupport::KvtApi k(lib);
  EXPECT_EQ(k.KVT_CTR_init_drv(0x300, 1), KVT_ERR_NOT_FOUND);
  // The failed opening leaves no board selected, so the read gives 0xFF.
  EXPECT_EQ(k.KvtInp(0), 0xFF);
}

TEST(DriverBuild, WithoutADriverEveryBoardIsMissing) {
  ::setenv("SKYTALLY_KVTDEV", "/nonexistent/kvtdev%d", 1);
  // No driver channel is installed here, so the library goes by the device path in the
  // environment. That path does not exist, hence ENOENT below.
  testsupport::SharedObject lib(SKYTALLY_KVCNTNT_PATH);
  testsupport::KvtApi k(lib);
  EXPECT_EQ(k.KVT_CTR_init_drv(0x300, 1), KVT_ERR_NOT_FOUND);
  EXPECT_EQ(k.KvtLastSystemError(), ENOENT);
  ::unsetenv("SKYTALLY_KVTDEV");
}

class Exports : public ::testing::TestWithParam<Build> {};

TEST_P(Exports, EveryFunctionByNameAndNothingElse) {
  const auto names = testsupport::exportedSymbols(libraryPath(GetParam()));
  // Comparing whole sets catches a missing name as well as an extra one, and both builds are held
  // to the same list.
  std::set<std::string> expected;
// SKYTALLY_KVT_EXPORTS applies the macro it is given to each function name; here each name becomes
// a string in the set.
#define SKYTALLY_KVT_NAME(name) expected.insert(#name);
  SKYTALLY_KVT_EXPORTS(SKYTALLY_KVT_NAME)
#undef SKYTALLY_KVT_NAME
  EXPECT_EQ(names, expected);
}

INSTANTIATE_TEST_SUITE_P(Builds, Exports, ::testing::Values(Build::Direct, Build::Driver), buildName);

}  // namespace
}  // namespace kvttest
