/*
 * Wraps the dynamic loader to reach the main program, find an already loaded module by its bare
 * file name, look up exported symbols, and load or release modules. FindLoadedModule first
 * compares the name with the executable's link in /proc. Otherwise it walks the loaded objects
 * with dl_iterate_phdr to learn the module's full path, then reopens that path with RTLD_NOLOAD so
 * nothing new is loaded. Each handle from dlopen holds a reference that ReleaseModule drops.
 */
#include "platform/host_module.h"

#include <dlfcn.h>
#include <link.h>

#include <filesystem>
#include <string>

namespace webrill::platform {

namespace {

std::string_view FileNameOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

struct Search {
    std::string_view name;
    std::string path;
};

int MatchModule(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<Search*>(data);
    // Unnamed entries cannot match a file name, so the main program is found through
    // /proc/self/exe instead.
    if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0') return 0;
    if (FileNameOf(info->dlpi_name) != search->name) return 0;
    search->path = info->dlpi_name;
    // Nonzero stops the walk at the first match and becomes dl_iterate_phdr's result.
    return 1;
}

}  // namespace

ModuleHandle MainProgramModule() {
    return dlopen(nullptr, RTLD_NOW);
}

ModuleHandle FindLoadedModule(std::string_view name) {
    if (name.empty()) return nullptr;
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && FileNameOf(program.string()) == name) return MainProgramModule();
    Search search{name, {}};
    if (dl_iterate_phdr(MatchModule, &search) == 0) return nullptr;
    return dlopen(search.path.c_str(), RTLD_NOW | RTLD_NOLOAD);
}

void* ModuleSymbol(ModuleHandle module, const char* name) {
    if (module == nullptr) return nullptr;
    return dlsym(module, name);
}

ModuleHandle LoadModule(const std::string& path, std::string& reason) {
    ModuleHandle module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* error = dlerror();
        reason = error != nullptr ? error : "cannot load " + path;
    }
    return module;
}

void ReleaseModule(ModuleHandle module) {
    if (module != nullptr) dlclose(module);
}

}  // namespace webrill::platform
