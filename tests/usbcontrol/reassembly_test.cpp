// Joining report bytes into sentences and packets, apart from any device:
// the checksum methods, the header state machine, the bad-header count, and
// the bounds that keep a stream without an end from growing.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tests/usbcontrol/usb_fixture.h"
#include "usbcontrol/reassembly.h"

namespace {

using skytally::usbcontrol::CalcDataChkSum;
using skytally::usbcontrol::CalcHdrChkSum;
using skytally::usbcontrol::HdrChkSumMismatch;
using skytally::usbcontrol::PacketDecoder;
using skytally::usbcontrol::SentenceDecoder;

std::vector<std::string> packetsOf(PacketDecoder& d, const usbtest::Bytes& bytes) {
  std::vector<std::string> out;
  for (std::uint8_t b : bytes) {
    d.push(b);
    while (auto p = d.take()) out.push_back(std::to_string(p->id) + " " + std::to_string(p->count) + " " + p->text);
  }
  return out;
}

TEST(Checksums, HeaderAndDataSumsAreTwosComplementsAsFourDigits) {
  const std::array<std::string, 6> header{"", "81FF", "03E8", "0000", "6F00", ""};
  EXPECT_EQ(CalcHdrChkSum(header), "0B19");
  const std::array<std::string, 9> data{"", "", "", "", "", "", "1234", "ABCD", "41FF"};
  EXPECT_EQ(CalcDataChkSum(data, 7), "41FF");  // 0x10000 - (0x1234 + 0xABCD)
  EXPECT_EQ(CalcDataChkSum(data, 5), "0000");  // an empty range sums to 0
  // A count past the array takes what is there.
  EXPECT_EQ(CalcDataChkSum(data, 100), "0000");
  // Only the low 16 bits of the sum count; lower-case digits read too.
  const std::array<std::string, 8> carry{"", "", "", "", "", "", "ffff", "0002"};
  EXPECT_EQ(CalcDataChkSum(carry, 7), "FFFF");
}

TEST(Checksums, TheHeaderCheckComparesWordFive) {
  std::array<std::string, 6> header{"", "81FF", "03E8", "0002", "0000", "7A17"};
  EXPECT_FALSE(HdrChkSumMismatch(header));
  header[5] = "7A18";
  EXPECT_TRUE(HdrChkSumMismatch(header));
}

TEST(PacketDecoder, TheHeaderMachineTakesWordsLowByteFirst) {
  PacketDecoder d;
  for (const char* byte : {"FF", "81", "E8", "3", "2", "0", "0", "0"}) d.AppendPacketByte(byte);
  EXPECT_EQ(d.state(), 5);
  EXPECT_EQ(d.HdrWord()[1], "81FF");
  EXPECT_EQ(d.HdrWord()[2], "03E8");
  EXPECT_EQ(d.HdrWord()[3], "0002");
  EXPECT_EQ(d.HdrWord()[4], "0000");
  // Not yet accepted: the last accepted header's values stay.
  EXPECT_EQ(d.PacketID(), 0);
  d.AppendPacketByte("17");
  d.AppendPacketByte("7A");
  EXPECT_EQ(d.state(), PacketDecoder::kBody);
  EXPECT_EQ(d.PacketID(), 1000);
  EXPECT_EQ(d.PacketCount(), 2);
}

TEST(PacketDecoder, BadHeadersAreCountedAndDropped) {
  PacketDecoder d;
  const auto out = packetsOf(d, usbtest::hexBytes("FF 81 E8 03 02 00 00 00 17 7B 34 12 CD AB FF 41"
                                                   "FF 81 EB 03 01 00 00 00 15 7B 05 0A FB F5"));
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(d.badHeaders(), 2);
  EXPECT_TRUE(d.headerMismatch());
  EXPECT_EQ(d.state(), PacketDecoder::kHunting);
}

TEST(PacketDecoder, TheFirstByteCanStartAPacket) {
  PacketDecoder d;
  EXPECT_EQ(packetsOf(d, usbtest::hexBytes("FF 81 EB 03 01 00 00 00 15 7A 05 0A FB F5")),
            std::vector<std::string>{"1003 1 81FF03EB000100007A15050AFBF5FF81"});
}

TEST(PacketDecoder, ACountOfZeroTakesTheChecksumWordOnly) {
  PacketDecoder d;
  // 81FF + 03F3 = 85F2 -> 7A0E.
  EXPECT_EQ(packetsOf(d, usbtest::hexBytes("FF 81 F3 03 00 00 00 00 0E 7A 00 00")),
            std::vector<std::string>{"1011 0 81FF03F3000000007A0E0000FF81"});
}

// The longest body a reader takes is 253 words (252 data words and the
// checksum); a header that announces one word more is bad and holds nothing.
TEST(PacketDecoder, ABodyLongerThanAnyMessagesIsBad) {
  PacketDecoder d;
  // ID 1000, count 252 (00FC): checksum 791D; 253 words of zeros.
  usbtest::Bytes longest = usbtest::hexBytes("FF 81 E8 03 FC 00 00 00 1D 79");
  longest.resize(longest.size() + 253 * 2, 0x00);
  const auto out = packetsOf(d, longest);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].substr(0, 29), "1000 252 81FF03E800FC0000791D");
  EXPECT_EQ(out[0].size(), 9 + 20 + 253 * 4 + 4);
  EXPECT_EQ(d.badHeaders(), 0);

  // Count 253 (00FD): checksum 791C. Bad at once; the packet right behind it
  // is delivered.
  EXPECT_EQ(packetsOf(d, usbtest::hexBytes("FF 81 E8 03 FD 00 00 00 1C 79"
                                           "FF 81 EB 03 01 00 00 00 15 7A 05 0A FB F5")),
            std::vector<std::string>{"1003 1 81FF03EB000100007A15050AFBF5FF81"});
  EXPECT_EQ(d.badHeaders(), 1);
  EXPECT_EQ(d.PacketID(), 1003);
}

// A damaged packet costs itself only: the hunt goes through its bytes again,
// since the next packet may start among them.
struct DamageCase {
  const char* name;
  const char* bytes;
  std::vector<std::string> packets;
  int badHeaders;
};

class PacketDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(PacketDamage, CostsThatPacketOnly) {
  PacketDecoder d;
  EXPECT_EQ(packetsOf(d, usbtest::hexBytes(GetParam().bytes)), GetParam().packets);
  EXPECT_EQ(d.badHeaders(), GetParam().badHeaders);
  EXPECT_EQ(d.state(), PacketDecoder::kHunting);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PacketDamage,
    ::testing::Values(
        // FF 81 in noise taken for a sync; the real one is among the eight bytes behind it.
        DamageCase{"ASyncAmongABadHeadersBytes", "FF 81 00 FF 81 EB 03 01 00 00 00 15 7A 05 0A FB F5",
                   {"1003 1 81FF03EB000100007A15050AFBF5FF81"}, 1},
        // A byte lost in a header: its bytes are hunted through, the next packet is whole.
        DamageCase{"AByteLostInAHeader",
                   "FF 81 E8 03 02 00 00 17 7A 34 12 CD AB FF 41 FF 81 EB 03 01 00 00 00 15 7A 05 0A FB F5",
                   {"1003 1 81FF03EB000100007A15050AFBF5FF81"}, 1},
        // A byte lost in a body: the packet takes the next one's FF and is
        // delivered (its reader counts it bad); the next one is found in its bytes.
        DamageCase{"AByteLostInABody",
                   "FF 81 E8 03 02 00 00 00 17 7A 34 12 CD AB FF FF 81 EB 03 01 00 00 00 15 7A 05 0A FB F5",
                   {"1000 2 81FF03E8000200007A173412CDABFFFFFF81", "1003 1 81FF03EB000100007A15050AFBF5FF81"}, 0},
        // A good packet whose words hold FF 81 is delivered whole, and nothing more.
        DamageCase{"FF81InsideAGoodBody", "FF 81 EB 03 02 00 00 00 14 7A FF 81 01 00 00 7E",
                   {"1003 2 81FF03EB000200007A14FF810100007EFF81"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PacketDecoder, AResetDropsAPacketCutShort) {
  PacketDecoder d;
  EXPECT_TRUE(packetsOf(d, usbtest::hexBytes("FF 81 E8 03 02 00 00 00 17 7A 34 12")).empty());
  d.reset();
  EXPECT_EQ(d.state(), PacketDecoder::kHunting);
  EXPECT_EQ(packetsOf(d, usbtest::hexBytes("FF 81 EB 03 01 00 00 00 15 7A 05 0A FB F5")),
            std::vector<std::string>{"1003 1 81FF03EB000100007A15050AFBF5FF81"});
}

TEST(PacketDecoder, RepeatedEightyOnesWithoutAnFFHoldNothing) {
  PacketDecoder d;
  const usbtest::Bytes noise(100000, 0x81);
  EXPECT_TRUE(packetsOf(d, noise).empty());
  EXPECT_EQ(d.state(), PacketDecoder::kHunting);
}

TEST(SentenceDecoder, ASentenceThatNeverEndsIsDropped) {
  SentenceDecoder d;
  std::optional<std::string> got;
  (void)d.feed('$');
  for (std::size_t i = 0; i < SentenceDecoder::kMaxSentence + 10; ++i) {
    if (auto s = d.feed('A')) got = s;
  }
  EXPECT_FALSE(got);
  EXPECT_FALSE(d.collecting());
  // The next sentence comes through whole.
  for (char c : std::string("$GP\r\n")) {
    if (auto s = d.feed(static_cast<std::uint8_t>(c))) got = s;
  }
  EXPECT_EQ(got, "$GP\r\n");
}

}  // namespace
