#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zent {

// Copies `size` bytes of script text from `in` to `out`, leaving out each CR that comes right
// before a LF, and notes in `lineStarts` where each line behind a LF starts, counted from
// `base` at `out`. A CR at the very end stays: the caller sees the byte after it. `out` has
// room for `size` bytes and must not overlap `in`. Gives the bytes written.
size_t CopySingleLineEnds(const char* in, size_t size, char* out, int32_t base, std::vector<int32_t>& lineStarts);

}  // namespace zent
