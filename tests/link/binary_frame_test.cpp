#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "link/binary_frame.h"
#include "tests/support/program_fixture.h"
#include "ui/gps_form.h"
#include "ui/options_form.h"

namespace {

using namespace skytally::link;
using Bytes = std::vector<std::uint8_t>;

TEST(BinaryFrame, ChecksumsAreTheTwosComplementOfTheSum) {
  const std::vector<std::uint16_t> header{0x81FF, 0x03E8, 0x0000, 0x6F00};
  EXPECT_EQ(ComputeHdrChkSum(header), 0x0B19);
  EXPECT_EQ(ComputeDataChkSum(std::vector<std::uint16_t>{0x0000, 0x0001, 0x0000}), 0xFFFF);
  EXPECT_EQ(ComputeDataChkSum(std::vector<std::uint16_t>{0, 0, 0}), 0x0000);
  EXPECT_EQ(ComputeDataChkSum(std::vector<std::uint16_t>{0x1234, 0xABCD}), 0x41FF);
  EXPECT_EQ(ComputeDataChkSum({}), 0x0000);
  EXPECT_EQ(wordText(0x0B19), "0B19");
  EXPECT_EQ(wireText(0x81FF), "FF81");
}

TEST(BinaryFrame, BuiltMessagesSumToZeroInHeaderAndBody) {
  const std::vector<std::uint16_t> data{0x0000, 0x0001, 0x0000};
  auto msg = buildBinaryMsg(1003, 0x6700, data);
  ASSERT_EQ(msg.size(), 9u);
  EXPECT_EQ(msg[4], 0x1313);
  EXPECT_EQ(msg[8], 0xFFFF);
  EXPECT_EQ(checksumOf(std::span(msg).first(5)), 0);
  EXPECT_EQ(checksumOf(std::span(msg).subspan(5)), 0);
  EXPECT_EQ(buildBinaryMsg(1000, 0x6F00, {}).size(), 5u);  // a query has no data checksum
}

class SendBinaryMsgTest : public testsupport::ProgramTest {};

TEST_F(SendBinaryMsgTest, Rs232WritesTwoBytesPerWordLowByteFirst) {
  p.options().IO_Mode[0].setValue(true);
  ASSERT_TRUE(p.gps().Comm1.setPortOpen(true));
  const std::vector<std::uint16_t> words{0x81FF, 0x03E8, 0x0000, 0x6F00, 0x0B19};
  SendBinaryMsg(p, words);
  EXPECT_EQ(port().outputs(), (std::vector<Bytes>{{0xFF, 0x81}, {0xE8, 0x03}, {0x00, 0x00}, {0x00, 0x6F}, {0x19, 0x0B}}));
}

TEST_F(SendBinaryMsgTest, WholeOutputEnableMessageOnTheWire) {
  p.options().IO_Mode[0].setValue(true);
  ASSERT_TRUE(p.gps().Comm1.setPortOpen(true));
  const std::vector<std::uint16_t> data{0x0000, 0x0001, 0x0000};
  SendBinaryMsg(p, buildBinaryMsg(1003, 0x6700, data));
  EXPECT_EQ(port().written(), (Bytes{0xFF, 0x81, 0xEB, 0x03, 0x03, 0x00, 0x00, 0x67, 0x13, 0x13, 0x00, 0x00, 0x01,
                                     0x00, 0x00, 0x00, 0xFF, 0xFF}));
}

TEST_F(SendBinaryMsgTest, AClosedPortWritesNothingAndDoesNotStopTheCaller) {
  p.options().IO_Mode[0].setValue(true);
  SendBinaryMsg(p, buildBinaryMsg(1000, 0x6F00, {}));
  EXPECT_TRUE(port().outputs().empty());
}

}  // namespace

#include "link/delay.h"
#include "link/nmea_checksum.h"
#include "prodtest/test_forms.h"

namespace {

TEST(NmeaChecksum, XorOfTheItemsWithoutSeparators) {
  const std::vector<std::string> items{"GPGGA,", "A0"};
  EXPECT_EQ(skytally::link::ComputeNmeaChkSum(items, 1), "0B");
  const std::vector<std::string> ipro{"PKZVIPRO,0,RBIN"};
  EXPECT_EQ(skytally::link::ComputeNmeaChkSum(ipro, 0), "34");
}

class DelayTest : public testsupport::ProgramTest {};

TEST_F(DelayTest, WaitsAcrossTheClockWrapAndShowsTheTestTime) {
  loop().setNowMs(4294967000u);
  skytally::link::Delay(p, 1000);
  EXPECT_EQ(loop().nowMs(), 704u);
  p.test.TestRunning = 1;
  p.test.TestStartTime = loop().now() - std::chrono::seconds(95);
  skytally::link::Delay(p, 0);
  EXPECT_EQ(p.testForm().TstTimeLog.caption(), "Test Time =  95 sec");
}

}  // namespace
