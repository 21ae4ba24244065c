#pragma once
#include <cstddef>

namespace platform {

// Asks the system to back the large pages that [start, start + bytes) of anonymous memory
// covers with large pages where it can: a buffer of megabytes filled once then takes a few
// page faults instead of one for every small page. The buffer is an allocator's block: the
// allocator's header in front of it and the rounding of its end count as its own. Only
// advice: nothing changes where it is not taken.
void AdviseLargePages(void* start, size_t bytes);

// How much to ask for a buffer of `bytes` that AdviseLargePages will be given: a buffer of a
// large page or more is rounded up so that the block the allocator maps for it, which the
// system places on a large page's boundary, is whole large pages, the last one included;
// otherwise its last part, up to a large page, would take a page fault for every small page.
// A smaller buffer is left as it is: rounded, it would hold a whole large page in memory for
// far less than that.
size_t LargePageRoom(size_t bytes);

// Room for `count` elements in an empty vector or string, taken and advised as above.
template <typename Container>
void ReserveInLargePages(Container& container, size_t count) {
    using Element = typename Container::value_type;
    container.reserve(LargePageRoom(count * sizeof(Element)) / sizeof(Element));
    AdviseLargePages(container.data(), container.capacity() * sizeof(Element));
}

}  // namespace platform
