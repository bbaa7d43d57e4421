/*
 * Pins the two integer parsers. Each returns an optional that is empty unless the whole string is
 * a number in the target type's range. ParseInteger takes one optional sign and a base, but no
 * blanks, exponents or 0x prefix, while ParseDigits takes decimal digits only.
 */
#include "base/Numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using tess::ParseDigits;
using tess::ParseInteger;

TEST(Numbers, ParseIntegerTakesAWholeSignedNumberInRange) {
    struct Case {
        std::string text;
        std::optional<int> value;
    };
    // Range is checked against the value, not the length: 400 nines give nothing instead of
    // wrapping, while 33 characters of leading zeros and 42 still give 42.
    const Case cases[] = {
        {"15", 15},
        {"+7", 7},
        {"-3", -3},
        {"0", 0},
        {"-0", 0},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},     // one beyond the range
        {"99999999999", std::nullopt},
        {std::string(400, '9'), std::nullopt},
        {"000000000000000000000000000000042", 42}, // leading zeros are no overflow
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-5", std::nullopt}, // one sign only
        {"--5", std::nullopt},
        {"-+5", std::nullopt},
        {" 5", std::nullopt}, // blanks are the caller's to trim
        {"5 ", std::nullopt},
        {"5x", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
    };
    // The text is printed in quotes so that blanks in a failing case show.
    for (const Case& c : cases) EXPECT_EQ(ParseInteger<int>(c.text), c.value) << "\"" << c.text << "\"";
}

TEST(Numbers, ParseIntegerFollowsItsTypeAndBase) {
    EXPECT_EQ(ParseInteger<long long>("99999999999"), 99999999999LL);
    // This is one more than the largest long long, 9223372036854775807.
    EXPECT_EQ(ParseInteger<long long>("9223372036854775808"), std::nullopt);
    EXPECT_EQ(ParseInteger<std::uint32_t>("4294967295"), 4294967295u);
    // An unsigned type refuses a minus sign even on 1, yet takes a plus sign.
    EXPECT_EQ(ParseInteger<std::uint32_t>("-1"), std::nullopt);
    EXPECT_EQ(ParseInteger<std::uint32_t>("+1"), 1u);
    // Hexadecimal digits are read in either case, and G lies outside base 16.
    EXPECT_EQ(ParseInteger<std::uint32_t>("FFaa01", 16), 0xFFAA01u);
    EXPECT_EQ(ParseInteger<std::uint32_t>("G1", 16), std::nullopt);
    // A uint8_t ends at 255, so 256 is refused rather than wrapped to 0.
    EXPECT_EQ(ParseInteger<std::uint8_t>("256"), std::nullopt);
}

TEST(Numbers, ParseDigitsTakesDigitsOnly) {
    struct Case {
        const char* text;
        std::optional<long long> value;
    };
    const Case cases[] = {
        {"0", 0}, {"123", 123}, {"+1", std::nullopt}, {"-1", std::nullopt}, {"", std::nullopt},
        {" 1", std::nullopt}, {"1 ", std::nullopt}, {"12a", std::nullopt}, {"99999999999999999999", std::nullopt},
    };
    // Unlike ParseInteger, a sign of either kind is refused here.
    for (const Case& c : cases) EXPECT_EQ(ParseDigits<long long>(c.text), c.value) << "\"" << c.text << "\"";
}

} // namespace
