/*
 * Reads dates and times of fixed length and refuses values out of range. The parsers fill a local
 * value and copy it out only on success, so a refused text leaves the caller's value as it was;
 * the two Check functions run them just for the verdict.
 */
#include "day_time.h"

#include <cstdio>

namespace zudvr {

int DaysIn(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month indexes the table, so it must be 1 to 12; ParseDay tests that before it calls
    // here.
    return month == 2 && leap ? 29 : kDays[month - 1];
}

bool ParseDay(const std::string& text, Day* out) {
    Day d;
    char tail = 0;
    // The length refuses 2024-1-05. A filled tail makes the count 4, which refuses 2024-1-051.
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &d.year, &d.month, &d.day, &tail) != 3)
        return false;
    // The wire carries the year as years since 2000 in one byte.
    if (d.year < 2000 || d.year > 2255 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysIn(d.year, d.month))
        return false;
    *out = d;
    return true;
}

bool ParseClock(const std::string& text, ClockTime* out) {
    ClockTime t;
    char tail = 0;
    if (text.size() != 8 || std::sscanf(text.c_str(), "%2d:%2d:%2d%c", &t.hour, &t.minute, &t.second, &tail) != 3)
        return false;
    if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59) return false;
    *out = t;
    return true;
}

std::string CheckDay(const std::string& text) {
    Day d;
    return ParseDay(text, &d) ? std::string() : "not a date YYYY-MM-DD (2000 to 2255): " + text;
}

std::string CheckClock(const std::string& text) {
    ClockTime t;
    return ParseClock(text, &t) ? std::string() : "not a time HH:MM:SS: " + text;
}

}  // namespace zudvr
