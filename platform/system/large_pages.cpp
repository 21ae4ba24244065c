#include "platform/system/large_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

namespace {
constexpr uintptr_t kLargePage = uintptr_t{2} << 20;  // x86-64's, and most other systems'
}  // namespace

void AdviseLargePages(void* start, size_t bytes) {
    const uintptr_t first = (reinterpret_cast<uintptr_t>(start) + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(kLargePage - 1);
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace platform
