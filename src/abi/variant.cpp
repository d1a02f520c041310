/*
 * Converts, copies and clears the variant values of the binary contract. A variant holds a number,
 * date, currency or flag, or one of two string kinds: an OLE string it owns alone, or a
 * reference-counted private text. VarCopy and VarClear keep that ownership. VarToText and
 * VarToInt32 choose a conversion by type and raise EVariantError, naming the type through
 * TypeName, for a value they cannot read.
 */
#include "abi/variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "abi/errors.h"
#include "abi/integer_text.h"
#include "abi/ole_string.h"
#include "abi/text.h"

namespace webrill::abi {

namespace {

const char* TypeName(uint16_t type) {
    switch (type) {
        case WR_VT_EMPTY:
            return "Empty";
        case WR_VT_NULL:
            return "Null";
        case WR_VT_I4:
            return "Integer";
        case WR_VT_R8:
            return "Double";
        case WR_VT_CY:
            return "Currency";
        case WR_VT_DATE:
            return "Date";
        case WR_VT_BSTR:
            return "OleStr";
        case WR_VT_BOOL:
            return "Boolean";
        case WR_VT_I8:
            return "Int64";
        case WR_VT_PRIVATE_STRING:
            return "String";
        default:
            return "Unknown";
    }
}

[[noreturn]] void CannotConvert(uint16_t from, const char* to) {
    throw EVariantError(std::string("Could not convert variant of type (") + TypeName(from) +
                        ") into type (" + to + ")");
}

std::string RealText(double value) {
    char buffer[64];
    // std::to_chars without a precision gives the shortest text that reads back as the same
    // double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string CurrencyText(int64_t tenThousandths) {
    const bool negative = tenThousandths < 0;
    // Negating through unsigned also handles the most negative value. Example: -12345 gives
    // "-1.2345", 12500 gives "1.25" once trailing zeros go, and 150000 gives "15".
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(tenThousandths) : tenThousandths;
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / 10000);
    uint64_t fraction = magnitude % 10000;
    if (fraction != 0) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04u", static_cast<unsigned>(fraction));
        std::string tail(digits);
        while (tail.back() == '0')
            tail.pop_back();
        text += "." + tail;
    }
    return text;
}

std::string DateText(double oleDate) {
    // Values outside that range, and NaN or infinity, are written as the plain number.
    if (!std::isfinite(oleDate) || std::fabs(oleDate) > 2958466.0) return RealText(oleDate);
    const OleDateParts parts = SplitOleDate(oleDate);
    const int64_t year = parts.Year, ms = parts.Milliseconds;
    const unsigned month = parts.Month, day = parts.Day;
    char buffer[48];
    const auto seconds = ms / 1000;
    // The time is shown only from one whole second on, and milliseconds are dropped. Example:
    // 25569.75 gives "1970-01-01 18:00:00", and 25569 gives "1970-01-01".
    if (seconds == 0) {
        std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u", static_cast<long long>(year), month, day);
    } else {
        std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u %02u:%02u:%02u", static_cast<long long>(year),
                      month, day, static_cast<unsigned>(seconds / 3600),
                      static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
    }
    return buffer;
}

}  // namespace

OleDateParts SplitOleDate(double oleDate) {
    // The fraction's magnitude is the time of day, also for dates before the epoch.
    const double whole = std::trunc(oleDate);
    OleDateParts parts;
    parts.Milliseconds = static_cast<int64_t>(std::llround(std::fabs(oleDate - whole) * 86400000.0));
    auto days = static_cast<int64_t>(whole);
    // Rounding to milliseconds can reach a whole day when the fraction is just under 1; that day
    // then carries into the day count, away from zero for negative dates. Example: -1.25 is day -1
    // with 21600000 ms, i.e. 1899-12-29 06:00.
    if (parts.Milliseconds >= 86400000) {
        parts.Milliseconds -= 86400000;
        days += oleDate < 0 ? -1 : 1;
    }
    // Days since 1899-12-30 to a civil date (proleptic Gregorian); 25569 is 1970-01-01.
    const int64_t z = days - 25569 + 719468;
    // Floors the division for negative z, so each era is a full 400-year cycle of 146097 days.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    parts.Day = doy - (153 * mp + 2) / 5 + 1;
    parts.Month = mp < 10 ? mp + 3 : mp - 9;
    parts.Year = static_cast<int64_t>(yoe) + era * 400 + (parts.Month <= 2 ? 1 : 0);
    return parts;
}

void VarClear(TVariant& value) {
    if (value.VType == WR_VT_BSTR) {
        FreeOleString(value.Value.OleString);
    } else if (value.VType == WR_VT_PRIVATE_STRING) {
        TextRelease(value.Value.PrivateString);
    }
    // The variant is left Empty, so a cleared string is never released a second time.
    value = VarOfType(WR_VT_EMPTY);
}

void VarCopy(TVariant& target, const TVariant& source) {
    if (&target == &source) return;
    // The copy is made before the target is cleared, so a failed OLE string allocation leaves the
    // target as it was.
    TVariant copy = source;
    if (source.VType == WR_VT_BSTR) {
        copy.Value.OleString =
            source.Value.OleString ? NewOleString(OleStringView(source.Value.OleString)) : nullptr;
    } else if (source.VType == WR_VT_PRIVATE_STRING) {
        TextAddRef(source.Value.PrivateString);
    }
    VarClear(target);
    target = copy;
}

TVariant VarOleText(std::string_view text) {
    TVariant v = VarOfType(WR_VT_BSTR);
    v.Value.OleString = NewOleStringFromText(text);
    return v;
}

TVariant VarOleText(std::u16string_view text) {
    TVariant v = VarOfType(WR_VT_BSTR);
    v.Value.OleString = NewOleString(text);
    return v;
}

TVariant VarPrivateText(std::string_view text) {
    TVariant v = VarOfType(WR_VT_PRIVATE_STRING);
    v.Value.PrivateString = NewText(text);
    return v;
}

bool VarIsText(const TVariant& value) {
    return value.VType == WR_VT_BSTR || value.VType == WR_VT_PRIVATE_STRING;
}

std::string VarToText(const TVariant& value) {
    switch (value.VType) {
        case WR_VT_EMPTY:
        case WR_VT_NULL:
            return {};
        case WR_VT_I4:
            return std::to_string(value.Value.Int32);
        case WR_VT_I8:
            return std::to_string(value.Value.Int64);
        case WR_VT_R8:
            return RealText(value.Value.Real);
        case WR_VT_CY:
            return CurrencyText(value.Value.Currency);
        case WR_VT_DATE:
            return DateText(value.Value.Date);
        case WR_VT_BOOL:
            return value.Value.Bool ? "True" : "False";
        case WR_VT_BSTR:
            return OleStringToText(value.Value.OleString);
        case WR_VT_PRIVATE_STRING:
            return std::string(TextView(value.Value.PrivateString));
        default:
            CannotConvert(value.VType, "String");
    }
}

int32_t VarToInt32(const TVariant& value) {
    switch (value.VType) {
        case WR_VT_EMPTY:
            return 0;
        case WR_VT_I4:
            return value.Value.Int32;
        case WR_VT_I8:
            // Keeps only the low 32 bits, so 4294967297 gives 1.
            return static_cast<int32_t>(static_cast<uint32_t>(value.Value.Int64));
        case WR_VT_BOOL:
            // True converts to -1 and False to 0.
            return value.Value.Bool ? -1 : 0;
        case WR_VT_CY:
            // Currency counts ten-thousandths and is rounded half to even under the default
            // rounding mode: 25000 gives 2, and 35000 gives 4.
            return static_cast<int32_t>(std::llrint(static_cast<double>(value.Value.Currency) / 10000.0));
        case WR_VT_R8:
        case WR_VT_DATE: {
            const double real = value.Value.Real;
            // The range is checked before rounding, so a value too large for an int32 raises
            // instead of wrapping.
            if (!std::isfinite(real) || std::fabs(real) > 2147483647.0) CannotConvert(value.VType, "Integer");
            return static_cast<int32_t>(std::llrint(real));  // rounds half to even
        }
        case WR_VT_BSTR:
        case WR_VT_PRIVATE_STRING: {
            // The text is read as an integer, and text that cannot be read raises just as an
            // unknown type does.
            if (auto read = ReadPlatformInt32(VarToText(value))) return *read;
            CannotConvert(value.VType, "Integer");
        }
        default:
            CannotConvert(value.VType, "Integer");
    }
}

}  // namespace webrill::abi
