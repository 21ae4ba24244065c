/*
 * Gives the current time and a file's modification time as local calendar fields.
 */
#include "platform/system/calendar.h"

#include <sys/stat.h>

#include <ctime>

#include "platform/system/files.h"

namespace platform {
namespace {

CalendarTime LocalTimeOf(time_t moment) {
    std::tm parts{};
    ::localtime_r(&moment, &parts);
    // The C library counts years from 1900 and months from 0: 124 and 0 mean January 2024.
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

}  // namespace

CalendarTime LocalTimeNow() { return LocalTimeOf(std::time(nullptr)); }

std::optional<CalendarTime> FileModifiedLocalTime(std::string_view name) {
    std::optional<std::string> path = FindPath(name);
    struct stat st;
    // Directories and devices count as missing too.
    if (!path || ::stat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return LocalTimeOf(st.st_mtime);
}

}  // namespace platform
