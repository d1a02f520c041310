#include "platform/named_lock.h"

#include <stdexcept>

#include "platform/windows/wide_text.h"

namespace webrill::platform {

// A named mutex: "Local\" keeps it to the session, as the lock files were kept to the machine's
// temporary folder. "\" may not appear in the rest of the name.
std::string NamedLock::LockFilePath(std::string_view name) {
    std::string path = "Local\\webrill-";
    for (char c : name)
        path += c == '\\' ? '/' : c;
    return path;
}

NamedLock::NamedLock(std::string_view name) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, Wide(LockFilePath(name)).c_str());
    if (mutex == nullptr) throw std::runtime_error("Cannot make the lock " + std::string(name));
    const DWORD waited = WaitForSingleObject(mutex, INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {  // abandoned: its owner died; it is ours now
        CloseHandle(mutex);
        throw std::runtime_error("Cannot take the lock " + std::string(name));
    }
    handle_ = reinterpret_cast<intptr_t>(mutex);
}

NamedLock::~NamedLock() {
    HANDLE mutex = reinterpret_cast<HANDLE>(handle_);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

}  // namespace webrill::platform
