// Dates and times as the API writes them (ISO 8601), in the recorder's own
// clock: recorders keep local time without a zone, so the API's times carry
// none either.
#pragma once
#include <string>

#include "ZuDvrNet.h"

namespace zugw {

struct Day {
    int year = 0, month = 0, day = 0;
};
struct DateTime {
    Day day;
    int hour = 0, minute = 0, second = 0;
};

// "YYYY-MM-DD", a real date from 2000 to 2099 (the recorders count years
// from 2000 in one byte).
bool ParseDay(const std::string& text, Day* out);
// "YYYY-MM"
bool ParseMonth(const std::string& text, Day* out);
// "YYYY-MM-DDTHH:MM:SS" (or a space for the T); no zone.
bool ParseDateTime(const std::string& text, DateTime* out);

std::string FormatDay(const Day& d);
std::string FormatDateTime(const DateTime& t);
// The day plus a second of the day (below 86400).
std::string FormatDayTime(const Day& d, unsigned secondOfDay);

ZuSystemTime ToSystemTime(const DateTime& t);
bool FromSystemTime(const ZuSystemTime& s, DateTime* out);

}  // namespace zugw
