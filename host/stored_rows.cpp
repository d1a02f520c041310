#include "stored_rows.h"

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

bool IsValidUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
        } else if (lead >= 0x80) {
            return false;
        }
        if (text.size() - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += extra + 1;
    }
    return true;
}

std::string TextOf(const TVariant& value) {
    if (value.VType == WR_VT_BSTR) return abi::OleStringToText(value.Value.OleString);
    return abi::VarToText(value);
}

}  // namespace

std::string Utf8Of(const std::string& bytes) {
    if (IsValidUtf8(bytes)) return bytes;
    std::string utf8;
    for (char c : bytes)
        AppendUtf8(utf8, abi::Cp1252ToUnicode(static_cast<uint8_t>(c)));
    return utf8;
}

std::string JsonString(std::string_view utf8) {
    std::string json = "\"";
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                json += "\\\"";
                break;
            case '\\':
                json += "\\\\";
                break;
            case '\n':
                json += "\\n";
                break;
            case '\r':
                json += "\\r";
                break;
            case '\t':
                json += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", byte);
                    json += escape;
                } else {
                    json += c;
                }
        }
    }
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

std::string JsonValue(const TVariant& value) {
    switch (value.VType) {
        case WR_VT_EMPTY:
        case WR_VT_NULL:
            return "null";
        case WR_VT_BOOL:
            return value.Value.Bool != 0 ? "true" : "false";
        case WR_VT_R8:
            return std::isfinite(value.Value.Real) ? abi::VarToText(value) : "null";
        case WR_VT_I4:
        case WR_VT_I8:
        case WR_VT_CY:
            return abi::VarToText(value);
        case WR_VT_DATE:
            return JsonString(IsoLocalTime(value.Value.Date));
        default:
            return JsonString(Utf8Of(TextOf(value)));
    }
}

std::vector<StoredRow> TakeRows(TzunParamsList* rows, uint32_t dataSourceId, uint32_t clientId) {
    std::vector<StoredRow> stored;
    if (rows == nullptr) return stored;
    abi::ParamsList list(rows);
    const std::string now = IsoLocalNow();
    StoredRow row{now, dataSourceId, clientId, ""};
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TzunParamsListItem& item = *list.Items(i);
        const std::string_view name = abi::ItemName(item);
        if (name == abi::kRowSeparator) {
            row.FieldsJson = "{" + row.FieldsJson + "}";
            stored.push_back(std::move(row));
            row = StoredRow{now, dataSourceId, clientId, ""};
            continue;
        }
        // A row names its own origin; rows handed over together may come from several clients.
        if (item.Value.VType == WR_VT_I4 && name == "DATA_SOURCE_ID")
            row.DataSourceId = static_cast<uint32_t>(item.Value.Value.Int32);
        if (item.Value.VType == WR_VT_I4 && name == "CLIENTID")
            row.ClientId = static_cast<uint32_t>(item.Value.Value.Int32);
        if (!row.FieldsJson.empty()) row.FieldsJson += ",";
        row.FieldsJson += JsonString(Utf8Of(std::string(name))) + ":" + JsonValue(item.Value);
    }
    if (!row.FieldsJson.empty()) {
        row.FieldsJson = "{" + row.FieldsJson + "}";
        stored.push_back(std::move(row));
    }
    list.Clear();
    return stored;
}

}  // namespace webrill::host
