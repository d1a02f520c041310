/*
 * Returns milliseconds since the system started, from GetTickCount, which wraps to zero after
 * about 49.7 days.
 */
#include "platform/tick_count.h"

#include <windows.h>

namespace webrill::platform {

uint32_t TickCount() {
    return GetTickCount();
}

}  // namespace webrill::platform
