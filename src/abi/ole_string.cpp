#include "abi/ole_string.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

#include "abi/cp1252.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#ifdef _WIN32
#include <windows.h>  // first: the other Windows headers need its types

#include <oleauto.h>
#endif

namespace webrill::abi {

namespace {

// A string of length characters, its terminator set: BSTRs of the system on Windows, the same
// layout in a malloc'd block elsewhere.
char16_t* AllocateOleString(size_t length) {
#ifdef _WIN32
    BSTR text = SysAllocStringLen(nullptr, static_cast<UINT>(length));
    if (text == nullptr) throw std::bad_alloc();
    return reinterpret_cast<char16_t*>(text);
#else
    const uint32_t bytes = static_cast<uint32_t>(length * 2);
    auto* block = static_cast<uint8_t*>(std::malloc(4 + bytes + 2));
    if (block == nullptr) throw std::bad_alloc();
    std::memcpy(block, &bytes, 4);
    auto* wide = reinterpret_cast<char16_t*>(block + 4);  // the block is malloc-aligned
    wide[length] = u'\0';
    return wide;
#endif
}

}  // namespace

TOleString NewOleString(std::u16string_view text) {
    char16_t* wide = AllocateOleString(text.size());
    std::memcpy(wide, text.data(), text.size() * 2);
    return reinterpret_cast<TOleString>(wide);
}

namespace {

// Every byte's character, as a table: the bytes past the last 16-byte block of each text.
constexpr std::array<char16_t, 256> kCp1252Wide = [] {
    std::array<char16_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        table[static_cast<size_t>(byte)] = Cp1252ToUnicode(static_cast<uint8_t>(byte));
    return table;
}();

// Windows-1252 to UTF-16. ASCII, nearly every byte of a request, is widened 16 bytes at a time.
void Widen(std::string_view text, char16_t* wide) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const auto widen16 = [&](size_t at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        if (_mm_movemask_epi8(bytes) != 0) return false;  // a byte of 0x80 or more: by the table
        _mm_storeu_si128(reinterpret_cast<__m128i*>(wide + at), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(wide + at + 8), _mm_unpackhi_epi8(bytes, zero));
        return true;
    };
    while (i + 16 <= text.size() && widen16(i))
        i += 16;
    // The last bytes of a long text: its last 16, again in one piece (overlapping what is done).
    if (i < text.size() && text.size() >= 16 && i + 16 > text.size() && widen16(text.size() - 16))
        i = text.size();
    if (i + 8 <= text.size()) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text.data() + i));
        if ((_mm_movemask_epi8(bytes) & 0xFF) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(wide + i), _mm_unpacklo_epi8(bytes, zero));
            i += 8;
        }
    }
#endif
    for (; i < text.size(); ++i)
        wide[i] = kCp1252Wide[static_cast<uint8_t>(text[i])];
}

}  // namespace

TOleString NewOleStringFromText(std::string_view text) {
    char16_t* wide = AllocateOleString(text.size());
    Widen(text, wide);
    return reinterpret_cast<TOleString>(wide);
}

TOleString CopyOleString(const uint16_t* text) {
    return NewOleString(OleStringView(text));
}

void FreeOleString(TOleString text) {
#ifdef _WIN32
    SysFreeString(reinterpret_cast<BSTR>(text));
#else
    if (text != nullptr) std::free(reinterpret_cast<uint8_t*>(text) - 4);
#endif
}

std::u16string_view OleStringView(const uint16_t* text) {
    if (text == nullptr) return {};
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<const uint8_t*>(text) - 4, 4);
    return {reinterpret_cast<const char16_t*>(text), bytes / 2};
}

std::string OleStringToText(const uint16_t* text) {
    const auto wide = OleStringView(text);
    std::string narrow;
    narrow.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t unit = wide[i];
        // A surrogate pair is one character the code page cannot hold.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] < 0xE000) {
            ++i;
            narrow.push_back('?');
            continue;
        }
        uint8_t byte;
        narrow.push_back(UnicodeToCp1252(unit, byte) ? static_cast<char>(byte) : '?');
    }
    return narrow;
}

}  // namespace webrill::abi
