#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace webrill::engine {

// A malformed escape in a request target or a field value.
class EDecodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "+" becomes a space, "%%" a "%", "%" and two hexadecimal digits the byte they spell; any other
// "%" raises EDecodeError.
std::string PercentDecode(std::string_view text);

}  // namespace webrill::engine
