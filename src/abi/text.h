#pragma once

#include <cstdint>
#include <string_view>

#include "webrill/abi.h"

namespace webrill::abi {

// Reference-counted single-byte texts of the binary contract. The empty text is null.
TzunText NewText(std::string_view text);
// Another reference to the same text (constants are shared as they are).
inline TzunText TextAddRef(TzunText text) {
    if (text != nullptr) {
        auto* count = reinterpret_cast<int32_t*>(text - 8);
        if (__atomic_load_n(count, __ATOMIC_RELAXED) != WR_TEXT_CONSTANT_REFS)
            __atomic_add_fetch(count, 1, __ATOMIC_RELAXED);
    }
    return text;
}
// Drops one reference; the last one frees the block. Null and constants are left alone.
void TextRelease(TzunText text);
inline std::string_view TextView(const char* text) {
    if (text == nullptr) return {};
    int32_t length;
    __builtin_memcpy(&length, text - 4, sizeof length);
    return {text, static_cast<size_t>(length)};
}
// A text that is never freed (reference count -1): names that every row shares. Made once.
TzunText NewConstantText(std::string_view text);

}  // namespace webrill::abi
