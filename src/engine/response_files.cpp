/*
 * Implements IResponseFiles over the platform file functions, so that the response builder's reads
 * reach the real file system. Three calls forward unchanged, and ReadFileBeneath maps the
 * platform's result onto Beneath.
 */
#include "engine/response_files.h"

#include "platform/files.h"

namespace webrill::engine {

bool PlatformResponseFiles::FileExists(const std::string& path) {
    return platform::FileExists(path);
}

bool PlatformResponseFiles::DirectoryExists(const std::string& path) {
    return platform::DirectoryExists(path);
}

bool PlatformResponseFiles::ReadWholeFile(const std::string& path, std::string& contents) {
    return platform::ReadWholeFile(path, contents);
}

IResponseFiles::Beneath PlatformResponseFiles::ReadFileBeneath(const std::string& root,
                                                               std::string_view relativePath,
                                                               std::string& contents) {
    // Anything other than Read or Refused becomes NotFound.
    switch (platform::ReadFileBeneath(root, relativePath, contents)) {
        case platform::BeneathResult::Read:
            return Beneath::Read;
        case platform::BeneathResult::Refused:
            return Beneath::Refused;
        case platform::BeneathResult::NotFound:
            break;
    }
    return Beneath::NotFound;
}

}  // namespace webrill::engine
