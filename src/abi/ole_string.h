#pragma once

#include <string>
#include <string_view>

#include "webrill/abi.h"

namespace webrill::abi {

// OLE strings of the binary contract (length-prefixed UTF-16LE): the system's BSTRs on Windows, a
// malloc'd block of the same layout elsewhere.
TOleString NewOleString(std::u16string_view text);
// From single-byte (Windows-1252) text.
TOleString NewOleStringFromText(std::string_view text);
TOleString CopyOleString(const uint16_t* text);
void FreeOleString(TOleString text);
std::u16string_view OleStringView(const uint16_t* text);
// To Windows-1252; characters the code page cannot hold become "?".
std::string OleStringToText(const uint16_t* text);

}  // namespace webrill::abi
