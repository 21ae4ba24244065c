#pragma once
#include <cstddef>

namespace platform {

// Asks the system to back the large pages that lie whole inside [start, start + bytes) of
// anonymous memory with large pages where it can: a buffer of many megabytes filled once then
// takes a few page faults instead of one for every small page. Only advice: nothing changes
// where it is not taken.
void AdviseLargePages(void* start, size_t bytes);

// How much to ask for a buffer of `bytes` that AdviseLargePages will be given: a large buffer
// is rounded up so that the block the allocator maps for it, which the system places on a
// large page's boundary, is whole large pages, the last one included; otherwise its last
// part, up to a large page, would take a page fault for every small page. Small buffers are
// left as they are.
size_t LargePageRoom(size_t bytes);

}  // namespace platform
