/*
 * Supplies a millisecond tick for measuring spans and the wall-clock time, local or UTC, split
 * into calendar fields.
 */
#include "platform/clock.h"

#include <ctime>

namespace plat {
namespace {
void Fill(const std::tm& t, long ms, ZuSystemTime* out) {
    // tm counts years from 1900 and months from 0: 124 and 11 become 2024 and 12.
    out->wYear = static_cast<std::uint16_t>(t.tm_year + 1900);
    out->wMonth = static_cast<std::uint16_t>(t.tm_mon + 1);
    out->wDayOfWeek = static_cast<std::uint16_t>(t.tm_wday);
    out->wDay = static_cast<std::uint16_t>(t.tm_mday);
    out->wHour = static_cast<std::uint16_t>(t.tm_hour);
    out->wMinute = static_cast<std::uint16_t>(t.tm_min);
    out->wSecond = static_cast<std::uint16_t>(t.tm_sec);
    out->wMilliseconds = static_cast<std::uint16_t>(ms);
}
}  // namespace

// Monotonic, so setting the system's clock does not disturb a running wait. The cast wraps the
// tick about every 49.7 days; unsigned subtraction, as in Deadline, still gives the right span
// across one wrap.
std::uint32_t TickMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint32_t>(static_cast<unsigned long long>(ts.tv_sec) * 1000ULL +
                                      static_cast<unsigned long long>(ts.tv_nsec) / 1000000ULL);
}

void LocalTime(ZuSystemTime* out) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm t{};
    localtime_r(&ts.tv_sec, &t);
    Fill(t, ts.tv_nsec / 1000000L, out);
}

void UtcTime(ZuSystemTime* out) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm t{};
    gmtime_r(&ts.tv_sec, &t);
    Fill(t, ts.tv_nsec / 1000000L, out);
}

}  // namespace plat
