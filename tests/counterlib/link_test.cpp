// The byte link: packets out with their handshake, responses in, and every
// wait giving up with its code when the board does not answer.
#include "tests/counterlib/kvt_fixture.h"

namespace kvttest {
namespace {

class Link : public KvtTest {
 protected:
  // Each test starts with an empty bus log, so the read and write counts below belong to the call
  // under test alone.
  void SetUp() override { initOne(); }
};

TEST_P(Link, APacketGoesOutWithItsEndByteEachAfterTheBoardIsFree) {
  // Three busy reads before each byte force the sender to wait rather than find the board free at
  // once.
  board.busyReadsPerByte = 3;
  const std::uint8_t packet[] = {0x0C};
  EXPECT_EQ(k.KVT_CTR_send51(1, packet), 0);
  EXPECT_EQ(dataWrites(), (Bytes{0x0C, 0xFF}));
  // Every write follows a status read that showed bit 0 clear.
  std::optional<std::uint32_t> lastStatus;
  for (const auto& a : bus.log()) {
    if (!a.write && a.port == kStatus) lastStatus = a.value;
    if (a.write && a.port == kData) {
      ASSERT_TRUE(lastStatus.has_value());
      EXPECT_EQ(*lastStatus & 0x01, 0u);
      // Forgetting the status after a write means one reading cannot cover two bytes: 0x0C and the
      // added 0xFF each need their own.
      lastStatus.reset();
    }
  }
}

TEST_P(Link, ABoardThatStaysBusyFailsTheSend) {
  // Bit 0 never clears, so the board never looks free and not even the first byte goes out.
  board.stuckSet = 0x01;
  const std::uint8_t packet[] = {0x86, 0x00};
  EXPECT_EQ(k.KVT_CTR_send51(2, packet), KVT_ERR_SEND);
  EXPECT_TRUE(dataWrites().empty());
  EXPECT_EQ(bus.readsOf(kStatus), 100000u);  // the direct build's budget; the driver's is the same
}

TEST_P(Link, AResponseIsAskedForAndStoredWhole) {
  const std::uint8_t packet[] = {0x0C};
  // Set before the send, because the board makes its answer when the packet arrives.
  board.nextReply = Bytes{0x04, 0x12, 0x34, 0xFF};
  ASSERT_EQ(k.KVT_CTR_send51(1, packet), 0);
  // Drops the send's own writes, so the 0x1F and 0xFF seen below can only be the request made by
  // the receive.
  bus.clearLog();
  std::uint8_t response[KVT_RESPONSE_SIZE] = {};
  EXPECT_EQ(k.KVT_CTR_recv51(response), 0);
  EXPECT_EQ(dataWrites(), (Bytes{0x1F, 0xFF}));
  // The length byte counts itself and the end byte: 0x04 covers 04 12 34 FF.
  EXPECT_EQ(Bytes(response, response + 4), (Bytes{0x04, 0x12, 0x34, 0xFF}));
}

struct BadReply {
  const char* name;
  Bytes reply;
  std::int16_t code;
};

class LinkBadReply : public KvtTest {};

TEST_P(LinkBadReply, IsRefusedWithItsCode) {
  initOne();
  // The first row's length, 0x19, is 25, one above the limit. In the last row the length 3 puts
  // the end byte third, where 0xFE stands instead of 0xFF.
  for (const BadReply& row : {BadReply{"LengthAbove24", {0x19, 1, 2, 3, 0xFF}, KVT_ERR_RECEIVE},
                              BadReply{"LengthZero", {0x00, 0xFF}, KVT_ERR_RECEIVE},
                              BadReply{"NoEndByte", {0x03, 0x01, 0xFE}, KVT_ERR_BAD_END}}) {
    k.KVT_CTR_clr();
    board.nextReply = row.reply;
    const std::uint8_t packet[] = {0x0C};
    ASSERT_EQ(k.KVT_CTR_send51(1, packet), 0);
    std::uint8_t response[KVT_RESPONSE_SIZE] = {};
    EXPECT_EQ(k.KVT_CTR_recv51(response), row.code) << row.name;
    // What a refused reply leaves behind is drained by a fresh start.
    ASSERT_EQ(k.KVT_CTR_init_drv(kBase, 1), 0) << row.name;
  }
}

TEST_P(Link, NoByteEverFailsTheReceive) {
  // With bit 1 held set the status says that no byte is waiting. The two receive functions report
  // this with different codes.
  board.stuckSet = 0x02;
  std::uint8_t response[KVT_RESPONSE_SIZE];
  EXPECT_EQ(k.KVT_CTR_recv51(response), KVT_ERR_RECEIVE);
  k.KVT_CTR_clr();
  EXPECT_EQ(k.KVT_CTR_recv_bytes(3, response), KVT_ERR_RECEIVE_TIMEOUT);
}

TEST_P(Link, CountedBytesMustEndTheBlock) {
  // Two blocks of three with no length byte. The third byte of a block must be 0xFF: the first
  // block passes and keeps it in the buffer, the second ends in 0x03 and is refused.
  board.queueForHost({0x07, 0x08, 0xFF, 0x01, 0x02, 0x03});
  std::uint8_t bytes[3];
  EXPECT_EQ(k.KVT_CTR_recv_bytes(3, bytes), 0);
  EXPECT_EQ(Bytes(bytes, bytes + 3), (Bytes{0x07, 0x08, 0xFF}));
  EXPECT_EQ(k.KVT_CTR_recv_bytes(3, bytes), KVT_ERR_BAD_END);
}

TEST_P(Link, AResultThatNeverComesFailsTheWait) {
  std::uint8_t response[KVT_RESPONSE_SIZE];
  EXPECT_EQ(k.KVT_CTR_recv_resp(response), KVT_ERR_NO_RESPONSE);
  EXPECT_EQ(bus.readsOf(kStatus), static_cast<std::size_t>(statusBudget()));
  // Unlike KVT_CTR_recv51, this wait sends no request; it only polls the status.
  EXPECT_TRUE(dataWrites().empty());
}

TEST_P(Link, AResultIsReceivedOnceItIsThere) {
  board.postResult(0x01020304, 0x0506);
  std::uint8_t response[KVT_RESPONSE_SIZE];
  EXPECT_EQ(k.KVT_CTR_recv_resp(response), 0);
  // Length 9, the kind byte 4, the count 0x01020304 low byte first, the fraction 0x0506 low byte
  // first, then the end byte.
  EXPECT_EQ(Bytes(response, response + 9), (Bytes{0x09, 0x04, 0x04, 0x03, 0x02, 0x01, 0x06, 0x05, 0xFF}));
}

TEST_P(Link, TheHandshakeDelayReadsTheStatusAFixedNumberOfTimes) {
  EXPECT_EQ(k.KVT_CTR_hs_delay(), 0);
  // The same 100 to 1 ratio between the builds as in statusBudget().
  EXPECT_EQ(bus.readsOf(kStatus), direct() ? 400u : 4u);
}

TEST_P(Link, SendingWithoutABoardFails) {
  k.KvtCloseAll();
  const std::uint8_t packet[] = {0x0C};
  EXPECT_EQ(k.KVT_CTR_send51(1, packet), KVT_ERR_SEND);
  // The send fails before touching a port, although it returns the same code as for a busy board.
  EXPECT_TRUE(bus.log().empty());
}

INSTANTIATE_TEST_SUITE_P(Builds, Link, ::testing::Values(Build::Direct, Build::Driver), buildName);
INSTANTIATE_TEST_SUITE_P(Builds, LinkBadReply, ::testing::Values(Build::Direct, Build::Driver), buildName);

}  // namespace
}  // namespace kvttest
