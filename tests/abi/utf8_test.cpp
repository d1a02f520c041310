/*
 * Checks that Utf16FromUtf8 and Utf8FromUtf16 undo each other on valid text and on byte sequences
 * that are not UTF-8, which become one U+DC00-based unit per byte, and that any other lone
 * surrogate turns into the replacement character.
 */
#include "abi/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace webrill::abi {
namespace {

TEST(Utf8Test, TextAndFileNamesOfAnyBytesSurviveTheTrip) {
    const struct {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"ASCII", "webrill.ini", u"webrill.ini"},
        {"two bytes", "d\xC3\xA4", u"d\u00E4"},
        {"three bytes", "\xE6\x97\xA5", u"\u65E5"},
        {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
        // Bytes that are no UTF-8 each stand as U+DC00 plus the byte, and come back as they were.
        {"a lone Windows-1252 byte", "d\xE4.ini", u"d\xDCE4.ini"},
        {"an overlong form", "\xC0\xAF", u"\xDCC0\xDCAF"},
        {"a truncated sequence", "\xE6\x97", u"\xDCE6\xDC97"},
        {"an encoded surrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
    };
    for (const auto& c : cases) {
        // Each case runs in both directions, so an escaped byte must come back exactly as it went
        // in.
        EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16) << c.name;
        EXPECT_EQ(Utf8FromUtf16(c.utf16), c.utf8) << c.name;
    }
}

TEST(Utf8Test, OtherLoneSurrogatesBecomeTheReplacementCharacter) {
    EXPECT_EQ(Utf8FromUtf16(u"a\xD800"), "a\xEF\xBF\xBD");
    // U+DC00 is not an escape: escaped bytes are at least 0x80, so they land from U+DC80 upward.
    EXPECT_EQ(Utf8FromUtf16(u"\xDC00"
                            u"b"),
              "\xEF\xBF\xBD"
              "b");  // below the escaped bytes
}

}  // namespace
}  // namespace webrill::abi
