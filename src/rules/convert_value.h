#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rules/rule_context.h"
#include "rules/rule_items.h"
#include "rules/value.h"

namespace webrill::rules {

// Converts text to the item's data type with the instance's settings. A text value is a view of
// text (trimmed as set), so text must outlive it. On failure logs why, leaves Null in value and
// returns false.
bool ConvertValue(const TRuleContext& context, const TParserItem& item, std::string_view text, Value& value);

// The text without its enclosing double quotes, when it begins and ends with one.
std::string StripQuotes(std::string_view text);

// The readings behind the conversions, each as strict as its data type asks. Decimal: optional
// blanks and sign, digits with at most one decimalPoint, an optional exponent, optional blanks.
struct DecimalText {
    bool Negative = false;
    std::string Digits;          // every digit, the point left out
    int32_t FractionDigits = 0;  // how many of them follow the point
    int32_t Exponent = 0;
};
// Exponents beyond this read as this (a larger one changes no outcome).
inline constexpr int32_t kLargestDecimalExponent = 100000;
std::optional<DecimalText> SplitDecimal(std::string_view text, char decimalPoint);
std::optional<double> ReadDecimal(std::string_view text, char decimalPoint);
// Float and Currency take "." and "," alike as the decimal point (the text as they read it).
std::string WithDecimalPoints(std::string_view text);
std::optional<double> ReadFloat(std::string_view text);
// Ten-thousandths, read from the decimal digits exactly and rounded half away from zero.
std::optional<int64_t> ReadCurrency(std::string_view text);
// A number (not zero: true), or "True"/"False" without regard to case.
std::optional<bool> ReadBoolean(std::string_view text);

}  // namespace webrill::rules
