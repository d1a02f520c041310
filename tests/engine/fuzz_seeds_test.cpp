// The request engine's fuzz corpus starts from the request cases: one seed per case, named after
// it, holding a control byte of 0 (the first client, the clock standing) and the request. Run with
// WEBRILL_WRITE_FUZZ_SEEDS=1 to write the seeds of new or changed cases.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/request_cases.h"

namespace webrill::testing {
namespace {

std::string SeedName(const char* caseName) {
    std::string name;
    for (const char* c = caseName; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (std::isalnum(byte))
            name += static_cast<char>(std::tolower(byte));
        else if (!name.empty() && name.back() != '-')
            name += '-';
    }
    while (!name.empty() && name.back() == '-')
        name.pop_back();
    return name;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(RequestEngineFuzzCorpus, HoldsASeedForEveryRequestCase) {
    const std::filesystem::path corpus = WEBRILL_REQUEST_ENGINE_CORPUS;
    const bool write = std::getenv("WEBRILL_WRITE_FUZZ_SEEDS") != nullptr;
    for (const RequestCase& c : RequestCases()) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(c.Request.find('\xFE'), std::string::npos) << "0xFE separates the fuzzer's chunks";
        const std::string seed = std::string(1, '\0') + c.Request;
        const std::filesystem::path path = corpus / SeedName(c.Name);
        if (write) std::ofstream(path, std::ios::binary | std::ios::trunc) << seed;
        EXPECT_EQ(ReadFile(path), seed) << path;
    }
}

}  // namespace
}  // namespace webrill::testing
