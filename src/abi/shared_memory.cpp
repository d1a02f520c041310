#include "abi/shared_memory.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

namespace webrill::abi {

#ifdef _WIN32

void* AllocateShared(size_t bytes) {
    return HeapAlloc(GetProcessHeap(), 0, bytes == 0 ? 1 : bytes);
}

void* AllocateSharedZeroed(size_t bytes) {
    return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes == 0 ? 1 : bytes);
}

void* ReallocateShared(void* block, size_t bytes) {
    if (block == nullptr) return AllocateShared(bytes);
    return HeapReAlloc(GetProcessHeap(), 0, block, bytes == 0 ? 1 : bytes);
}

void FreeShared(void* block) {
    if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}

#else

void* AllocateShared(size_t bytes) {
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void* AllocateSharedZeroed(size_t bytes) {
    return std::calloc(1, bytes == 0 ? 1 : bytes);
}

void* ReallocateShared(void* block, size_t bytes) {
    return std::realloc(block, bytes == 0 ? 1 : bytes);
}

void FreeShared(void* block) {
    std::free(block);
}

#endif

}  // namespace webrill::abi
