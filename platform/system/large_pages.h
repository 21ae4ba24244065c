#pragma once
#include <cstddef>

namespace platform {

// Asks the system to back the large pages that lie whole inside [start, start + bytes) of
// anonymous memory with large pages where it can: a buffer of many megabytes filled once then
// takes a few page faults instead of one for every small page. Only advice: nothing changes
// where it is not taken.
void AdviseLargePages(void* start, size_t bytes);

}  // namespace platform
