/*
 * Table-driven checks of ReadPlatformInt32 and ReadPlatformInt64, where each text maps to a value
 * or to nullopt for rejection. The cases fix what is accepted: leading spaces, a sign, decimal
 * digits, and hexadecimal after "$", "0x" or "0X", which may also follow the sign. They also fix
 * what is refused: trailing characters including a space, a prefix or sign with no digits, and
 * values outside the signed range, which never wrap.
 */
#include "abi/integer_text.h"

#include <gtest/gtest.h>

#include <optional>

namespace webrill::abi {
namespace {

TEST(IntegerTextTest, ReadsThePlatformFormsWithinTheSignedRange) {
    const struct {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {
        {"12", 12},
        {"  -5", -5},
        {"+7", 7},
        {"$1F", 31},
        {"0x10", 16},
        {"0X1f", 31},
        {"x1F", std::nullopt},  // only "$" and "0x" introduce hexadecimal digits
        {"-$10", -16},
        {"$7FFFFFFF", INT32_MAX},
        {"-$80000000", INT32_MIN},
        {"$FFFFFFFF", std::nullopt},  // outside the signed range: no wrapping to -1
        {"$80000000", std::nullopt},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"$100000000", std::nullopt},
        {"1Z", std::nullopt},
        {"12 ", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"1.5", std::nullopt},
    };
    // The streamed text names the failing case, since every case reports under this one test.
    for (const auto& c : cases)
        EXPECT_EQ(ReadPlatformInt32(c.text), c.value) << '"' << c.text << '"';
}

// "$FFFFFFFFFFFFFFFF" is 2^64-1, above INT64_MAX, so it is refused instead of read as -1, just as
// "$FFFFFFFF" is for 32 bits.
TEST(IntegerTextTest, ReadsSixtyFourBitsTheSameWay) {
    const struct {
        const char* text;
        std::optional<int64_t> value;
    } cases[] = {
        {"2147483648", 2147483648LL},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"$FFFFFFFFFFFFFFFF", std::nullopt},
        {"-0x8000000000000000", INT64_MIN},
        {"$10000000000000000", std::nullopt},
        {"0x7fffffffffffffff", INT64_MAX},
        {" -12", -12},
        {"12a", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadPlatformInt64(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace webrill::abi
