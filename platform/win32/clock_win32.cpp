/*
 * Reads the tick counter and the local and UTC date-time from Windows.
 */
#include "platform/clock.h"

#include <cstddef>
#include <cstring>

#include "platform/win32/win32_headers.h"

namespace plat {

// LocalTime and UtcTime copy a whole SYSTEMTIME with memcpy, so size and field offsets must match
// or values would land in the wrong fields.
static_assert(sizeof(ZuSystemTime) == sizeof(SYSTEMTIME), "the public date-time record is SYSTEMTIME");
static_assert(offsetof(ZuSystemTime, wDayOfWeek) == offsetof(SYSTEMTIME, wDayOfWeek), "SYSTEMTIME layout");
static_assert(offsetof(ZuSystemTime, wMilliseconds) == offsetof(SYSTEMTIME, wMilliseconds), "SYSTEMTIME layout");

std::uint32_t TickMs() { return ::GetTickCount(); }

void LocalTime(ZuSystemTime* out) {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    std::memcpy(out, &t, sizeof t);
}

void UtcTime(ZuSystemTime* out) {
    SYSTEMTIME t{};
    ::GetSystemTime(&t);
    std::memcpy(out, &t, sizeof t);
}

}  // namespace plat
