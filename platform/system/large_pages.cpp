#include "platform/system/large_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

namespace {
constexpr uintptr_t kLargePage = uintptr_t{2} << 20;  // x86-64's, and most other systems'
// What the allocator keeps in front of a block it maps on its own, with room to spare.
constexpr size_t kAllocatorHeader = 4096;
// MADV_COLLAPSE, which the C library's headers do not name yet; a system without it refuses
// the advice and nothing changes.
constexpr int kCollapseIntoLargePages = 25;
}  // namespace

size_t LargePageRoom(size_t bytes) {
    if (bytes < kLargePage) return bytes;
    return (bytes + kAllocatorHeader + kLargePage - 1) / kLargePage * kLargePage - kAllocatorHeader;
}

void AdviseLargePages(void* start, size_t bytes) {
    const uintptr_t from = reinterpret_cast<uintptr_t>(start);
    if (from < kAllocatorHeader) return;
    const uintptr_t first = (from - kAllocatorHeader + kLargePage) & ~(kLargePage - 1);
    const uintptr_t end = (from + bytes + kAllocatorHeader - 1) & ~(kLargePage - 1);
    if (end <= first) return;
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    // The allocator wrote its header, and a container its first element, before the advice:
    // that small page would keep the whole of the first large page in small pages, each
    // taking its own fault. Made a large page now, while it holds next to nothing.
    if (first <= from) ::madvise(reinterpret_cast<void*>(first), kLargePage, kCollapseIntoLargePages);
}

}  // namespace platform
