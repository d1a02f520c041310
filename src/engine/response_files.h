#pragma once

#include "engine/response_builder.h"

namespace webrill::engine {

// The response builder's files, read from the file system.
class PlatformResponseFiles : public IResponseFiles {
  public:
    bool FileExists(const std::string& path) override;
    bool DirectoryExists(const std::string& path) override;
    bool ReadWholeFile(const std::string& path, std::string& contents) override;
    Beneath ReadFileBeneath(const std::string& root, std::string_view relativePath,
                            std::string& contents) override;
};

}  // namespace webrill::engine
