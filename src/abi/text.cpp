#include "abi/text.h"

#include "abi/shared_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define WEBRILL_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WEBRILL_LEAK_CHECKED 1
#endif
#endif
#if defined(WEBRILL_LEAK_CHECKED)
#include <sanitizer/lsan_interface.h>
#endif

namespace webrill::abi {

namespace {

constexpr size_t kHeaderBytes = 8;  // int32 reference count, int32 length

int32_t* RefCountOf(const char* text) {
    return reinterpret_cast<int32_t*>(const_cast<char*>(text) - 8);
}

}  // namespace

TzunText NewText(std::string_view text) {
    if (text.empty()) return nullptr;
    auto* block = static_cast<char*>(AllocateShared(kHeaderBytes + text.size() + 1));
    if (block == nullptr) throw std::bad_alloc();
    const int32_t refs = 1;
    const auto length = static_cast<int32_t>(text.size());
    std::memcpy(block, &refs, 4);
    std::memcpy(block + 4, &length, 4);
    std::memcpy(block + kHeaderBytes, text.data(), text.size());
    block[kHeaderBytes + text.size()] = '\0';
    return block + kHeaderBytes;
}

TzunText NewConstantText(std::string_view text) {
    TzunText made = NewText(text);
    if (made != nullptr) {
        const int32_t constant = WR_TEXT_CONSTANT_REFS;
        std::memcpy(RefCountOf(made), &constant, 4);
#if defined(WEBRILL_LEAK_CHECKED)
        // Nobody frees a constant: it outlives the library, since a host may still hold it in a
        // row after unloading us. Once the library's memory is gone the leak checker would call it
        // lost.
        __lsan_ignore_object(made - kHeaderBytes);
#endif
    }
    return made;
}

void TextRelease(TzunText text) {
    if (text == nullptr || __atomic_load_n(RefCountOf(text), __ATOMIC_RELAXED) == WR_TEXT_CONSTANT_REFS)
        return;
    if (__atomic_sub_fetch(RefCountOf(text), 1, __ATOMIC_ACQ_REL) == 0) FreeShared(text - kHeaderBytes);
}

}  // namespace webrill::abi
