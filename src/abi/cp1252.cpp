/*
 * Maps Unicode to Windows-1252 bytes, tells which bytes are letters or digits, and lowers texts in
 * one of two ways: by the code page's full table or by ASCII alone.
 */
#include "abi/cp1252.h"

namespace webrill::abi {

// Code points below 0x80 and from 0xA0 to 0xFF are their own byte. Any other is looked up in the
// 0x80 row, so U+20AC becomes 0x80.
bool UnicodeToCp1252(char32_t unit, uint8_t& byte) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
        byte = static_cast<uint8_t>(unit);
        return true;
    }
    for (size_t i = 0; i < kCp1252Row80.size(); ++i) {
        if (kCp1252Row80[i] == unit) {
            byte = static_cast<uint8_t>(0x80 + i);
            return true;
        }
    }
    return false;
}

bool IsAnsiLetterOrDigit(uint8_t byte) {
    if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'))
        return true;
    if (byte >= 0xC0) return byte != 0xD7 && byte != 0xF7;  // all but the multiplication and division signs
    // Below 0xC0, only the 0x80 row's paired capitals and smalls count as letters (0x8A lowers to
    // 0x9A), plus the ordinals and the micro sign.
    switch (byte) {
        case 0x83:  // f with hook
        case 0x8A:
        case 0x8C:
        case 0x8E:
        case 0x9A:
        case 0x9C:
        case 0x9E:
        case 0x9F:
        case 0xAA:  // feminine ordinal
        case 0xB5:  // micro sign
        case 0xBA:  // masculine ordinal
            return true;
        default:
            return false;
    }
}

std::string AnsiLowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(AnsiLower(static_cast<uint8_t>(c)));
    return lower;
}

// Unlike AnsiLowerCase, bytes of 0x80 and above are left alone, so an accented capital keeps its
// case.
std::string AsciiLowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return lower;
}

}  // namespace webrill::abi
