// PRN texts from two sources name one satellite when their numbers agree.
#include "decode/field_text.h"

#include <gtest/gtest.h>

#include <string>

namespace skytally::decode {
namespace {

// Each case pairs two PRN texts with the verdict expected from PrnKey::same, and one parameterized
// test checks that verdict in both directions.
struct PrnCase {
  const char* name;
  const char* a;
  const char* b;
  bool same;
};

class PrnKeyTest : public ::testing::TestWithParam<PrnCase> {};

TEST_P(PrnKeyTest, ComparesNumbersByValue) {
  const PrnCase& c = GetParam();
  EXPECT_EQ(PrnKey(c.a).same(PrnKey(c.b)), c.same) << "'" << c.a << "' and '" << c.b << "'";
  // Swapping the operands catches a comparison that depends on order, such as one accepting "12"
  // as a prefix of "120".
  EXPECT_EQ(PrnKey(c.b).same(PrnKey(c.a)), c.same) << "either way round";
}

// Two empty texts must not match, though identical non-numeric texts do. Each case's name becomes
// a test name suffix, so it must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, PrnKeyTest,
    ::testing::Values(PrnCase{"Equal", "12", "12", true}, PrnCase{"LeadingZero", "04", "4", true},
                      PrnCase{"Blanks", " 7 ", "7", true}, PrnCase{"Different", "12", "120", false},
                      PrnCase{"TwoDigitsOfThree", "12", "1", false}, PrnCase{"ZeroAndEmpty", "0", "", false},
                      PrnCase{"BothEmpty", "", "", false}, PrnCase{"SameWord", "abc", "abc", true},
                      PrnCase{"WordAndNumber", "abc", "0", false}, PrnCase{"Placeholder", "- -", "- -", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace skytally::decode
