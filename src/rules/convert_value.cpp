#include "rules/convert_value.h"

#include <charconv>
#include <cmath>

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
            if (auto value = ReadBoolean(text)) return Value::OfBool(*value);
            error = Quoted(text) + " is not a valid boolean value";
            return std::nullopt;
        case dtFloat:
            if (auto value = ReadFloat(text)) return Value::OfReal(*value);
            error = Quoted(text) + " is not a valid floating point value";
            return std::nullopt;
        case dtCurrency:
            if (auto value = ReadCurrency(text)) return Value::OfCurrency(*value);
            error = Quoted(text) + " is not a valid floating point value";
            return std::nullopt;
        case dtInt64:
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
    if (dataType == dtDate) return settings.DateFormat;
    if (dataType == dtTime) return settings.TimeFormat;
    return settings.DateTimeFormat;
}

int32_t LocaleId(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return 0;  // not a valid identifier
    return static_cast<int32_t>(value);
}

bool ConvertDateTime(const TRuleContext& context, const TParserItem& item, std::string_view text,
                     Value& value) {
    const ConversionSettings& settings = context.Settings;
    const std::string& dateTemplate = DateTemplate(settings, item.DataType);
    // Today is read only for a template that asks for it.
    const bool needsNow = settings.UseCurrentDate || settings.UseCurrentTime;
    const LocalTime now =
        context.Now != nullptr ? *context.Now : (needsNow ? platform::NowLocalSystemTime() : LocalTime{});
    std::string error;
    const std::optional<double> date = ParseDateTime(
        dateTemplate, settings.LocaleId, text, settings.UseCurrentDate, settings.UseCurrentTime, now, error);
    if (!date) {
        value = Value();
        context.Log(context.Texts.MsgDateTimeError, {text, dateTemplate, error});
        return false;
    }
    value = Value::OfDate(*date);
    return true;
}

}  // namespace

std::optional<double> ReadDecimal(std::string_view text, char decimalPoint) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    std::string number;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            digits = true;
        } else if (text[i] == decimalPoint && !point) {
            point = true;
            number += '.';
            continue;
        } else {
            break;
        }
        number += text[i];
    }
    if (!digits) return std::nullopt;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        number += text[i++];
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
        const size_t exponentStart = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            number += text[i++];
        if (i == exponentStart) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    // from_chars takes no "+" and never depends on the C locale.
    const char* first = number.data() + (number[0] == '+' ? 1 : 0);
    double value = 0;
    const auto result = std::from_chars(first, number.data() + number.size(), value);
    if (result.ec != std::errc() || result.ptr != number.data() + number.size()) return std::nullopt;
    return value;
}

std::optional<double> ReadFloat(std::string_view text) {
    std::string normalized(text);
    for (char& c : normalized) {
        if (c == ',') c = '.';
    }
    return ReadDecimal(normalized, '.');
}

std::optional<int64_t> ReadCurrency(std::string_view text) {
    const auto value = ReadFloat(text);
    if (!value) return std::nullopt;
    const double tenThousandths = std::nearbyint(*value * 10000.0);
    if (!(tenThousandths >= -9223372036854775808.0 && tenThousandths < 9223372036854775808.0))
        return std::nullopt;
    return static_cast<int64_t>(tenThousandths);
}

std::optional<bool> ReadBoolean(std::string_view text) {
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
    settings.LocaleId = LocaleId(config.spLocaleID_Value);
    return settings;
}

bool ConvertValue(const TRuleContext& context, const TParserItem& item, std::string_view text, Value& value) {
    const ConversionSettings& settings = context.Settings;
    switch (item.DataType) {
        case dtString:
        case dtMemo:
            if (settings.LeftTrim) text = abi::TrimControlsLeft(text);
            if (settings.RightTrim) text = abi::TrimControlsRight(text);
            [[fallthrough]];
        case dtBytes:
        case dtBlob:
            value = Value::OfText(text);
            return true;
        case dtBoolean:
            break;
        case dtDate:
        case dtTime:
        case dtDateTime:
            return ConvertDateTime(context, item, abi::TrimControls(text), value);
        default:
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
    if (!text.empty() && text.front() == '"' && text.back() == '"') {
        text.remove_prefix(1);
        if (!text.empty()) text.remove_suffix(1);
    }
    return std::string(text);
}

}  // namespace webrill::rules
