/*
 * Wraps the Windows module loader: it finds, loads and releases modules and looks up exported
 * symbols, with null standing for no module in every function.
 */
#include "platform/host_module.h"

#include <string>

#include "platform/windows/wide_text.h"

namespace webrill::platform {

ModuleHandle MainProgramModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(0, nullptr, &module);  // takes a reference, as FindLoadedModule does
    return module;
}

ModuleHandle FindLoadedModule(std::string_view name) {
    if (name.empty()) return nullptr;
    HMODULE module = nullptr;
    // Flags 0 raise the module's reference count, so each handle found here is one more reference
    // for ReleaseModule to drop.
    return GetModuleHandleExW(0, Wide(name).c_str(), &module) ? module : nullptr;
}

void* ModuleSymbol(ModuleHandle module, const char* name) {
    if (module == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

ModuleHandle LoadModule(const std::string& path, std::string& reason) {
    HMODULE module = LoadLibraryW(Wide(path).c_str());
    // The reason is written only on failure, with the Win32 error code; on success the caller's
    // string is left untouched.
    if (module == nullptr) reason = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return module;
}

void ReleaseModule(ModuleHandle module) {
    if (module != nullptr) FreeLibrary(static_cast<HMODULE>(module));
}

}  // namespace webrill::platform
