/*
 * Reads and writes files by path on POSIX, and reads files kept inside a root folder.
 * ReadFileBeneath opens the root as a path descriptor and asks openat2 to resolve the relative
 * path beneath it. When that call fails with ENOSYS or EPERM, it walks the path one component at a
 * time instead. The errno of a failed open then chooses the result. Descriptor closes every
 * descriptor opened along the way.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace webrill::platform {

namespace {

// Closes a descriptor on every path.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    // Swapping hands the old descriptor to the moved-from object, which closes it when it dies; in
    // the walk, each previous directory closes as next leaves scope.
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int Get() const { return fd_; }

  private:
    int fd_;
};

void ReadAll(int fd, std::string& contents) {
    char chunk[65536];
    for (;;) {
        // EINTR is retried. End of file or any other error stops the read and keeps what was read.
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        contents.append(chunk, static_cast<size_t>(n));
    }
}

bool IsRegular(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

int OpenBeneathByKernel(int rootFd, const std::string& path) {
    open_how how{};
    how.flags = O_RDONLY | O_CLOEXEC;
    // RESOLVE_BENEATH makes an escape fail with EXDEV, which ReadFileBeneath reports as Refused.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(syscall(SYS_openat2, rootFd, path.c_str(), &how, sizeof how));
}

// The walk for systems without openat2: no "..", no absolute path, no symbolic link anywhere.
int OpenBeneathByWalk(int rootFd, const std::string& path) {
    if (path.empty() || path.front() == '/') {
        errno = EXDEV;
        return -1;
    }
    std::vector<std::string> parts;
    // The bound includes the end, so a last part after a trailing slash is also seen. Example:
    // "a//./b" yields a and b; "a/" yields only a.
    for (size_t start = 0; start <= path.size();) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(start, slash - start);
        if (part == "..") {
            errno = EXDEV;
            return -1;
        }
        if (!part.empty() && part != ".") parts.push_back(part);
        start = slash + 1;
    }
    if (parts.empty()) {
        errno = EISDIR;
        return -1;
    }
    // dup keeps the caller's root descriptor open after the walk closes its own copy.
    Descriptor dir(dup(rootFd));
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        // Every directory component is opened with O_NOFOLLOW, so a symbolic link there fails the
        // walk.
        Descriptor next(openat(dir.Get(), parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.Get() < 0) return -1;
        dir = std::move(next);
    }
    // O_NOFOLLOW makes a final symbolic link fail with ELOOP, which maps to Refused.
    return openat(dir.Get(), parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(utf8);
}

std::string Utf8Of(const std::filesystem::path& path) {
    return path.string();
}

bool DirectoryExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void WriteFileDurably(const std::string& path, std::string_view text) {
    // Permission bits 0644 apply only when the file is created; an existing file is truncated.
    Descriptor fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.Get() < 0) throw std::runtime_error("Cannot create " + path);
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd.Get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("Cannot write " + path);
        done += static_cast<size_t>(n);
    }
    // fsync makes the write reach the disk before returning; a failure there throws like a failed
    // write.
    if (fsync(fd.Get()) != 0) throw std::runtime_error("Cannot write " + path);
}

bool ReadWholeFile(const std::string& path, std::string& contents) {
    Descriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) return false;
    ReadAll(fd.Get(), contents);
    return true;
}

BeneathResult ReadFileBeneath(const std::string& root, std::string_view relativePath, std::string& contents) {
    const std::string path(relativePath);
    // An embedded NUL is refused, since c_str would cut the path short at it.
    if (path.find('\0') != std::string::npos) return BeneathResult::Refused;
    Descriptor rootFd(open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (rootFd.Get() < 0) return BeneathResult::NotFound;
    int fd = OpenBeneathByKernel(rootFd.Get(), path);
    if (fd < 0 && (errno == ENOSYS || errno == EPERM)) fd = OpenBeneathByWalk(rootFd.Get(), path);
    Descriptor file(fd);
    if (file.Get() < 0) {
        switch (errno) {
            case EXDEV:
            case ELOOP:
                return BeneathResult::Refused;
            case EACCES:
                return BeneathResult::Read;  // there, but unreadable: served empty
            default:
                return BeneathResult::NotFound;
        }
    }
    // A directory or device is reported NotFound rather than read.
    if (!IsRegular(file.Get())) return BeneathResult::NotFound;
    ReadAll(file.Get(), contents);
    return BeneathResult::Read;
}

}  // namespace webrill::platform
