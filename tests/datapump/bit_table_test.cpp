// The bit-definition file reader on damaged input.
#include "datapump/bit_table.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using datapump::readBitTable;

// Takes a std::string rather than a C string, so that lines with NUL bytes reach the reader whole.
datapump::BitTableLoad read(const std::string& text) {
  std::istringstream in(text);
  return readBitTable(in);
}

struct LineRow {
  const char* name;
  std::string line;
  bool loads;
};

class BitLine : public ::testing::TestWithParam<LineRow> {};

TEST_P(BitLine, LoadsOrIsSkipped) {
  // The good line after the tested one shows that the reader finds the next line start again, even
  // after a line that is far too long.
  const auto load = read(GetParam().line + "\nGOOD, 0x00000001FFFFFFFE\n");
  EXPECT_EQ(load.entries.size(), GetParam().loads ? 2u : 1u);
  EXPECT_EQ(load.skipped, GetParam().loads ? 0u : 1u);
  EXPECT_STREQ(load.entries.back().name, "GOOD");
}

// The plain entry has 22 characters, so 57 blanks make 79, the longest line that loads, and 58
// make 80. The NUL rows give their length explicitly, since the string would otherwise end at the
// NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, BitLine,
    ::testing::Values(LineRow{"CommaAndBlank", "RA, 0x00000001FFFFFFFE", true},
                      LineRow{"Tab", "RA\t0x00000001FFFFFFFE", true},
                      LineRow{"LeadingSeparators", " ,\tRA ,, 0x00000001FFFFFFFE  trailing", true},
                      LineRow{"CrLf", "RA, 0x00000001FFFFFFFE\r", true},
                      LineRow{"LowerCaseHex", "RA, 0x0000abcdfffffffe", true},
                      LineRow{"LongerSecondToken", "RA, 0x00000001FFFFFFFE99", true},
                      LineRow{"SeventyNineCharacters", "RA, 0x00000001FFFFFFFE" + std::string(57, ' '), true},
                      LineRow{"EightyCharacters", "RA, 0x00000001FFFFFFFE" + std::string(58, ' '), false},
                      LineRow{"TenKilobytes", "RA, 0x00000001FFFFFFFE" + std::string(10240, 'x'), false},
                      LineRow{"OneToken", "RA", false},
                      LineRow{"ShortSecondToken", "RA, 0x0001FFFFFFFE", false},
                      LineRow{"NonHexRegister", "RA, 0x0000G001FFFFFFFE", false},
                      LineRow{"NonHexMask", "RA, 0x00000001FFFFFFZE", false},
                      LineRow{"NulByte", std::string("RA, 0x00000001\0FFFFFFF", 22), false},
                      LineRow{"NulInName", std::string("R\0A, 0x00000001FFFFFFFE", 23), false}),
    [](const auto& info) { return std::string(info.param.name); });

// The last line has no newline and must still load. Its file mask 0xFFFFFFFE is stored as the
// complement, 1.
TEST(BitTable, CommentsAndBlankLinesAreNotDamage) {
  const auto load = read("// RA, 0x00000001FFFFFFFE\n//\n\n   \n,,\nRA, 0x00000001FFFFFFFE");
  ASSERT_EQ(load.entries.size(), 1u);
  EXPECT_EQ(load.skipped, 0u);
  EXPECT_EQ(load.entries[0].reg, 1);
  EXPECT_EQ(load.entries[0].mask, 1u);
}

// An overfull table is dropped as a whole instead of being cut off at the last index that fits.
TEST(BitTable, MoreEntriesThanIndicesFailTheLoad) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "B, 0x00000001FFFFFFFE\n";
  const auto load = read(text);
  EXPECT_TRUE(load.tooMany);
  EXPECT_TRUE(load.entries.empty());
}

// 65535 entries take the indices 0 to 0xFFFE, which leaves 0xFFFF free as the answer of a failed
// lookup.
TEST(BitTable, TheLastIndexBeforeNotFoundStillLoads) {
  std::string text;
  for (int i = 0; i < 0xFFFF; ++i) text += "B, 0x00000001FFFFFFFE\n";
  const auto load = read(text);
  EXPECT_FALSE(load.tooMany);
  EXPECT_EQ(load.entries.size(), 0xFFFFu);
}

}  // namespace
