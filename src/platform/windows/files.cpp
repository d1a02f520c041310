/*
 * Windows file helpers: UTF-8 paths are widened for the wide Win32 calls, existence is tested by
 * attributes, writes are flushed before returning and reads take whole files. ReadFileBeneath
 * confines a read to a root folder in two steps. First it checks the relative path part by part.
 * Then, after links and junctions are resolved, the opened file's final path must start with the
 * root folder's final path.
 */
#include "platform/files.h"

#include <algorithm>
#include <cwctype>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/windows/wide_text.h"

namespace webrill::platform {

namespace {

DWORD AttributesOf(const std::string& path) {
    // An empty path counts as missing without asking the system.
    return path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(Wide(path).c_str());
}

void ReadAll(HANDLE file, std::string& contents) {
    char chunk[65536];
    DWORD read = 0;
    // Stops at end of file (a successful read of zero bytes) or on a read error, keeping what was
    // read so far.
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0)
        contents.append(chunk, read);
}

std::wstring FinalPath(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // On success the length excludes the terminator and is below the buffer size; otherwise it
        // is the size needed with the terminator, so the buffer grows and the call repeats.
        const DWORD length =
            GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length + 1);
    }
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9, with any extension, trailing dots or spaces.
bool IsDeviceName(std::string part) {
    // Example: "com1.txt " is cut to "com1" and upper-cased to "COM1", a device; "COM10" has five
    // characters and is not.
    part = part.substr(0, part.find('.'));
    while (!part.empty() && (part.back() == ' ' || part.back() == '.'))
        part.pop_back();
    for (char& c : part)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (part == "CON" || part == "PRN" || part == "AUX" || part == "NUL" || part == "CONIN$" ||
        part == "CONOUT$")
        return true;
    return part.size() == 4 && (part.starts_with("COM") || part.starts_with("LPT")) && part[3] >= '0' &&
           part[3] <= '9';
}

// The relative path as Windows components; nothing when a component could leave the root or name
// something other than a file in it.
std::optional<std::wstring> SafeRelativePath(std::string_view relativePath) {
    const std::string path(relativePath);
    // A colon (drive letters, alternate data streams) or an embedded NUL refuses the path; the
    // two-character string is needed so the NUL is searched for at all.
    if (path.empty() || path.find_first_of(std::string(":\0", 2)) != std::string::npos) return std::nullopt;
    if (path.front() == '/' || path.front() == '\\') return std::nullopt;
    std::string joined;
    // Running to start equal to size also yields the empty part after a trailing separator; empty
    // and "." parts are dropped, so "a//./b/" becomes "a\b".
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        // ".." is refused even where it would stay inside the root, as in "a/../b".
        if (part == ".." || IsDeviceName(part)) return std::nullopt;
        if (!part.empty() && part != ".") joined += (joined.empty() ? "" : "\\") + part;
        start = end + 1;
    }
    // A path of only "." and separators names the root itself and is refused.
    if (joined.empty()) return std::nullopt;
    return Wide(joined);
}

}  // namespace

std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(Wide(utf8));
}

std::string Utf8Of(const std::filesystem::path& path) {
    return Utf8(path.wstring());
}

bool DirectoryExists(const std::string& path) {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const std::string& path) {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void WriteFileDurably(const std::string& path, std::string_view text) {
    Handle file(CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) throw std::runtime_error("Cannot create " + path);
    DWORD written = 0;
    if (!WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size() || !FlushFileBuffers(file.Get())) {
        throw std::runtime_error("Cannot write " + path);
    }
}

bool ReadWholeFile(const std::string& path, std::string& contents) {
    Handle file(CreateFileW(Wide(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return false;
    ReadAll(file.Get(), contents);
    return true;
}

// Refused for a rejected path or one that leads outside the root; NotFound for a missing root, a
// missing file or a file that is not on disk; otherwise Read.
BeneathResult ReadFileBeneath(const std::string& root, std::string_view relativePath, std::string& contents) {
    const auto relative = SafeRelativePath(relativePath);
    if (!relative) return BeneathResult::Refused;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // Backup semantics lets CreateFileW open a folder; no access rights are needed just to learn
    // its final path.
    Handle folder(CreateFileW(Wide(root).c_str(), 0, share, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.Valid()) return BeneathResult::NotFound;
    const std::wstring rootPath = FinalPath(folder.Get());
    const std::wstring path = Wide(root) + L"\\" + *relative;
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
    if (!file.Valid()) {
        // Access denied can mean an existing file that cannot be opened for reading, or a folder,
        // since folders cannot be opened without backup semantics; the attributes tell them apart.
        if (GetLastError() != ERROR_ACCESS_DENIED) return BeneathResult::NotFound;
        const DWORD attributes = GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)
                   ? BeneathResult::Read  // there, but unreadable: served empty
                   : BeneathResult::NotFound;
    }
    // Links and junctions were followed by the open: what was opened must still lie beneath the root.
    const std::wstring opened = FinalPath(file.Get());
    // The opened path must be longer than the root and begin with it plus a separator, ignoring
    // case: for a root C:\site, C:\site\a.txt passes but C:\site2\a.txt fails at the separator.
    if (rootPath.empty() || opened.size() <= rootPath.size() + 1 ||
        Lower(opened.substr(0, rootPath.size() + 1)) != Lower(rootPath + L"\\")) {
        return BeneathResult::Refused;
    }
    // Pipes and devices reached through the path count as missing.
    if (GetFileType(file.Get()) != FILE_TYPE_DISK) return BeneathResult::NotFound;
    ReadAll(file.Get(), contents);
    return BeneathResult::Read;
}

}  // namespace webrill::platform
