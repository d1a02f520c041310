/*
 * Checks PercentDecode against a table: plus becomes a space, %XX becomes its byte and %% becomes
 * a single percent, while a lone, short or non-hex escape throws EDecodeError.
 */
#include "engine/percent_decode.h"

#include <gtest/gtest.h>

#include <cstring>

namespace webrill::engine {
namespace {

TEST(PercentDecodeTest, DecodesEscapesAndPlus) {
    const struct {
        const char* text;
        const char* decoded;
    } cases[] = {
        {"a+b", "a b"}, {"%41%62", "Ab"}, {"%e9", "\xE9"}, {"100%%", "100%"},
        {"%2B", "+"},   {"", ""},         {"%00", ""},
    };
    // For %00 the expected string is one byte longer than strlen gives (0 + 1), so it holds the
    // single NUL byte.
    for (const auto& c : cases)
        EXPECT_EQ(PercentDecode(c.text),
                  std::string(c.decoded, std::strlen(c.decoded) + (c.text == std::string("%00"))))
            << c.text;
    for (const char* bad : {"%", "%4", "%G1", "a%zz", "%%%"})
        EXPECT_THROW(PercentDecode(bad), EDecodeError) << bad;
}

}  // namespace
}  // namespace webrill::engine
