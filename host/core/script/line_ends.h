#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zent {

// Where each line of a text starts, and which of those lines may hold a label: the label scan
// visits only these. A line that starts with anything but '*' or a blank holds none.
struct LineIndex {
    std::vector<int32_t>& starts;
    std::vector<int32_t>& labelLines;
};

inline bool MayBeginLabelLine(char first) { return first == '*' || first == ' ' || first == '\t'; }

// Copies `size` bytes of script text from `in` to `out`, leaving out each CR that comes right
// before a LF, and notes in `lines` where each line behind a LF starts, counted from `base` at
// `out`. A CR at the very end stays, and the line behind a LF at the very end may hold a label:
// the caller sees the bytes after them. `out` has room for `size` bytes and must not overlap
// `in`. Gives the bytes written.
size_t CopySingleLineEnds(const char* in, size_t size, char* out, int32_t base, const LineIndex& lines);

}  // namespace zent
