/*
 * Backs the shared blocks with the process heap on Windows.
 */
#include "abi/shared_memory.h"

#ifdef _WIN32
#include <windows.h>

namespace webrill::abi {

void* AllocateShared(size_t bytes) {
    return HeapAlloc(GetProcessHeap(), 0, bytes);
}

void* AllocateSharedZeroed(size_t bytes) {
    return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes);
}

void* ReallocateShared(void* block, size_t bytes) {
    // HeapReAlloc needs an existing block, so a null block is allocated fresh, as realloc does.
    return block == nullptr ? AllocateShared(bytes) : HeapReAlloc(GetProcessHeap(), 0, block, bytes);
}

void FreeShared(void* block) {
    if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}

}  // namespace webrill::abi
#endif
