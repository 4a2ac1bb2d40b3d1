/*
 * Checks ParseInt, which turns a setting's text into a signed 32-bit number, with one table of
 * texts it takes and one of texts it refuses. Decimal may have a sign, hex starts with $, x or 0x
 * and may not.
 */
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "base/IntParse.h"
#include "TestSupport.h"

namespace {

struct IntCase {
  const char* text;
  std::int32_t want;
};

class ParseIntOk : public testing::TestWithParam<IntCase> {};

TEST_P(ParseIntOk, Value) { EXPECT_EQ(ParseInt(GetParam().text), GetParam().want); }

// Hex fills all 32 bits, so $FFFFFFFF is -1, while decimal stops at 2147483647. Leading zeros do
// not count towards the eight hex digits. The lowest value is written as a difference because
// 2147483648 does not fit a 32-bit int literal.
INSTANTIATE_TEST_SUITE_P(Forms, ParseIntOk,
                         testing::Values(IntCase{"0", 0}, IntCase{"16", 16}, IntCase{"+7", 7}, IntCase{"-12", -12},
                                         IntCase{"  -12", -12}, IntCase{"   16", 16}, IntCase{"007", 7},
                                         IntCase{"2147483647", 2147483647},
                                         IntCase{"-2147483648", -2147483647 - 1}, IntCase{"$10", 16},
                                         IntCase{"$ff", 255}, IntCase{"xA", 10}, IntCase{"X1f", 31},
                                         IntCase{"0x10", 16}, IntCase{"0XaB", 171},
                                         IntCase{"0x7FFFFFFF", 2147483647}, IntCase{"$FFFFFFFF", -1},
                                         IntCase{"$80000000", -2147483647 - 1},
                                         IntCase{"$000000001", 1}, IntCase{" $1", 1}));

class ParseIntBad : public testing::TestWithParam<const char*> {};

TEST_P(ParseIntBad, ThrowsWithTextAsPassed) {
  const char* text = GetParam();
  // The message quotes the text untouched, blanks and line ends included.
  EXPECT_THROW_MSG(ParseInt(text), ConversionError, std::string("'") + text + "' is not a valid integer value");
}

// Blanks are allowed in front but not behind, and a tab not even in front. $123456789 has nine
// significant digits and is refused rather than cut.
INSTANTIATE_TEST_SUITE_P(Forms, ParseIntBad,
                         testing::Values("", " ", "abc", "16 ", "1 6", "\t16", "+", "-", "--1", "+-1", "2147483648",
                                         "-2147483649", "99999999999999999999", "$", "x", "0x", "0X", "$123456789",
                                         "-$10", "+$10", "$G1", "$1G", "1x", "0x 1", "16\n", "1.5", "1e3"));

}  // namespace
