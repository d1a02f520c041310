/*
 * Tests the interface's text types: reference-counted single-byte texts with a count word and a
 * length word before the characters, and OLE strings with a byte-length prefix. It also tests the
 * Windows-1252 round trip through UTF-16, lower-casing and letter classification. WordBefore reads
 * the 32-bit word at a negative offset from a text pointer, which is how the headers are
 * inspected.
 */
#include "abi/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "abi/cp1252.h"
#include "abi/ole_string.h"

namespace webrill::abi {
namespace {

int32_t WordBefore(const void* p, int offset) {
    int32_t word;
    std::memcpy(&word, static_cast<const char*>(p) - offset, 4);
    return word;
}

TEST(TextTest, SingleByteTextsCarryCountAndLengthBeforeTheCharacters) {
    EXPECT_EQ(NewText(""), nullptr);
    TzunText text = NewText(std::string("a\0b", 3));
    // The reference count sits 8 bytes before the characters and the length 4 before; the embedded
    // NUL counts toward the 3.
    EXPECT_EQ(WordBefore(text, 8), 1);
    EXPECT_EQ(WordBefore(text, 4), 3);
    EXPECT_EQ(text[3], '\0');
    EXPECT_EQ(TextView(text), std::string_view("a\0b", 3));

    EXPECT_EQ(TextAddRef(text), text);
    EXPECT_EQ(WordBefore(text, 8), 2);
    TextRelease(text);
    EXPECT_EQ(WordBefore(text, 8), 1);
    TextRelease(text);  // frees; the sanitizer build catches a leak or a second free
}

TEST(TextTest, ConstantsAreNeverReleased) {
    struct {
        int32_t refs = WR_TEXT_CONSTANT_REFS;
        int32_t length = 2;
        char chars[3] = "ok";
    } constant;
    // The layout is built by hand on the stack, with WR_TEXT_CONSTANT_REFS as the count. Add-ref
    // and release must leave that count unchanged.
    TzunText text = constant.chars;
    TextAddRef(text);
    TextRelease(text);
    TextRelease(text);
    EXPECT_EQ(constant.refs, WR_TEXT_CONSTANT_REFS);
    EXPECT_EQ(TextView(text), "ok");
}

TEST(TextTest, OleStringsAreLengthPrefixedAndDoublyTerminated) {
    TOleString text = NewOleStringFromText("abc");
    // The prefix counts bytes: 3 UTF-16 units give 6.
    EXPECT_EQ(WordBefore(text, 4), 6);
    EXPECT_EQ(text[3], 0);
    // Byte 7 is the high byte of the unit at index 3, so the whole terminating unit is zero.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(text)[7], 0);
    EXPECT_EQ(OleStringToText(text), "abc");
    FreeOleString(text);
    EXPECT_EQ(OleStringToText(nullptr), "");
}

TEST(TextTest, EveryByteValueSurvivesTheTripThroughUtf16) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    TOleString wide = NewOleStringFromText(all);
    // 0x80 maps to U+20AC. 0x81, unassigned in Windows-1252, maps to U+0081, which lets all 256
    // bytes come back unchanged.
    EXPECT_EQ(OleStringView(wide)[0x80], u'\u20ac');
    EXPECT_EQ(OleStringView(wide)[0x81], u'\u0081');
    EXPECT_EQ(OleStringToText(wide), all);
    FreeOleString(wide);
}

TEST(TextTest, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    TOleString wide = NewOleString(u"a\u4e2d\U0001F600b");
    // The emoji takes two UTF-16 units yet yields a single "?", like the one-unit character before
    // it.
    EXPECT_EQ(OleStringToText(wide), "a??b");
    FreeOleString(wide);
}

TEST(TextTest, AnsiLowerCasingFoldsTheCodePagesCapitals) {
    // \xD7 and \xDF are left as they are while the other listed capitals change; AsciiLowerCase
    // changes only A–Z.
    EXPECT_EQ(AnsiLowerCase("AZaz09\xC0\xD7\xDE\xDF\x8A\x8C\x8E\x9F"),
              "azaz09\xE0\xD7\xFE\xDF\x9A\x9C\x9E\xFF");
    EXPECT_EQ(AsciiLowerCase("AZ\xC0"), "az\xC0");
}

TEST(TextTest, LettersAndDigitsOfTheCodePage) {
    std::string classified;
    for (int byte = 1; byte < 256; ++byte) {
        if (IsAnsiLetterOrDigit(static_cast<uint8_t>(byte))) classified += static_cast<char>(byte);
    }
    std::string expected =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\x83\x8A\x8C\x8E\x9A\x9C\x9E\x9F\xAA"
        "\xB5\xBA";
    for (int byte = 0xC0; byte < 256; ++byte) {
        if (byte != 0xD7 && byte != 0xF7) expected += static_cast<char>(byte);
    }
    EXPECT_EQ(classified, expected);
}

}  // namespace
}  // namespace webrill::abi
