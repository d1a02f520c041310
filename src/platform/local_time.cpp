#include "platform/local_time.h"

#include <ctime>

namespace webrill::platform {

namespace {

struct LocalNow {
    timespec now{};
    tm local{};
};

// Rows are stamped many thousand times a second: the broken-down local time of the current second
// is kept per thread, read anew when the second or the time zone (a tzset with another TZ) changes.
LocalNow ReadLocalNow() {
    struct Cached {
        time_t Second = -1;
        long Zone = 0;
        const char* ZoneName = nullptr;
        tm Local{};
    };
    thread_local Cached cached;
    LocalNow result;
    clock_gettime(CLOCK_REALTIME, &result.now);
    if (result.now.tv_sec != cached.Second || timezone != cached.Zone || tzname[0] != cached.ZoneName) {
        localtime_r(&result.now.tv_sec, &cached.Local);
        cached.Second = result.now.tv_sec;
        cached.Zone = timezone;
        cached.ZoneName = tzname[0];
    }
    result.local = cached.Local;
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
