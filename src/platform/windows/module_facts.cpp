/*
 * Finds the UTF-8 file path of the module that contains this code, whether a DLL or an executable,
 * and returns empty on any failure.
 */
#include "platform/module_facts.h"

#include "platform/windows/wide_text.h"

namespace webrill::platform {

std::string OwnModulePath() {
    HMODULE module = nullptr;
    // Looking up by this function's own address finds the enclosing module without changing its
    // reference count.
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&OwnModulePath), &module)) {
        return {};
    }
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        // A length equal to the buffer size means the path was cut off, so the buffer doubles and
        // the call repeats; for example, 260 becomes 520.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return Utf8(path);
}

}  // namespace webrill::platform
