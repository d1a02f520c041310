#include "platform/stack_trace.h"

#include <windows.h>

#include <cstdio>

namespace webrill::platform {

// Return addresses, module and offset each: mingw builds carry no symbols Windows can read.
std::string CurrentStackTrace() {
    void* frames[64];
    const USHORT count = CaptureStackBackTrace(1, 64, frames, nullptr);  // frame 0 is this function
    std::string trace;
    for (USHORT i = 0; i < count; ++i) {
        HMODULE module = nullptr;
        char name[MAX_PATH] = "?";
        if (GetModuleHandleExA(
                GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                static_cast<LPCSTR>(frames[i]), &module)) {
            GetModuleFileNameA(module, name, sizeof name);
        }
        char line[MAX_PATH + 32];
        std::snprintf(
            line, sizeof line, "%s+0x%lx\n", name,
            static_cast<unsigned long>(static_cast<char*>(frames[i]) - reinterpret_cast<char*>(module)));
        trace += line;
    }
    return trace;
}

}  // namespace webrill::platform
