#pragma once
#include <optional>
#include <string_view>

namespace platform {

// A moment in the local time zone: the full year, month 1-12, day 1-31.
struct CalendarTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The system's local date and time (the wall clock, also under the virtual clock: scripts
// show it to the player).
CalendarTime LocalTimeNow();
// The last modification time of a file (code page 932 name), or nothing when it is missing.
std::optional<CalendarTime> FileModifiedLocalTime(std::string_view name);

}  // namespace platform
