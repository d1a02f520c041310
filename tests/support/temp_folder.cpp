/*
 * Gives each object a new, empty folder and points both registry hives and TMPDIR into it for the
 * object's life. The environment member puts the old values back when the object goes, and the
 * destructor removes the folder. ReadFile returns a file's bytes unchanged.
 */
#include "support/temp_folder.h"

#include <stdlib.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace webrill::testing {

TempFolder::TempFolder() {
#ifdef _WIN32
    static int made = 0;
    // The process id and a per-process counter keep names apart across test processes and across
    // objects in one process.
    path_ = std::filesystem::temp_directory_path() /
            ("webrill-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++made));
    std::filesystem::create_directories(path_);
#else
    char pattern[] = "/tmp/webrill-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
#endif
    environment_.Set("WEBRILL_REGISTRY_LOCAL_MACHINE", (path_ / "lm" / "hive.sqlite").string());
    environment_.Set("WEBRILL_REGISTRY_CURRENT_USER", (path_ / "cu" / "hive.sqlite").string());
    environment_.Set("TMPDIR", path_.string());
}

TempFolder::~TempFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace webrill::testing
