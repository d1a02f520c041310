#pragma once

#include <cstddef>
#include <cstdlib>

namespace webrill::abi {

// Blocks that cross the boundary to the host: the C library's malloc on Linux, the process heap on
// Windows (where host and plug-in may each have a C runtime of their own). As malloc: null when
// there is no memory, a grown block keeps its bytes, null is freed as nothing.
#ifdef _WIN32
void* AllocateShared(size_t bytes);
void* AllocateSharedZeroed(size_t bytes);
void* ReallocateShared(void* block, size_t bytes);
void FreeShared(void* block);
#else
// Inline: every row's texts and items come through here.
inline void* AllocateShared(size_t bytes) {
    return std::malloc(bytes);
}
inline void* AllocateSharedZeroed(size_t bytes) {
    return std::calloc(1, bytes);
}
inline void* ReallocateShared(void* block, size_t bytes) {
    return std::realloc(block, bytes);
}
inline void FreeShared(void* block) {
    std::free(block);
}
#endif

}  // namespace webrill::abi
