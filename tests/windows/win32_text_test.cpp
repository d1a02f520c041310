// The Windows front end's texts: settings' values in Windows-1252, captions in the language
// file's code page, paths in UTF-8, and filters as the common dialogs take them.
#include <gtest/gtest.h>

#include "ui/win32/win32_services.h"
#include "ui/win32/win32_text.h"

namespace webrill::ui::win32 {
namespace {

TEST(Win32TextTest, ValuesAreWindows1252AndWhatItLacksIsStoredAsAQuestionMark) {
    // In Windows-1252 0xFC is ü, 0xDF is ß and 0x80 the euro sign at U+20AC, so the euro
    // distinguishes a real Windows-1252 table from a plain byte-to-code-point copy.
    EXPECT_EQ(FromModel("Gr\xFC\xDF \x80"), L"Gr\u00FC\u00DF \u20AC");
    EXPECT_EQ(ToModel(L"Gr\u00FC\u00DF \u20AC"), "Gr\xFC\xDF \x80");
    // The CJK character has no Windows-1252 byte and becomes '?', while the space and x pass
    // unchanged.
    EXPECT_EQ(ToModel(L"\u65E5 x"), "? x");
    EXPECT_EQ(ToModel(L""), "");
}

TEST(Win32TextTest, CaptionsFollowTheLanguageFilesCodePage) {
    const struct {
        const char* CodePage;
        std::string Bytes;
        std::wstring Shown;
    } cases[] = {
        {"windows-1251", "\xC4\xE0", L"\u0414\u0430"},
        {"windows-1252", "\xC4\xE0", L"\u00C4\u00E0"},
        {"utf-8", "\xC3\x84", L"\u00C4"},
        {"no-such-code-page", "\xC4", L"\u00C4"},  // unknown: Windows-1252
    };
    for (const auto& c : cases) {
        // The code page is a setting kept between calls, so each case sets its own and the default
        // windows-1252 is restored afterwards for later tests.
        SetCaptionCodePage(c.CodePage);
        EXPECT_EQ(FromCaption(c.Bytes), c.Shown) << c.CodePage;
    }
    SetCaptionCodePage("windows-1252");
}

TEST(Win32TextTest, PathsAreUtf8AndFiltersBecomeTheCommonDialogsPairs) {
    EXPECT_EQ(FromPath("C:/d\xC3\xA4/\xE6\x97\xA5.bnd"), L"C:/d\u00E4/\u65E5.bnd");
    EXPECT_EQ(ToPath(L"C:\\d\u00E4"), "C:\\d\xC3\xA4");
    // Pipes become NUL separators with two NULs at the end; the explicit length 49 keeps the
    // embedded NULs in the expected string.
    EXPECT_EQ(CommonDialogFilter(L"Binding files (*.bnd)|*.bnd|All files (*.*)|*.*"),
              std::wstring(L"Binding files (*.bnd)\0*.bnd\0All files (*.*)\0*.*\0\0", 49));
}

TEST(Win32TextTest, TheHelpOpensAsAFileUrlAtItsAnchor) {
    EXPECT_EQ(HelpUrl("C:\\Program Files\\W\xC3\xA4\\webrill.html", "context-50"),
              L"file:///C:/Program%20Files/W%C3%A4/webrill.html#context-50");
    EXPECT_EQ(HelpUrl("C:/x/webrill.html", ""), L"file:///C:/x/webrill.html");
}

}  // namespace
}  // namespace webrill::ui::win32
