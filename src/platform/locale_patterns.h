#pragma once

// What both platforms' locale readers derive from an ICU date pattern.
#include <string>

#include "platform/locale_info.h"

namespace webrill::platform {

bool IsPatternLetter(char16_t c);
// The first character between two fields of a pattern that is neither a letter, a quote nor a blank.
std::u16string FirstSeparator(const std::u16string& pattern, const std::u16string& fallback);
// The hour's clock, leading zero and the designator's place, from the short time pattern.
void ReadTimeFlags(const std::u16string& pattern, LocaleInfo& info);

}  // namespace webrill::platform
