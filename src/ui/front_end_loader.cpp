#include "ui/front_end_loader.h"

#include <dlfcn.h>

namespace webrill::ui {

std::unique_ptr<IDialogFrontEnd> LoadFrontEnd(const std::string& modulePath, std::string& reason) {
    void* handle = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = dlerror();
        reason = error != nullptr ? error : "cannot load " + modulePath;
        return nullptr;
    }
    auto create = reinterpret_cast<TCreateDialogFrontEnd>(dlsym(handle, kCreateDialogFrontEnd));
    if (create == nullptr) {
        reason = modulePath + " does not export " + kCreateDialogFrontEnd;
        return nullptr;
    }
    char why[512] = "";
    std::unique_ptr<IDialogFrontEnd> frontEnd(create(why, sizeof why));
    if (!frontEnd) reason = why;
    return frontEnd;
}

}  // namespace webrill::ui
