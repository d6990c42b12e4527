/*
 * Converts between the API's date texts, the Day and DateTime structs and the library's
 * ZuSystemTime. The parsers check length and separators first, then digits, then ranges, and write
 * *out only when everything holds, so a caller's value survives a failed parse. The formatters and
 * ToSystemTime do no checking and rely on values that are already valid.
 */
#include "recorders/clock_text.h"

#include <cstdio>

namespace zugw {

namespace {

// Accepts exactly n decimal digits from position at; a sign, a space or a text that ends too soon
// fails and leaves *out alone.
bool Digits(const std::string& s, size_t at, size_t n, int* out) {
    if (at + n > s.size()) return false;
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    *out = v;
    return true;
}

// The month must be 1 to 12, since it indexes the table. Century years are leap only when
// divisible by 400: February has 29 days in 2000 but 28 in 2100.
int DaysIn(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// The month is tested before DaysIn uses it, so the order of these conditions matters.
bool ValidDay(const Day& d) {
    return d.year >= 2000 && d.year <= 2099 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= DaysIn(d.year, d.month);
}

// 0 = Sunday.
int WeekDay(const Day& d) {
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    int y = d.year - (d.month < 3);
    return (y + y / 4 - y / 100 + y / 400 + t[d.month - 1] + d.day) % 7;
}

}  // namespace

bool ParseMonth(const std::string& s, Day* out) {
    Day d;
    if (s.size() != 7 || s[4] != '-' || !Digits(s, 0, 4, &d.year) || !Digits(s, 5, 2, &d.month)) return false;
    // A month is returned as its first day, which also lets ValidDay check the year and month.
    d.day = 1;
    if (!ValidDay(d)) return false;
    *out = d;
    return true;
}

bool ParseDay(const std::string& s, Day* out) {
    Day d;
    if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !Digits(s, 0, 4, &d.year) || !Digits(s, 5, 2, &d.month) ||
        !Digits(s, 8, 2, &d.day) || !ValidDay(d))
        return false;
    *out = d;
    return true;
}

bool ParseDateTime(const std::string& s, DateTime* out) {
    DateTime t;
    // The exact length shuts out a trailing Z, an offset or fractions of a second. ParseDay sees
    // only the first ten characters, and a leap second written as 60 is refused.
    if (s.size() != 19 || (s[10] != 'T' && s[10] != ' ') || s[13] != ':' || s[16] != ':' ||
        !ParseDay(s.substr(0, 10), &t.day) || !Digits(s, 11, 2, &t.hour) || !Digits(s, 14, 2, &t.minute) ||
        !Digits(s, 17, 2, &t.second) || t.hour > 23 || t.minute > 59 || t.second > 59)
        return false;
    *out = t;
    return true;
}

std::string FormatDay(const Day& d) {
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", d.year, d.month, d.day);
    return b;
}

std::string FormatDateTime(const DateTime& t) {
    char b[24];
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d", t.day.year, t.day.month, t.day.day, t.hour, t.minute,
                  t.second);
    return b;
}

// Second 45296 gives 45296 / 3600 = 12 hours, 754 % 60 = 34 minutes and 56 seconds, so 12:34:56.
// Nothing wraps into the next day: 86400 would read 24:00:00.
std::string FormatDayTime(const Day& d, unsigned secondOfDay) {
    DateTime t;
    t.day = d;
    t.hour = static_cast<int>(secondOfDay / 3600);
    t.minute = static_cast<int>(secondOfDay / 60 % 60);
    t.second = static_cast<int>(secondOfDay % 60);
    return FormatDateTime(t);
}

ZuSystemTime ToSystemTime(const DateTime& t) {
    // Zeroed first, so that a field not set below goes to the library as 0.
    ZuSystemTime s{};
    s.wYear = static_cast<uint16_t>(t.day.year);
    s.wMonth = static_cast<uint16_t>(t.day.month);
    s.wDay = static_cast<uint16_t>(t.day.day);
    s.wDayOfWeek = static_cast<uint16_t>(WeekDay(t.day));
    s.wHour = static_cast<uint16_t>(t.hour);
    s.wMinute = static_cast<uint16_t>(t.minute);
    s.wSecond = static_cast<uint16_t>(t.second);
    return s;
}

bool FromSystemTime(const ZuSystemTime& s, DateTime* out) {
    DateTime t;
    t.day = {s.wYear, s.wMonth, s.wDay};
    t.hour = s.wHour;
    t.minute = s.wMinute;
    t.second = s.wSecond;
    // The years allowed are wider than ParseDay's 2000 to 2099, so a time read here may format to
    // a text that ParseDateTime refuses. The weekday in s is not looked at.
    if (!(t.day.year >= 1601 && t.day.year <= 9999 && t.day.month >= 1 && t.day.month <= 12 && t.day.day >= 1 &&
          t.day.day <= DaysIn(t.day.year, t.day.month) && t.hour <= 23 && t.minute <= 59 && t.second <= 59))
        return false;
    *out = t;
    return true;
}

}  // namespace zugw
