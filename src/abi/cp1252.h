#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace webrill::abi {

// Windows-1252, the single-byte code page of texts that cross the boundary. The five bytes the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same
// number, so every byte value survives a round trip through UTF-16.
// The row 0x80-0x9F holds the code page's own characters; every other byte is its code point.
inline constexpr std::array<char16_t, 32> kCp1252Row80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
inline constexpr char16_t Cp1252ToUnicode(uint8_t byte) {
    return (byte >= 0x80 && byte < 0xA0) ? kCp1252Row80[byte - 0x80] : byte;
}
// False for a character the code page cannot hold.
bool UnicodeToCp1252(char32_t unit, uint8_t& byte);

// The ANSI lower-casing of the code page: A-Z, the accented capitals and the four capitals of the
// 0x80 row. Other bytes are unchanged.
inline constexpr uint8_t AnsiLowerOf(uint8_t byte) {
    if (byte >= 'A' && byte <= 'Z') return static_cast<uint8_t>(byte + 32);
    if (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7) return static_cast<uint8_t>(byte + 32);
    switch (byte) {
        case 0x8A:
            return 0x9A;  // S caron
        case 0x8C:
            return 0x9C;  // OE
        case 0x8E:
            return 0x9E;  // Z caron
        case 0x9F:
            return 0xFF;  // Y diaeresis
        default:
            return byte;
    }
}
// The lower-casing as a table: names are lowered on every request.
inline constexpr std::array<uint8_t, 256> kAnsiLower = [] {
    std::array<uint8_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        table[static_cast<size_t>(byte)] = AnsiLowerOf(static_cast<uint8_t>(byte));
    return table;
}();
inline uint8_t AnsiLower(uint8_t byte) {
    return kAnsiLower[byte];
}
std::string AnsiLowerCase(std::string_view text);
// The code page's letters (ASCII, accented and the letters of the 0x80 row) and the digits 0-9.
bool IsAnsiLetterOrDigit(uint8_t byte);

// Only A-Z to a-z; lookups turn search names into keys this way.
std::string AsciiLowerCase(std::string_view text);

}  // namespace webrill::abi
