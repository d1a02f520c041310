/*
 * Asks dladdr which loaded object holds this function, giving this module's path or empty.
 */
#include "platform/module_facts.h"

#include <dlfcn.h>

namespace webrill::platform {

std::string OwnModulePath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnModulePath), &info) == 0 || info.dli_fname == nullptr) return {};
    return info.dli_fname;
}

}  // namespace webrill::platform
