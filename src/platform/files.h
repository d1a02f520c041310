#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace webrill::platform {

// The library's paths are UTF-8 text; these make them file system paths and back (byte for byte on
// Linux, UTF-16 on Windows, where a std::string path would be read in the ANSI code page).
std::filesystem::path PathOf(const std::string& utf8);
std::string Utf8Of(const std::filesystem::path& path);

bool DirectoryExists(const std::string& path);
// A regular file (or a link to one) of that name exists.
bool FileExists(const std::string& path);
// Reads the whole file; false when it cannot be opened. What was read before an error stays.
bool ReadWholeFile(const std::string& path, std::string& contents);

// Writes the file whole (made or truncated) and flushes it to the disk; throws when that fails.
void WriteFileDurably(const std::string& path, std::string_view text);
enum class BeneathResult { Read, NotFound, Refused };

// Reads a regular file named by a "/"-separated path relative to the root folder, opened beneath
// it by the kernel: ".." components, absolute paths and symbolic links that leave the root are
// Refused. Kernels (or emulators) without that service get a component-by-component walk that
// refuses every symbolic link instead. On Windows the file as opened must lie beneath the root
// (its final path), and drive letters, streams (":") and device names are Refused as well.
BeneathResult ReadFileBeneath(const std::string& root, std::string_view relativePath, std::string& contents);

}  // namespace webrill::platform
