#pragma once

#include <cstddef>

namespace webrill::abi {

// Blocks that cross the boundary to the host: the C library's malloc on Linux, the process heap on
// Windows (where host and plug-in may each have a C runtime of their own). As malloc: null when
// there is no memory, a grown block keeps its bytes, null is freed as nothing.
void* AllocateShared(size_t bytes);
void* AllocateSharedZeroed(size_t bytes);
void* ReallocateShared(void* block, size_t bytes);
void FreeShared(void* block);

}  // namespace webrill::abi
