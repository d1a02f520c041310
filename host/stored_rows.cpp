#include "stored_rows.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "abi/cp1252.h"
#include "abi/ole_string.h"
#include "abi/params_list.h"
#include "abi/variant.h"

namespace webrill::host {

namespace {

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Well-formed UTF-8 only: no overlong forms, no surrogates, nothing above U+10FFFF (the second
// byte's range depends on the first, as the standard's table has it).
bool IsValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t extra = 0;
        unsigned char low = 0x80, high = 0xBF;  // the second byte's range
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (text.size() - i <= extra) return false;
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (second < low || second > high) return false;
        for (size_t k = 2; k <= extra; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += extra + 1;
    }
    return true;
}

// One character as JSON needs it: quotes, backslashes and control characters escaped.
void AppendEscaped(std::string& out, char c) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            if (byte >= 0x20) {
                out += c;
                return;
            }
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
    }
}

// An OLE string's characters as the bytes they stand for, in a buffer this thread reuses (valid
// until its next call); ASCII, most of any request, goes straight through.
std::string_view OleBytes(const uint16_t* text) {
    thread_local std::string bytes;
    const auto units = abi::OleStringView(text);
    bytes.resize(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i] >= 0x80) return bytes = abi::OleStringToText(text);
        bytes[i] = static_cast<char>(units[i]);
    }
    return bytes;
}

void AppendDecimal(std::string& out, int64_t number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
}

}  // namespace

std::string Utf8Of(const std::string& bytes) {
    if (IsValidUtf8(bytes)) return bytes;
    std::string utf8;
    for (char c : bytes)
        AppendUtf8(utf8, abi::Cp1252ToUnicode(static_cast<uint8_t>(c)));
    return utf8;
}

void AppendJsonText(std::string& out, std::string_view bytes) {
    out += '"';
    if (IsValidUtf8(bytes)) {
        // Runs of characters that need no escape go in whole.
        size_t start = 0;
        for (size_t i = 0; i < bytes.size(); ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
            out.append(bytes.data() + start, i - start);
            AppendEscaped(out, bytes[i]);
            start = i + 1;
        }
        out.append(bytes.data() + start, bytes.size() - start);
    } else {  // the whole text as Windows-1252
        for (char c : bytes) {
            const char32_t unicode = abi::Cp1252ToUnicode(static_cast<uint8_t>(c));
            if (unicode < 0x80) {
                AppendEscaped(out, static_cast<char>(unicode));
            } else {
                AppendUtf8(out, unicode);
            }
        }
    }
    out += '"';
}

std::string JsonString(std::string_view utf8) {
    std::string json = "\"";
    for (char c : utf8)
        AppendEscaped(json, c);
    return json + "\"";
}

std::string IsoLocalTime(double oleDate) {
    const abi::OleDateParts parts = abi::SplitOleDate(oleDate);
    const int64_t year = parts.Year, ms = parts.Milliseconds;
    const unsigned month = parts.Month, day = parts.Day;
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02u:%02u:%02u", static_cast<long long>(year), month,
                  day, static_cast<unsigned>(ms / 3600000), static_cast<unsigned>(ms / 60000 % 60),
                  static_cast<unsigned>(ms / 1000 % 60));
    std::string iso = text;
    if (ms % 1000 != 0) {
        std::snprintf(text, sizeof text, ".%03u", static_cast<unsigned>(ms % 1000));
        iso += text;
    }
    return iso;
}

std::string IsoLocalNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  now.tv_nsec / 1000000);
    return text;
}

void AppendJsonValue(std::string& out, const TVariant& value) {
    switch (value.VType) {
        case WR_VT_EMPTY:
        case WR_VT_NULL:
            out += "null";
            return;
        case WR_VT_BOOL:
            out += value.Value.Bool != 0 ? "true" : "false";
            return;
        case WR_VT_I4:
            return AppendDecimal(out, value.Value.Int32);
        case WR_VT_I8:
            return AppendDecimal(out, value.Value.Int64);
        case WR_VT_R8:
            out += std::isfinite(value.Value.Real) ? abi::VarToText(value) : "null";
            return;
        case WR_VT_CY:
            out += abi::VarToText(value);
            return;
        case WR_VT_DATE:
            out += '"';
            out += IsoLocalTime(value.Value.Date);
            out += '"';
            return;
        case WR_VT_BSTR:
            return AppendJsonText(out, OleBytes(value.Value.OleString));
        default:
            return AppendJsonText(out, abi::VarToText(value));
    }
}

std::string JsonValue(const TVariant& value) {
    std::string json;
    AppendJsonValue(json, value);
    return json;
}

std::vector<StoredRow> TakeRows(TzunParamsList* rows, uint32_t dataSourceId, uint32_t clientId) {
    std::vector<StoredRow> stored;
    if (rows == nullptr) return stored;
    abi::ParamsList list(rows);
    const std::string now = IsoLocalNow();
    StoredRow row{now, dataSourceId, clientId, "{"};
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TzunParamsListItem& item = *list.Items(i);
        const std::string_view name = abi::ItemName(item);
        if (name == abi::kRowSeparator) {
            row.FieldsJson += '}';
            stored.push_back(std::move(row));
            row = StoredRow{now, dataSourceId, clientId, "{"};
            continue;
        }
        // A row names its own origin; rows handed over together may come from several clients.
        if (item.Value.VType == WR_VT_I4 && name == "DATA_SOURCE_ID")
            row.DataSourceId = static_cast<uint32_t>(item.Value.Value.Int32);
        if (item.Value.VType == WR_VT_I4 && name == "CLIENTID")
            row.ClientId = static_cast<uint32_t>(item.Value.Value.Int32);
        if (row.FieldsJson.size() > 1) row.FieldsJson += ',';
        AppendJsonText(row.FieldsJson, name);
        row.FieldsJson += ':';
        AppendJsonValue(row.FieldsJson, item.Value);
    }
    if (row.FieldsJson.size() > 1) {
        row.FieldsJson += '}';
        stored.push_back(std::move(row));
    }
    list.Clear();
    return stored;
}

}  // namespace webrill::host
