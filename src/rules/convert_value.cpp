/*
 * Converts the text of one parsed item into a typed Value according to its data type. Text types
 * pass through, optionally trimmed; dates go to ParseDateTime with the instance's template and
 * locale; numbers and booleans go through strict readers. Any failure logs a message through the
 * context and leaves a Null value. SplitDecimal first splits a number into sign, digits, fraction
 * count and exponent; ReadDecimal then lets from_chars round that to a double, while ReadCurrency
 * builds ten-thousandths digit by digit with overflow checks.
 */
#include "rules/convert_value.h"

#include <algorithm>
#include <charconv>

#include "abi/cp1252.h"
#include "abi/integer_text.h"
#include "abi/text_trim.h"
#include "rules/date_time_reader.h"

namespace webrill::rules {

namespace {

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// The reading of one data type; nothing for a text it cannot read, with the user-facing reason in
// error.
std::optional<Value> ReadTyped(uint8_t dataType, std::string_view text, std::string& error) {
    switch (dataType) {
        case dtBoolean:
            // Any number reads as a boolean before the words do; see ReadBoolean.
            if (auto value = ReadBoolean(text)) return Value::OfBool(*value);
            error = Quoted(text) + " is not a valid boolean value";
            return std::nullopt;
        case dtFloat:
            if (auto value = ReadFloat(text)) return Value::OfReal(*value);
            error = Quoted(WithDecimalPoints(text)) + " is not a valid floating point value";  // as read
            return std::nullopt;
        case dtCurrency:
            if (auto value = ReadCurrency(text)) return Value::OfCurrency(*value);
            error = Quoted(WithDecimalPoints(text)) + " is not a valid floating point value";
            return std::nullopt;
        case dtInt64:
            // dtInt64 gets a 64-bit range check; every other integer type falls to the default
            // branch.
            if (auto value = abi::ReadPlatformInt64(text)) return Value::OfInt64(*value);
            error = Quoted(text) + " is not a valid integer value";
            return std::nullopt;
        default:  // the 32-bit integer types: no range test below 32 bits
            if (auto value = abi::ReadPlatformInt32(text)) return Value::OfInt32(*value);
            error = Quoted(text) + " is not a valid integer value";
            return std::nullopt;
    }
}

const std::string& DateTemplate(const ConversionSettings& settings, uint8_t dataType) {
    // Each date type picks its own template; dtDateTime and any other type use DateTimeFormat.
    if (dataType == dtDate) return settings.DateFormat;
    if (dataType == dtTime) return settings.TimeFormat;
    return settings.DateTimeFormat;
}

int32_t LocaleId(double value) {
    // The negated range test also rejects NaN. A value outside int32 becomes 0 (3e9 gives 0),
    // while 12.7 truncates to 12.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return 0;  // not a valid identifier
    return static_cast<int32_t>(value);
}

bool ConvertDateTime(const TRuleContext& context, const TParserItem& item, std::string_view text,
                     Value& value) {
    const ConversionSettings& settings = context.Settings;
    const std::string& dateTemplate = DateTemplate(settings, item.DataType);
    // Today is read only for a template that asks for it.
    const bool needsNow = settings.UseCurrentDate || settings.UseCurrentTime;
    // A Now supplied by the context takes precedence over the clock. Without it and without the
    // current-date or current-time option, a default LocalTime is passed.
    const LocalTime now =
        context.Now != nullptr ? *context.Now : (needsNow ? platform::NowLocalSystemTime() : LocalTime{});
    std::string error;
    const std::optional<double> date = ParseDateTime(
        dateTemplate, settings.LocaleId, text, settings.UseCurrentDate, settings.UseCurrentTime, now, error);
    if (!date) {
        value = Value();
        // The log receives the text, the template and ParseDateTime's reason, in that order.
        context.Log(context.Texts.MsgDateTimeError, {text, dateTemplate, error});
        return false;
    }
    value = Value::OfDate(*date);
    return true;
}

}  // namespace

std::optional<DecimalText> SplitDecimal(std::string_view text, char decimalPoint) {
    // Only blanks are trimmed at each end, not tabs or other control characters.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    DecimalText parts;
    size_t i = 0;
    // At most one leading sign is accepted.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) parts.Negative = text[i++] == '-';
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            parts.Digits += text[i];
            if (point) ++parts.FractionDigits;
        } else if (text[i] == decimalPoint && !point) {
            point = true;
        } else {
            break;
        }
    }
    // At least one digit is needed on either side of the point: "." and "-" alone fail, while ".5"
    // and "5." both read.
    if (parts.Digits.empty()) return std::nullopt;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        // The exponent's sign is read here, and its digits follow.
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const size_t exponentStart = i;
        int64_t exponent = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            exponent = std::min<int64_t>(exponent * 10 + (text[i] - '0'), kLargestDecimalExponent);
        // An E with no digits after it, as in "1e" or "1e+", fails.
        if (i == exponentStart) return std::nullopt;
        parts.Exponent = static_cast<int32_t>(negative ? -exponent : exponent);
    }
    // Anything left unread, such as letters or inner blanks, rejects the whole text.
    if (i != text.size()) return std::nullopt;
    return parts;
}

std::optional<double> ReadDecimal(std::string_view text, char decimalPoint) {
    const std::optional<DecimalText> parts = SplitDecimal(text, decimalPoint);
    if (!parts) return std::nullopt;
    // from_chars reads the digits with the exponent correctly rounded and never depends on the C
    // locale.
    const std::string number = parts->Digits + "e" + std::to_string(parts->Exponent - parts->FractionDigits);
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    // A value outside the double range fails here instead of becoming infinity or zero.
    if (result.ec != std::errc() || result.ptr != number.data() + number.size()) return std::nullopt;
    return parts->Negative ? -value : value;
}

std::string WithDecimalPoints(std::string_view text) {
    std::string normalized(text);
    for (char& c : normalized) {
        // Every comma becomes a point, so "1,5" reads as 1.5, but "1,000.5" then has two points
        // and fails.
        if (c == ',') c = '.';
    }
    return normalized;
}

std::optional<double> ReadFloat(std::string_view text) {
    return ReadDecimal(WithDecimalPoints(text), '.');
}

std::optional<int64_t> ReadCurrency(std::string_view text) {
    const std::optional<DecimalText> parts = SplitDecimal(WithDecimalPoints(text), '.');
    if (!parts) return std::nullopt;
    // The value in ten-thousandths is Digits shifted by this many decimal places.
    const int64_t shift = int64_t{4} + parts->Exponent - parts->FractionDigits;
    const std::string& digits = parts->Digits;
    // firstDigit skips leading zeros; if every digit is zero it equals digits.size().
    const size_t firstDigit = std::min(digits.find_first_not_of('0'), digits.size());
    // kept is how many digits survive a negative shift. For example, "1.23456" has shift -1, so
    // five of its six digits, 12345, are kept, and the sixth digit, 6, rounds the result up to
    // 12346.
    const int64_t kept = static_cast<int64_t>(digits.size()) + std::min<int64_t>(shift, 0);
    // Returns 0 when every digit is zero or when the first nonzero digit lies beyond the rounding
    // position; for example, "0.000005" keeps five digits while its 5 is the seventh.
    if (firstDigit == digits.size() || kept <= static_cast<int64_t>(firstDigit) - 1) return 0;
    // The magnitude may reach 2^63 only when negative.
    const uint64_t limit = parts->Negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t magnitude = 0;
    const auto append = [&](int digit) {
        // The check comes before the multiplication, so magnitude * 10 + digit never passes limit.
        if (magnitude > (limit - static_cast<uint64_t>(digit)) / 10) return false;
        magnitude = magnitude * 10 + static_cast<uint64_t>(digit);
        return true;
    };
    // Appends the kept digits from the first nonzero one onward, then, for a positive shift, that
    // many zeros.
    for (int64_t i = static_cast<int64_t>(firstDigit); i < std::max<int64_t>(kept, 0); ++i) {
        if (!append(digits[static_cast<size_t>(i)] - '0')) return std::nullopt;
    }
    for (int64_t i = 0; i < shift; ++i) {
        if (!append(0)) return std::nullopt;
    }
    // Half away from zero: the first digit cut off decides.
    if (kept >= 0 && static_cast<size_t>(kept) < digits.size() && digits[static_cast<size_t>(kept)] >= '5') {
        // Rounding up from limit would overflow, so that case fails.
        if (magnitude == limit) return std::nullopt;
        ++magnitude;
    }
    // Subtracting in unsigned arithmetic wraps to the two's-complement value, so a magnitude of
    // 2^63 becomes the smallest int64.
    return parts->Negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

std::optional<bool> ReadBoolean(std::string_view text) {
    // Any decimal number is tried first, so "0" and "0.0" are false and "-2" is true; only then
    // are the words compared.
    if (auto number = ReadDecimal(text, '.')) return *number != 0;
    const std::string lower = abi::AsciiLowerCase(text);
    if (lower == "true") return true;
    if (lower == "false") return false;
    return std::nullopt;
}

ConversionSettings ConversionSettingsOf(const TProxyCodeObject& config) {
    ConversionSettings settings;
    settings.LeftTrim = config.LeftTrim_Checked;
    settings.RightTrim = config.RightTrim_Checked;
    settings.DateFormat = config.FmtDate_Text;
    settings.TimeFormat = config.FmtTime_Text;
    settings.DateTimeFormat = config.FmtDateTime_Text;
    settings.UseCurrentDate = config.chkUseNowDate_Checked;
    settings.UseCurrentTime = config.chkUseNowTime_Checked;
    // An out-of-range or NaN spinner value becomes locale 0.
    settings.LocaleId = LocaleId(config.spLocaleID_Value);
    return settings;
}

bool ConvertValue(const TRuleContext& context, const TParserItem& item, std::string_view text, Value& value) {
    const ConversionSettings& settings = context.Settings;
    switch (item.DataType) {
        case dtString:
        case dtMemo:
            // Trimming applies only to string and memo; bytes and blob keep every character.
            if (settings.LeftTrim) text = abi::TrimControlsLeft(text);
            if (settings.RightTrim) text = abi::TrimControlsRight(text);
            [[fallthrough]];
        case dtBytes:
        case dtBlob:
            value = Value::OfText(text);
            return true;
        case dtBoolean:
            // Booleans are not trimmed here; ReadDecimal drops surrounding blanks itself, but the
            // words must match exactly.
            break;
        case dtDate:
        case dtTime:
        case dtDateTime:
            // Date text is trimmed of control characters at both ends whatever the trim settings
            // say.
            return ConvertDateTime(context, item, abi::TrimControls(text), value);
        default:
            // Numbers have control characters trimmed at both ends, independent of the trim
            // settings.
            text = abi::TrimControls(text);
            break;
    }
    std::string error;
    const std::optional<Value> typed = ReadTyped(item.DataType, text, error);
    if (!typed) {
        value = Value();
        context.Log(context.Texts.MsgFormatError, {error});
        return false;
    }
    value = *typed;
    return true;
}

std::string StripQuotes(std::string_view text) {
    // A lone '"' both begins and ends the text, so it yields an empty string.
    if (!text.empty() && text.front() == '"' && text.back() == '"') {
        text.remove_prefix(1);
        if (!text.empty()) text.remove_suffix(1);
    }
    return std::string(text);
}

}  // namespace webrill::rules
