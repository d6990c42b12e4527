// The dates and times of the recordings commands: YYYY-MM-DD and HH:MM:SS.
#pragma once
#include <string>

namespace zudvr {

struct Day {
    int year = 0, month = 0, day = 0;
};
struct ClockTime {
    int hour = 0, minute = 0, second = 0;
};

// The days of a month (1 to 12) of a year.
int DaysIn(int year, int month);
// False for a text that is not a valid date (years 2000 to 2255) or time.
bool ParseDay(const std::string& text, Day* out);
bool ParseClock(const std::string& text, ClockTime* out);
// Checks for CLI11: an empty text, or why the value is refused.
std::string CheckDay(const std::string& text);
std::string CheckClock(const std::string& text);

}  // namespace zudvr
