#include "host/core/script/line_ends.h"

#include <emmintrin.h>

#include <bit>

namespace zent {
namespace {

constexpr size_t kBlock = 16;
// Stands for the first byte of a line that starts past the bytes given: it may hold a label.
constexpr char kUnseen = '*';

uint32_t BytesEqual(__m128i bytes, char c) {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}

__m128i Load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
void Store(char* at, __m128i bytes) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes); }

// `first`: the line's first byte (a CR the copy leaves out is never one that may begin a label).
void NoteLine(const LineIndex& lines, int32_t start, char first) {
    lines.starts.push_back(start);
    if (MayBeginLabelLine(first)) lines.labelLines.push_back(start);
}

}  // namespace

// Sixteen bytes at a time, as lines are a few dozen bytes long and a copy and a search for
// each would cost more than the bytes themselves. A block is stored whole; each CR to leave
// out is then covered by the sixteen bytes behind it stored one place further down, in order,
// so what lies past the block's own bytes is rewritten by the next block. Those stores read
// up to 31 bytes ahead and write no further than they read, so the blocks stop 32 bytes
// before the end and the rest is copied a byte at a time.
size_t CopySingleLineEnds(const char* in, size_t size, char* out, int32_t base, const LineIndex& lines) {
    size_t read = 0, written = 0;
    for (; read + 2 * kBlock <= size; read += kBlock) {
        const __m128i block = Load(in + read);
        const uint32_t feeds = BytesEqual(block, '\n');
        const uint32_t dropped = BytesEqual(block, '\r') & BytesEqual(Load(in + read + 1), '\n');
        Store(out + written, block);
        // A dropped CR is never a LF: in order, each moves the bytes behind it down by one,
        // and each line behind a LF starts as far down as the CRs dropped before it.
        int left = 0;
        for (uint32_t rest = dropped | feeds; rest; rest &= rest - 1) {
            const int at = std::countr_zero(rest);
            if (dropped >> at & 1) Store(out + written + at - left++, Load(in + read + at + 1));
            else NoteLine(lines, base + static_cast<int32_t>(written) + at - left + 1, in[read + at + 1]);
        }
        written += kBlock - static_cast<size_t>(left);
    }
    for (; read < size; ++read) {
        const char c = in[read];
        if (c == '\r' && read + 1 < size && in[read + 1] == '\n') continue;
        out[written++] = c;
        if (c == '\n') NoteLine(lines, base + static_cast<int32_t>(written), read + 1 < size ? in[read + 1] : kUnseen);
    }
    return written;
}

}  // namespace zent
