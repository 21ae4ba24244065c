/*
 * Resamples one 24-bit picture to the size of another with a plain box average. SourceSpan maps a
 * target row or column to a range of source rows or columns, and StretchHalftone sums the pixels
 * in the rectangle two such ranges make. The target keeps its size; its pixels are replaced.
 */
#include "host/graphics/surfaces/halftone_stretch.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace zent {
namespace {

bool IsPicture24(const DIBSurface& surface) {
    const DIBDescriptor& d = surface.desc;
    return d.bits && d.infoHeader.bitCount == 24 && d.width > 0 && d.height > 0;
}

// The source pixels [first, last) that target pixel `index` of `targetLength` covers.
struct Span {
    int first;
    int last;
};

// Integer division makes neighbouring spans meet without a gap when shrinking: 5 source pixels on
// 2 give [0, 2) and [2, 5). When enlarging, a span can come out empty and is widened to one pixel:
// 2 on 5 gives index 0 the range [0, 1).
Span SourceSpan(int index, int targetLength, int sourceLength) {
    const int first = static_cast<int>(int64_t{index} * sourceLength / targetLength);
    const int last = static_cast<int>(int64_t{index + 1} * sourceLength / targetLength);
    return {first, std::max(last, first + 1)};
}

}  // namespace

void StretchHalftone(DIBSurface& target, const DIBSurface& source) {
    if (!IsPicture24(target) || !IsPicture24(source)) return;
    const DIBDescriptor& s = source.desc;
    DIBDescriptor& t = target.desc;
    uint8_t* bits = WritableBits(t);
    for (int ty = 0; ty < t.height; ++ty) {
        const Span rows = SourceSpan(ty, t.height, s.height);
        uint8_t* out = bits + SurfaceRowAddress(t, ty);
        for (int tx = 0; tx < t.width; ++tx) {
            const Span columns = SourceSpan(tx, t.width, s.width);
            std::array<uint64_t, 3> sum{};
            for (int sy = rows.first; sy < rows.last; ++sy) {
                const uint8_t* in = s.bits + SurfaceRowAddress(s, sy) + static_cast<size_t>(columns.first) * 3;
                for (int sx = columns.first; sx < columns.last; ++sx, in += 3)
                    for (size_t c = 0; c < 3; ++c) sum[c] += in[c];
            }
            const uint64_t count = static_cast<uint64_t>(rows.last - rows.first) * static_cast<uint64_t>(columns.last - columns.first);
            for (size_t c = 0; c < 3; ++c) out[static_cast<size_t>(tx) * 3 + c] = static_cast<uint8_t>(sum[c] / count);
        }
    }
}

}  // namespace zent
