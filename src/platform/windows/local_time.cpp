/*
 * Reads the local wall-clock time, either as an OLE date (whole days plus a fraction of a day) or
 * as separate calendar fields.
 */
#include "platform/local_time.h"

#include <windows.h>

namespace webrill::platform {

double NowLocalOleDate() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME file;
    SystemTimeToFileTime(&now, &file);
    const uint64_t ticks = (static_cast<uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
    constexpr double kFileTimeEpochOleDays = -109205.0;  // 1601-01-01 as an OLE date
    // FILETIME counts 100-nanosecond ticks, so 86400 × 10^7 ticks make one day; for example, ticks
    // worth exactly one day give -109204.0.
    return kFileTimeEpochOleDays + static_cast<double>(ticks) / (86400.0 * 1e7);
}

TSystemTime NowLocalSystemTime() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return TSystemTime{now.wYear, now.wMonth,  now.wDayOfWeek, now.wDay,
                       now.wHour, now.wMinute, now.wSecond,    now.wMilliseconds};
}

}  // namespace webrill::platform
