#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace webrill::platform {

// A lock that excludes other threads and processes using the same name: on Linux an exclusive
// flock on a lock file in the temporary folder ($TMPDIR, else /tmp) named after the lock, on
// Windows a named mutex.
class NamedLock {
  public:
    explicit NamedLock(std::string_view name);  // blocks until the lock is held
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // The lock file's path, or the mutex's name.
    static std::string LockFilePath(std::string_view name);

  private:
    intptr_t handle_ = -1;  // the lock file's descriptor, or the mutex
};

}  // namespace webrill::platform
