#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace webrill::bench {

// head, filled up to size bytes with fill.
std::string Padded(std::string head, size_t size, char fill);
// A form POST of about totalSize bytes.
std::string Post(const std::string& target, size_t totalSize);
// The requests the benchmarks measure, by name: a browser's GET first.
const std::vector<std::pair<std::string, std::string>>& Corpus();

}  // namespace webrill::bench
