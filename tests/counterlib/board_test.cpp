// The board functions: opening and identifying boards, the sticky error
// word and its texts, reading results. Both builds run every case.
#include <cstring>

#include "tests/counterlib/kvt_fixture.h"

namespace kvttest {
namespace {

class Board : public KvtTest {
 protected:
  // Board 0 with old firmware (1.50, answering at once) and a second board.
  void oldFirstBoard(const char* secondFirmware, bool secondAnswersOnRequest) {
    addBoard(second, 1);
    board.firmware = "1.50";
    board.answersOnRequest = false;
    second.firmware = secondFirmware;
    second.answersOnRequest = secondAnswersOnRequest;
  }
  testsupport::KvtBoardModel second;
};

TEST_P(Board, NoBoardsOpensNothingAndReportsTheSelection) {
  EXPECT_EQ(k.KVT_CTR_init_drv(kBase, 0), KVT_ERR_RANGE);
  EXPECT_TRUE(bus.log().empty());
  EXPECT_TRUE(driver.requests().empty());
}

TEST_P(Board, InitialisesAndIdentifiesABoard) {
  board.firmware = "2.05";
  board.id = 2;
  EXPECT_EQ(k.KVT_CTR_init_drv(kBase, 1), 0);
  EXPECT_TRUE(board.inSync);
  // Firmware, hardware revision and id queries, each with its request for the answer.
  const std::vector<Bytes> expected{{0x12}, {0x1F}, {0x16}, {0x1F}, {0x0D}, {0x1F}};
  EXPECT_EQ(board.packets, expected);
  EXPECT_EQ(k.KVT_CTR_sel(0), 0);
}

TEST_P(Board, AFirstErrorStaysUntilCleared) {
  initOne();
  EXPECT_EQ(k.KVT_CTR_err_hand(5), 5);
  EXPECT_EQ(k.KVT_CTR_err_hand(7), 7);
  EXPECT_EQ(k.KVT_CTR_err_hand(0), 0);
  EXPECT_EQ(word(), 5);
  EXPECT_EQ(k.KVT_CTR_clr(), 0);
  EXPECT_EQ(board.packets, (std::vector<Bytes>{{0x86, 0x00}}));
  EXPECT_EQ(k.KVT_CTR_err_hand(9), 9);
  EXPECT_EQ(k.KVT_CTR_rst(), 0);
  EXPECT_EQ(board.packets.back(), (Bytes{0x90, 0x00}));
}

TEST_P(Board, InitKeepsOnlyTheOldFirmwareError) {
  initOne();
  k.KVT_CTR_err_hand(137);
  EXPECT_EQ(k.KVT_CTR_init(), 137);
  EXPECT_EQ(board.packets, (std::vector<Bytes>{{0x8E, 0x00}}));
  k.KVT_CTR_clr();
  k.KVT_CTR_err_hand(5);
  EXPECT_EQ(k.KVT_CTR_init(), 0);
}

TEST_P(Board, OldFirmwareIsRecordedAndTheOtherBoardsStillOpen) {
  oldFirstBoard("2.10", true);
  EXPECT_EQ(k.KVT_CTR_init_drv(kBase, 2), KVT_ERR_OLD_FIRMWARE);
  EXPECT_TRUE(second.inSync);
  EXPECT_EQ(second.packets.size(), 6u);
  EXPECT_EQ(k.KVT_CTR_sel(1), KVT_ERR_OLD_FIRMWARE);  // the word stays
  // The library came up all the same: the boards answer.
  EXPECT_EQ(k.KVT_CTR_clr(), 0);
  EXPECT_EQ(second.packets.back(), (Bytes{0x86, 0x00}));
}

TEST_P(Board, FirmwareThatCannotBeAskedIsQueriedTheOldWay) {
  // Before 1.60 the board answers at once and drops its answer on the
  // request it does not know: the first query fails, the second works.
  board.answersOnRequest = false;
  board.firmware = "1.20";
  EXPECT_EQ(k.KVT_CTR_init_drv(kBase, 1), KVT_ERR_OLD_FIRMWARE);
  const std::vector<Bytes> expected{{0x12}, {0x1F}, {0x12}, {0x16}, {0x0D}};
  EXPECT_EQ(board.packets, expected);
}

TEST_P(Board, ALaterBoardAskedTheOldWayKeepsAnEarlierError) {
  // The second board's first query fails too; its retry must not wipe the
  // first board's error.
  oldFirstBoard("1.60", false);
  EXPECT_EQ(k.KVT_CTR_init_drv(kBase, 2), KVT_ERR_OLD_FIRMWARE);
}

TEST_P(Board, ALaterBoardThatFailsToOpenGivesItsOwnCode) {
  // Board 0 on old firmware leaves 137 in the word; a failing board 1 ends
  // the opening with its own code, while the word keeps the first error.
  board.firmware = "1.50";
  board.answersOnRequest = false;
  if (!direct()) {
    // Only the driver can tell that a board is missing; direct ports of an
    // empty slot read as all ones.
    EXPECT_EQ(k.KVT_CTR_init_drv(kBase, 2), KVT_ERR_NOT_FOUND);
    EXPECT_EQ(word(), KVT_ERR_OLD_FIRMWARE);
  }
  addBoard(second, 1);
  second.wakesToSync = -1;
  EXPECT_EQ(k.KVT_CTR_init_drv(kBase, 2), KVT_ERR_NO_SYNC);
  EXPECT_EQ(word(), KVT_ERR_OLD_FIRMWARE);
  EXPECT_TRUE(second.packets.empty());
}

TEST_P(Board, ABoardThatIsNotThereIsNotFound) {
  if (direct()) {
    bus.setDenied(true);  // no port permission
  } else {
    driver.misreport(0, std::nullopt, 201);
  }
  EXPECT_EQ(k.KVT_CTR_init_drv(kBase, 1), KVT_ERR_NOT_FOUND);
  EXPECT_TRUE(board.packets.empty());
  EXPECT_EQ(driver.openHandles(), 0);
}

TEST_P(Board, ALinkThatNeverSyncsGivesUp) {
  board.wakesToSync = -1;
  EXPECT_EQ(k.KVT_CTR_init_drv(kBase, 1), KVT_ERR_NO_SYNC);
  EXPECT_EQ(board.wakesSeen, 30);
  EXPECT_TRUE(board.packets.empty());
}

TEST_P(Board, SyncDrainsWhatTheBoardHadQueued) {
  board.queueForHost(Bytes(12, 0x55));
  board.wakesToSync = 3;
  EXPECT_EQ(k.KVT_CTR_init_drv(kBase, 1), 0);
  EXPECT_EQ(board.wakesSeen, 3);
}

TEST_P(Board, SyncDrainsAtMostThirtyBytes) {
  board.queueForHost(Bytes(40, 0x55));
  board.wakesToSync = -1;
  EXPECT_EQ(k.KVT_CTR_init_drv(kBase, 1), KVT_ERR_NO_SYNC);
  EXPECT_EQ(bus.readsOf(kData), 30u);
}

TEST_P(Board, BadBoardAndDeviceNumbersAreRefused) {
  EXPECT_EQ(k.KVT_CTR_device_number(32, 0), KVT_ERR_RANGE);
  initOne();  // clears the word
  EXPECT_EQ(k.KVT_CTR_device_number(0, 32), KVT_ERR_RANGE);
  initOne();
  EXPECT_EQ(k.KVT_CTR_sel(1), KVT_ERR_RANGE);
}

TEST_P(Board, TheMapNamesTheDeviceOfALogicalBoard) {
  // Logical board 0 at 0x300 is reached through device 5.
  driver.addDevice(5, kBase, 200);
  EXPECT_EQ(k.KVT_CTR_device_number(0, 5), 0);
  EXPECT_EQ(k.KVT_CTR_init_drv(kBase, 1), 0);
  if (!direct()) {
    ASSERT_FALSE(driver.requests().empty());
    EXPECT_EQ(driver.requestsWith(KVT_IOCTL_IDENTIFY).size(), 1u);
  }
  EXPECT_EQ(k.KvtSelect(5), 1);
  EXPECT_EQ(k.KvtSelect(0), 0);
}

TEST_P(Board, TheBoardsOwnErrorIsRecorded) {
  initOne();
  board.boardError = 13;
  EXPECT_EQ(k.KVT_CTR_rd_err(), 13);
  EXPECT_EQ(board.packets, (std::vector<Bytes>{{0x0C}, {0x1F}}));
  char text[KVT_ERR_TEXT_SIZE];
  k.KVT_CTR_err_to_str(13, text);
  EXPECT_STREQ(text, "Overflow");
}

TEST_P(Board, TheFirmwareRevisionIsReadAsText) {
  initOne();
  board.firmware = "2.10";
  // A canary after the documented size: nothing may be written past it.
  char text[KVT_REV_TEXT_SIZE + 1];
  std::memset(text, '#', sizeof text);
  EXPECT_EQ(k.KVT_CTR_rd_rev(text), 0);
  EXPECT_STREQ(text, "2.10");
  EXPECT_EQ(board.packets, (std::vector<Bytes>{{0x12}, {0x1F}}));

  // The longest text a response carries.
  board.firmware = std::string(22, '9');
  EXPECT_EQ(k.KVT_CTR_rd_rev(text), 0);
  EXPECT_EQ(std::string(text), std::string(22, '9'));
  EXPECT_EQ(text[KVT_REV_TEXT_SIZE], '#');

  // A reply not closed by 0xFF: no text, and the word says why.
  board.nextReply = Bytes{0x06, '2', '.', '1', '0', 0x00};
  EXPECT_EQ(k.KVT_CTR_rd_rev(text), KVT_ERR_BAD_END);
  EXPECT_STREQ(text, "");
}

struct ClockRow {
  std::uint8_t id;
  double seconds;
};

TEST_P(Board, TheBoardIdSetsTheClock) {
  for (const ClockRow row : {ClockRow{1, 7.5e-4}, ClockRow{2, 1.2e-3}}) {
    board.id = row.id;
    ASSERT_EQ(k.KVT_CTR_init_drv(kBase, 1), 0);
    board.postResult(1000, 0);
    double seconds = -1;
    EXPECT_EQ(k.KVT_CTR_rd(&seconds), 0);
    EXPECT_DOUBLE_EQ(seconds, row.seconds) << "id " << int{row.id};
  }
}

TEST_P(Board, AReadTakesTheResultWithItsFraction) {
  initOne();
  board.postResult(1333333, 0x8000);  // 1333333.5 periods of 750 ns
  EXPECT_EQ(k.KVT_CTR_ready(), 1);
  double seconds = 0;
  EXPECT_EQ(k.KVT_CTR_rd(&seconds), 0);
  EXPECT_DOUBLE_EQ(seconds, 1.000000125);
  EXPECT_EQ(k.KVT_CTR_ready(), 0);
}

TEST_P(Board, ReadyLooksAgainBeforeSayingNo) {
  initOne();
  EXPECT_EQ(k.KVT_CTR_ready(), 0);
  EXPECT_EQ(bus.readsOf(kStatus), direct() ? 11u : 3u);
}

TEST_P(Board, AReadWithoutAResultGivesUpWithZero) {
  initOne();
  double seconds = 42;
  EXPECT_EQ(k.KVT_CTR_rd(&seconds), KVT_ERR_NO_RESPONSE);
  EXPECT_EQ(seconds, 0.0);
  EXPECT_EQ(bus.readsOf(kStatus), static_cast<std::size_t>(statusBudget()));
}

TEST_P(Board, AResultOfAnotherKindIsRefused) {
  initOne();
  board.postResult(10, 0);
  board.nextReply = Bytes{0x05, 0x03, 0x00, 0x00, 0xFF};
  // The reply replaces the next answer the board makes; ask for one.
  const std::uint8_t query[] = {0x0C};
  k.KVT_CTR_send51(1, query);
  double seconds = 42;
  EXPECT_EQ(k.KVT_CTR_rd(&seconds), KVT_ERR_RESPONSE_TYPE);
  EXPECT_EQ(seconds, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Builds, Board, ::testing::Values(Build::Direct, Build::Driver), buildName);

TEST(Unload, ClosesEveryBoard) {
  testsupport::SimBus bus;
  testsupport::KvtBoardModel board;
  bus.attach(0x300, testsupport::KvtBoardModel::kSpan, board);
  testsupport::KvtDriverSim driver(bus);
  driver.addDevice(0, 0x300, 200);
  {
    testsupport::SharedObject lib(SKYTALLY_KVCNTNT_PATH);
    testsupport::KvtApi k(lib);
    k.KvtSetDriverChannel(driver.ops());
    ASSERT_EQ(k.KVT_CTR_init_drv(0x300, 1), 0);
    EXPECT_EQ(driver.openHandles(), 1);
  }
  EXPECT_EQ(driver.openHandles(), 0);
}

struct TextRow {
  const char* name;
  std::int16_t code;
  const char* text;
};

class ErrorText : public ::testing::TestWithParam<TextRow> {};

TEST_P(ErrorText, NamesTheCode) {
  testsupport::SharedObject lib(SKYTALLY_KVCNT95_PATH);
  testsupport::KvtApi k(lib);
  // A canary after the documented size: nothing may be written past it.
  char text[KVT_ERR_TEXT_SIZE + 1];
  std::memset(text, '#', sizeof text);
  EXPECT_EQ(k.KVT_CTR_err_to_str(GetParam().code, text), 0);
  EXPECT_STREQ(text, GetParam().text);
  EXPECT_EQ(text[KVT_ERR_TEXT_SIZE], '#');
}

INSTANTIATE_TEST_SUITE_P(Table, ErrorText,
                         ::testing::Values(TextRow{"None", 0, "No error"},
                                           TextRow{"ReceiveTimeout", 1040, "Communication with board"},
                                           TextRow{"NoSync", 136, "Communication with board"},
                                           TextRow{"BoardOne", 1, "Communication with board"},
                                           TextRow{"Range", 102, "Data out of range"},
                                           TextRow{"Syntax", 12, "Command syntax"},
                                           TextRow{"Calibration", 119, "Calibration error"},
                                           TextRow{"Oscillator", 10, "No oscillator"},
                                           TextRow{"Overflow", 16, "Overflow"},
                                           TextRow{"Longest", 15, "Totalize hardware failure"},
                                           TextRow{"Rom", 17, "ROM test"},
                                           TextRow{"Ram", 18, "RAM test"},
                                           TextRow{"NotFound", 105, "Board not found"},
                                           TextRow{"Remote", 106, "Remote module missing"},
                                           TextRow{"Invalid", 110, "Invalid command"},
                                           TextRow{"Timeout", 116, "Timeout"},
                                           TextRow{"Interpolator", 118, "Interpolator error"},
                                           TextRow{"Abort", 121, "User abort"},
                                           TextRow{"OldFirmware", 137, "Old firmware revision"},
                                           TextRow{"Unknown", 107, "Unrecognized error"},
                                           TextRow{"Negative", -1, "Unrecognized error"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DriverRevision, IsFixed) {
  testsupport::SharedObject lib(SKYTALLY_KVCNTNT_PATH);
  testsupport::KvtApi k(lib);
  char text[16] = {};
  EXPECT_EQ(k.KVT_CTR_rd_drvrev(text), 0);
  EXPECT_STREQ(text, "2.00.01");
}

}  // namespace
}  // namespace kvttest
