#include "platform/local_time.h"

#include <ctime>

namespace webrill::platform {

namespace {

struct LocalNow {
    timespec now{};
    tm local{};
};

LocalNow ReadLocalNow() {
    LocalNow result;
    clock_gettime(CLOCK_REALTIME, &result.now);
    localtime_r(&result.now.tv_sec, &result.local);
    return result;
}

}  // namespace

double NowLocalOleDate() {
    const LocalNow now = ReadLocalNow();
    const double localSeconds =
        static_cast<double>(now.now.tv_sec + now.local.tm_gmtoff) + now.now.tv_nsec / 1e9;
    constexpr double kUnixEpochOleDays = 25569.0;  // 1970-01-01 as an OLE date
    return kUnixEpochOleDays + localSeconds / 86400.0;
}

TSystemTime NowLocalSystemTime() {
    const LocalNow now = ReadLocalNow();
    TSystemTime time;
    time.Year = static_cast<uint16_t>(now.local.tm_year + 1900);
    time.Month = static_cast<uint16_t>(now.local.tm_mon + 1);
    time.DayOfWeek = static_cast<uint16_t>(now.local.tm_wday);
    time.Day = static_cast<uint16_t>(now.local.tm_mday);
    time.Hour = static_cast<uint16_t>(now.local.tm_hour);
    time.Minute = static_cast<uint16_t>(now.local.tm_min);
    time.Second = static_cast<uint16_t>(now.local.tm_sec < 60 ? now.local.tm_sec : 59);  // leap second
    time.Milliseconds = static_cast<uint16_t>(now.now.tv_nsec / 1000000);
    return time;
}

}  // namespace webrill::platform
