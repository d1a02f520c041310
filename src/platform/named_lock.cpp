/*
 * Takes the named lock as an exclusive flock on a per-name file under the temporary folder, kept
 * open until the destructor unlocks and closes it.
 */
#include "platform/named_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace webrill::platform {

std::string NamedLock::LockFilePath(std::string_view name) {
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string path = (folder != nullptr && *folder != '\0') ? folder : "/tmp";
    return path + "/webrill-lock-" + std::string(name);
}

NamedLock::NamedLock(std::string_view name) {
    const std::string path = LockFilePath(name);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) throw std::runtime_error("Cannot open lock file " + path);
    // A flock interrupted by a signal is retried; any other error closes the file and throws.
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(fd);
            throw std::runtime_error("Cannot lock " + path);
        }
    }
    handle_ = fd;
}

NamedLock::~NamedLock() {
    flock(static_cast<int>(handle_), LOCK_UN);
    close(static_cast<int>(handle_));
}

}  // namespace webrill::platform
