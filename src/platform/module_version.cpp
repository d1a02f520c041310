#include "platform/module_facts.h"

#include <cstdio>

namespace webrill::platform {

// The build stamps the same numbers into the version resource of webrill.dll.
ModuleVersion OwnModuleVersion() {
    ModuleVersion version;
#ifdef WEBRILL_VERSION
    if (std::sscanf(WEBRILL_VERSION, "%u.%u.%u.%u", &version.major, &version.minor, &version.release,
                    &version.build) != 4) {
        version = ModuleVersion{};
    }
#endif
    return version;
}

}  // namespace webrill::platform
