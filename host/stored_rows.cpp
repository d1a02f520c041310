/*
 * Turns the rows a plug-in returns into StoredRow records whose fields are one JSON object as
 * text. TakeRows walks the params list, splits rows at the separator item, and builds each object
 * with AppendJsonText and AppendJsonValue; text that is valid UTF-8 is escaped as it is, anything
 * else is read as Windows-1252. Rows get their time from IsoLocalNow and date values from
 * IsoLocalTime, both local ISO 8601 text without a zone. Word-at-a-time checks speed up plain
 * ASCII, and thread-local buffers spare conversions an allocation on each call.
 */
#include "stored_rows.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "abi/cp1252.h"
#include "abi/ole_string.h"
#include "abi/params_list.h"
#include "abi/variant.h"

namespace webrill::host {

namespace {

void AppendUtf8(std::string& out, char32_t c) {
    // Encodes a code point below U+10000 in one to three bytes; U+20AC gives E2 82 AC.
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

constexpr size_t kRowJsonBytes = 2048;  // a typical request's row without growing

// Eight bytes at a time, for the long runs of plain text that requests mostly are.
constexpr uint64_t kOnes = 0x0101010101010101ULL, kHighBits = 0x8080808080808080ULL;

uint64_t EightBytes(const char* at) {
    uint64_t word;
    // memcpy reads the eight bytes at any alignment.
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Whether any of the eight bytes is below limit (at most 128).
bool AnyBelow(uint64_t word, uint8_t limit) {
    // Subtracting limit from each byte sets its high bit when it borrows, and ~word keeps only
    // bytes below 0x80; so a byte 0x0A with limit 0x20 is caught, and bytes from 0x80 up never
    // are.
    return ((word - kOnes * limit) & ~word & kHighBits) != 0;
}

bool AnyEqual(uint64_t word, uint8_t byte) {
    // XOR turns each byte equal to byte into zero, the only value below 1.
    return AnyBelow(word ^ (kOnes * byte), 1);
}

// None of the eight bytes needs a JSON escape.
bool PlainJson(uint64_t word) {
    return !AnyBelow(word, 0x20) && !AnyEqual(word, '"') && !AnyEqual(word, '\\');
}

// Well-formed UTF-8 only: no overlong forms, no surrogates, nothing above U+10FFFF (the second
// byte's range depends on the first, as the standard's table has it).
bool IsValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        // Skips eight ASCII bytes at a time while none of them has its high bit set.
        if (i + 8 <= text.size() && (EightBytes(text.data() + i) & kHighBits) == 0) {
            i += 8;
            continue;
        }
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t extra = 0;
        unsigned char low = 0x80, high = 0xBF;  // the second byte's range
        // Lead bytes C0, C1, F5 and up, and stray continuation bytes 80 to BF, fall to the else
        // and fail.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            // E0 needs a second byte of A0 or more, so E0 80 80 (overlong) fails; ED allows at
            // most 9F, so ED A0 80 (a surrogate) fails; F0 needs 90 or more and F4 at most 8F,
            // which caps the value at U+10FFFF.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails.
        if (text.size() - i <= extra) return false;
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (second < low || second > high) return false;
        // The third and fourth bytes need only the 10xxxxxx form.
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
    // Units below 0x80 are copied one for one; at the first other unit the whole string is
    // converted by OleStringToText instead, replacing the partial copy.
    bytes.resize(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i] >= 0x80) return bytes = abi::OleStringToText(text);
        bytes[i] = static_cast<char>(units[i]);
    }
    return bytes;
}

// A number's last width digits, with leading zeros.
char* Digits(char* at, unsigned number, int width) {
    // Fills from the right, so width 3 and number 7 give 007, and width 2 and number 2024 give 24;
    // returns the position after the digits.
    for (int i = width - 1; i >= 0; --i) {
        at[i] = static_cast<char>('0' + number % 10);
        number /= 10;
    }
    return at + width;
}

// "hh:mm:ss", with ".mmm" when the time has milliseconds.
char* Clock(char* at, int64_t ms) {
    // ms counts milliseconds into the day: 45296789 gives 12:34:56.789 and 45296000 gives
    // 12:34:56.
    at = Digits(at, static_cast<unsigned>(ms / 3600000), 2);
    *at++ = ':';
    at = Digits(at, static_cast<unsigned>(ms / 60000 % 60), 2);
    *at++ = ':';
    at = Digits(at, static_cast<unsigned>(ms / 1000 % 60), 2);
    if (ms % 1000 == 0) return at;
    *at++ = '.';
    return Digits(at, static_cast<unsigned>(ms % 1000), 3);
}

void AppendDecimal(std::string& out, int64_t number) {
    // 24 bytes hold any int64, whose longest text is 20 characters with the sign.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
}

}  // namespace

std::string Utf8Of(const std::string& bytes) {
    // Valid UTF-8 comes back as it is; otherwise every byte is read as Windows-1252 and encoded as
    // UTF-8.
    if (IsValidUtf8(bytes)) return bytes;
    std::string utf8;
    for (char c : bytes)
        AppendUtf8(utf8, abi::Cp1252ToUnicode(static_cast<uint8_t>(c)));
    return utf8;
}

void AppendJsonText(std::string& out, std::string_view bytes) {
    // One validity check decides for the whole text whether it is treated as UTF-8 or as
    // Windows-1252.
    out += '"';
    if (IsValidUtf8(bytes)) {
        // Runs of characters that need no escape go in whole.
        size_t start = 0;
        // start marks the first byte not yet copied; a byte needing an escape flushes the run
        // before it, then adds its escape. For a"b, a is flushed, the quote is escaped, and b goes
        // in with the final append.
        for (size_t i = 0; i < bytes.size();) {
            if (i + 8 <= bytes.size() && PlainJson(EightBytes(bytes.data() + i))) {
                i += 8;
                continue;
            }
            const auto byte = static_cast<unsigned char>(bytes[i]);
            if (byte >= 0x20 && byte != '"' && byte != '\\') {
                ++i;
                continue;
            }
            out.append(bytes.data() + start, i - start);
            AppendEscaped(out, bytes[i]);
            start = ++i;
        }
        out.append(bytes.data() + start, bytes.size() - start);
    } else {  // the whole text as Windows-1252
        for (char c : bytes) {
            const char32_t unicode = abi::Cp1252ToUnicode(static_cast<uint8_t>(c));
            // Code points below 0x80 still pass through AppendEscaped, since quotes, backslashes
            // and controls need escapes there too.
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
    // Escapes byte by byte, with no UTF-8 check or conversion.
    for (char c : utf8)
        AppendEscaped(json, c);
    return json + "\"";
}

std::string IsoLocalTime(double oleDate) {
    // Splits the OLE date into local date and time of day; no zone is added to the text.
    const abi::OleDateParts parts = abi::SplitOleDate(oleDate);
    const int64_t year = parts.Year, ms = parts.Milliseconds;
    if (year < 0 || year > 9999) {  // rare: printf's way with signs and widths
        char text[48];
        std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02u:%02u:%02u", static_cast<long long>(year),
                      static_cast<unsigned>(parts.Month), static_cast<unsigned>(parts.Day),
                      static_cast<unsigned>(ms / 3600000), static_cast<unsigned>(ms / 60000 % 60),
                      static_cast<unsigned>(ms / 1000 % 60));
        std::string iso = text;
        // Three-digit milliseconds: 7 becomes 1007, then 007.
        if (ms % 1000 != 0) iso += "." + std::to_string(1000 + ms % 1000).substr(1);
        return iso;
    }
    // 24 bytes hold the longest form, yyyy-mm-ddThh:mm:ss.mmm, 23 characters.
    char text[24];
    char* at = text;
    at = Digits(at, static_cast<unsigned>(year), 4);
    *at++ = '-';
    at = Digits(at, static_cast<unsigned>(parts.Month), 2);
    *at++ = '-';
    at = Digits(at, static_cast<unsigned>(parts.Day), 2);
    *at++ = 'T';
    at = Clock(at, ms);
    return std::string(text, at);
}

std::string IsoLocalNow() {
    timespec now{};
    // Always yields local yyyy-mm-ddThh:mm:ss.mmm, with milliseconds even when they are zero.
    clock_gettime(CLOCK_REALTIME, &now);
    // The date and time of day change once a second: the zone's rules are looked up once for it.
    thread_local time_t cachedSecond = -1;
    thread_local char prefix[20];
    // Rebuilt only when the second changes; each thread keeps its own cache, so no lock is needed.
    if (now.tv_sec != cachedSecond) {
        tm local{};
        localtime_r(&now.tv_sec, &local);
        char* at = prefix;
        at = Digits(at, static_cast<unsigned>(local.tm_year + 1900), 4);
        *at++ = '-';
        at = Digits(at, static_cast<unsigned>(local.tm_mon + 1), 2);
        *at++ = '-';
        at = Digits(at, static_cast<unsigned>(local.tm_mday), 2);
        *at++ = 'T';
        at = Digits(at, static_cast<unsigned>(local.tm_hour), 2);
        *at++ = ':';
        at = Digits(at, static_cast<unsigned>(local.tm_min), 2);
        *at++ = ':';
        Digits(at, static_cast<unsigned>(local.tm_sec), 2);
        cachedSecond = now.tv_sec;
    }
    // A dot, then the nanoseconds cut to three digits of milliseconds: 123456789 ns gives .123.
    char milliseconds[4] = {'.'};
    Digits(milliseconds + 1, static_cast<unsigned>(now.tv_nsec / 1000000), 3);
    std::string iso(prefix, 19);
    iso.append(milliseconds, 4);
    return iso;
}

void AppendJsonValue(std::string& out, const TVariant& value) {
    // Empty and null become null, integers plain digits, dates quoted local ISO text, strings go
    // through AppendJsonText, and other types through their text form.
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
            // NaN and the infinities have no JSON form, so they are written as null.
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

// Splits the list into rows at each kRowSeparator item; every row gets the same timestamp and
// starts with the given ids. Items A=1, separator, B="x" give {"A":1} and {"B":"x"}; a null list
// gives no rows.
std::vector<StoredRow> TakeRows(TzunParamsList* rows, uint32_t dataSourceId, uint32_t clientId) {
    std::vector<StoredRow> stored;
    if (rows == nullptr) return stored;
    abi::ParamsList list(rows);
    const std::string now = IsoLocalNow();
    // A FieldsJson of size 1, just the opening brace, means no field yet; it drives the comma and
    // the last-row check.
    StoredRow row{now, dataSourceId, clientId, "{"};
    row.FieldsJson.reserve(kRowJsonBytes);
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TzunParamsListItem& item = *list.Items(i);
        const std::string_view name = abi::ItemName(item);
        if (name == abi::kRowSeparator) {
            row.FieldsJson += '}';
            stored.push_back(std::move(row));
            // A fresh row also resets any ids the previous row overrode.
            row = StoredRow{now, dataSourceId, clientId, "{"};
            row.FieldsJson.reserve(kRowJsonBytes);
            continue;
        }
        // A row names its own origin; rows handed over together may come from several clients.
        if (item.Value.VType == WR_VT_I4 && name == "DATA_SOURCE_ID")
            row.DataSourceId = static_cast<uint32_t>(item.Value.Value.Int32);
        if (item.Value.VType == WR_VT_I4 && name == "CLIENTID")
            row.ClientId = static_cast<uint32_t>(item.Value.Value.Int32);
        // Every item, the id items included, becomes a field; a comma goes before all but the
        // first.
        if (row.FieldsJson.size() > 1) row.FieldsJson += ',';
        AppendJsonText(row.FieldsJson, name);
        row.FieldsJson += ':';
        AppendJsonValue(row.FieldsJson, item.Value);
    }
    // Items after the last separator form a row only if there are any, while a separator always
    // closes its row, even an empty one as {}.
    if (row.FieldsJson.size() > 1) {
        row.FieldsJson += '}';
        stored.push_back(std::move(row));
    }
    // Empties the plug-in's list once its rows have been copied out.
    list.Clear();
    return stored;
}

}  // namespace webrill::host
