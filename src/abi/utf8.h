#pragma once

#include <string>
#include <string_view>

namespace webrill::abi {

// UTF-16 to UTF-8. A lone surrogate U+DC80 to U+DCFF stands for the byte it carries (what
// Utf16FromUtf8 makes of a byte that is no UTF-8), so file names of any bytes survive the trip;
// any other lone surrogate becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text);
// UTF-8 to UTF-16; each byte that is not part of valid UTF-8 becomes U+DC00 plus the byte.
std::u16string Utf16FromUtf8(std::string_view text);
// UTF-8 to Windows-1252; characters it cannot hold, and bytes that are no UTF-8, become "?".
std::string Cp1252FromUtf8(std::string_view text);

}  // namespace webrill::abi
