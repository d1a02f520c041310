/*
 * Converts between UTF-8, UTF-16 and Windows-1252. Bytes that are not valid UTF-8 are carried
 * through UTF-16 as the surrogates U+DC80 to U+DCFF and written back as the same bytes, so any
 * byte string survives the round trip. Cp1252FromUtf8 goes through UTF-16 and maps each character
 * with UnicodeToCp1252.
 */
#include "abi/utf8.h"

#include "abi/cp1252.h"

namespace webrill::abi {

namespace {

// Example: U+00E9 takes the two-byte branch and gives C3 A9.
void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The code point of the UTF-8 sequence at text[i] and its length; 0 when it is not valid (a
// stray continuation byte, a truncated, overlong or surrogate sequence, a value past U+10FFFF).
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& c) {
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    // Leads C0 and C1 could only start overlong two-byte forms, and F5 to FF would go past
    // U+10FFFF, so the final branch refuses them, along with the continuation bytes 80 to BF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // least refuses overlong forms: E0 80 80 decodes to 0, which is below 0x800.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string Utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            AppendUtf8(0x10000 + ((char32_t{c} - 0xD800) << 10) + (text[++i] - 0xDC00), out);
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            // Only the bytes 80 to FF can come back this way, since DecodeUtf8 accepts every byte
            // below 0x80.
            out += static_cast<char>(c - 0xDC00);  // a byte that was no UTF-8
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            AppendUtf8(0xFFFD, out);
        } else {
            AppendUtf8(c, out);
        }
    }
    return out;
}

std::u16string Utf16FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const size_t length = DecodeUtf8(text, i, c);
        if (length == 0) {
            // Example: a lone byte FF becomes U+DCFF, and the scan moves on by one byte.
            out += static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(text[i++]));
            continue;
        }
        i += length;
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string Cp1252FromUtf8(std::string_view text) {
    const std::u16string wide = Utf16FromUtf8(text);
    std::string narrow;
    for (size_t i = 0; i < wide.size(); ++i) {
        // Utf16FromUtf8 writes a high surrogate only as the start of a pair, so skipping the next
        // unit drops the whole character, which becomes a single "?".
        const bool pair = wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size();
        if (pair) ++i;  // a character beyond the code page
        uint8_t byte = 0;
        narrow += !pair && UnicodeToCp1252(wide[i], byte) ? static_cast<char>(byte) : '?';
    }
    return narrow;
}

}  // namespace webrill::abi
