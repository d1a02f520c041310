#pragma once

#include <cstdint>
#include <string>

namespace webrill::testing {

// What the plug-in sent to the client through fSendData, fSendString ("|" before each) and fSendByte.
std::string SentTo(uint32_t client);

}  // namespace webrill::testing
