#pragma once

#include <cstdint>

namespace webrill::platform {

// A date and time in the fields of the Windows system-time record.
struct TSystemTime {
    uint16_t Year = 0;
    uint16_t Month = 0;
    uint16_t DayOfWeek = 0;  // 0 Sunday
    uint16_t Day = 0;
    uint16_t Hour = 0;
    uint16_t Minute = 0;
    uint16_t Second = 0;
    uint16_t Milliseconds = 0;
};

// The current local date and time as an OLE date: days since 1899-12-30, the time as the fraction.
double NowLocalOleDate();
// The current local date and time by fields.
TSystemTime NowLocalSystemTime();

}  // namespace webrill::platform
