/*
 * Mixes rows of three-byte pixels, either through the alpha table or by computing the same
 * truncated products sixteen bytes at a time. The table loops in `reference` define the result;
 * `baseline` takes whole vector steps and passes the remainder to table loops. The three public
 * blends choose between the AVX2 and baseline forms on each call, while the adding and key-colour
 * rows have a table loop only. No state is kept here between rows.
 */
#include "host/graphics/composition/blend_rows.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "host/graphics/surfaces/alpha_table.h"

namespace zent {
namespace {

// A negative count becomes 0 before the conversion, which would otherwise make it enormous.
size_t ByteCount(int pixels) { return 3 * static_cast<size_t>(std::max(pixels, 0)); }

// The weights add up to 255, so the sum fits a byte. With alpha 128, d = 200 and s = 100: 200 *
// 127 / 255 gives 99, 100 * 128 / 255 gives 50, and the result is 149. Alpha indexes the table and
// must stay within 0..255.
void BlendAlphaBytes(uint8_t* d, const uint8_t* s, size_t bytes, int alpha) {
    const auto& keep = Alpha()[255 - alpha];
    const auto& take = Alpha()[alpha];
    for (size_t i = 0; i < bytes; ++i) d[i] = static_cast<uint8_t>(keep[d[i]] + take[s[i]]);
}

// The mask is the target's weight. With m = 64, s = 200 and d = 100 the source gives 149 and the
// target 25, together 174.
void BlendMaskPixel(uint8_t* d, const uint8_t* s, int m) {
    const auto& T = Alpha();
    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(T[s[c]][255 - m] + T[d[c]][m]);
}

void BlendMaskAlphaPixel(uint8_t* d, const uint8_t* s, int m, int alpha) {
    const auto& T = Alpha();
    // Mask and alpha are merged into one source weight first: m = 55 and alpha 128 give
    // T[200][128] = 100, leaving 155 for the target. Scaling the source twice instead would
    // truncate differently.
    const int a = T[255 - m][alpha];
    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(T[s[c]][a] + T[d[c]][255 - a]);
}

// When flags are given the key is not read. `s` already points at the pixel, while `i` is still
// needed to index the flags.
bool IsKeyPixel(const uint8_t* s, const uint8_t key[3], const uint8_t* transparent, int i) {
    return transparent ? transparent[i] != 0 : std::memcmp(s, key, 3) == 0;
}

// Sixteen bytes are widened to 16-bit lanes, where a * b / 255 is exact as
// (x + 1 + (x >> 8)) >> 8 for every product x of two bytes. Lanes are only passed by
// reference, so no calling convention for wide vectors comes into play.
using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Lanes16 = uint16_t __attribute__((vector_size(32)));

// d := T[keep][d] + T[take][s] for 16 bytes.
[[gnu::always_inline]] inline void BlendSixteenBytes(uint8_t* d, const uint8_t* s, const Lanes16& keep, const Lanes16& take) {
    Bytes16 target, source;
    // Loaded through memcpy, since a row may start at an address that is not a multiple of 16.
    std::memcpy(&target, d, sizeof target);
    std::memcpy(&source, s, sizeof source);
    const Lanes16 kept = __builtin_convertvector(target, Lanes16) * keep;
    const Lanes16 taken = __builtin_convertvector(source, Lanes16) * take;
    // Nothing overflows 16 bits: the largest product, 65025, becomes 65025 + 1 + 254 = 65280, and
    // shifting gives 255. For 25400 it is 25500 >> 8 = 99.
    const Lanes16 sum = ((kept + 1 + (kept >> 8)) >> 8) + ((taken + 1 + (taken >> 8)) >> 8);
    // The narrowing cuts off high bytes without saturating, so keep + take must be 255 in each
    // lane to hold the sum within a byte.
    const Bytes16 narrow = __builtin_convertvector(sum, Bytes16);
    std::memcpy(d, &narrow, sizeof narrow);
}

// Sixteen mask pixels read once: all clear, all opaque (all 48 bytes 255 or 0; then so are
// their first bytes), or mixed.
enum class MaskRun { kClear, kOpaque, kMixed };

// The AND is all ones only if all 48 bytes are 255, and the OR is zero only if all are 0. A run
// whose first bytes alone are uniform counts as mixed, which costs time but gives the same pixels.
[[gnu::always_inline]] inline MaskRun KindOfRun(const uint8_t* mask) {
    Bytes16 parts[3];
    std::memcpy(parts, mask, sizeof parts);
    const Bytes16 all = parts[0] & parts[1] & parts[2];
    const Bytes16 any = parts[0] | parts[1] | parts[2];
    uint64_t allHalves[2], anyHalves[2];
    std::memcpy(allHalves, &all, sizeof allHalves);
    std::memcpy(anyHalves, &any, sizeof anyHalves);
    if ((allHalves[0] & allHalves[1]) == ~uint64_t{0}) return MaskRun::kClear;
    if ((anyHalves[0] | anyHalves[1]) == 0) return MaskRun::kOpaque;
    return MaskRun::kMixed;
}

// The first byte of each of sixteen mask pixels, repeated for the three bytes of its pixel.
[[gnu::always_inline]] inline void SpreadMasks(const uint8_t* mask, Bytes16 spread[3]) {
    Bytes16 p0, p1, p2;
    std::memcpy(&p0, mask, 16);
    std::memcpy(&p1, mask + 16, 16);
    std::memcpy(&p2, mask + 32, 16);
    // The wanted bytes are at offsets 0, 3, ... 45. Eleven of them, up to 30, lie in p0 and p1;
    // the five zeros behind them are placeholders that the next shuffle replaces with bytes 1, 4,
    // 7, 10 and 13 of p2.
    const Bytes16 head = __builtin_shufflevector(p0, p1, 0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 0, 0, 0, 0, 0);
    const Bytes16 m = __builtin_shufflevector(head, p2, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17, 20, 23, 26, 29);
    // Byte i of the 48 takes the mask of pixel i / 3, so pixel 5 is split: byte 15 falls in the
    // first part, bytes 16 and 17 in the second.
    spread[0] = __builtin_shufflevector(m, m, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    spread[1] = __builtin_shufflevector(m, m, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    spread[2] = __builtin_shufflevector(m, m, 10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
}

// d := T[s][255 - m] + T[d][m] for sixteen pixels; with an alpha A the weight of the source
// is a = T[255 - m][A] instead of 255 - m.
[[gnu::always_inline]] inline void BlendSixteenMasked(uint8_t* d, const uint8_t* s, const uint8_t* mask, int alpha) {
    Bytes16 spread[3];
    SpreadMasks(mask, spread);
    for (int part = 0; part < 3; ++part) {
        Lanes16 take = 255 - __builtin_convertvector(spread[part], Lanes16);
        // An alpha of 255 would leave the weight as it is, so the scaling is skipped; BlendMaskRow
        // passes 255 for this reason.
        if (alpha < 255) {
            take *= static_cast<uint16_t>(alpha);
            take = (take + 1 + (take >> 8)) >> 8;
        }
        BlendSixteenBytes(d + 16 * part, s + 16 * part, 255 - take, take);
    }
}

// Masks are mostly fully opaque or fully clear, so runs of sixteen such pixels are copied or
// left alone whole: T[s][255] + T[d][0] = s, and a clear mask gives the source no weight.
template <typename PlainRow>
[[gnu::always_inline]] inline void BlendMaskRuns(uint8_t* d, const uint8_t* s, const uint8_t* mask, int pixels, int alpha, PlainRow plainRow) {
    int i = 0;
    for (; i + 16 <= pixels; i += 16) {
        const MaskRun kind = KindOfRun(mask + 3 * i);
        if (kind == MaskRun::kClear) continue;
        // An opaque run may be copied only at full alpha; with a lower one the target still shows
        // through.
        if (alpha == 255 && kind == MaskRun::kOpaque)
            std::memcpy(d + 3 * i, s + 3 * i, 48);
        else
            BlendSixteenMasked(d + 3 * i, s + 3 * i, mask + 3 * i, alpha);
    }
    // Takes the last 0 to 15 pixels: of 50, three runs cover 48 and two are left. A negative count
    // arrives unchanged and the plain loop does nothing.
    plainRow(d + 3 * i, s + 3 * i, mask + 3 * i, pixels - i);
}

}  // namespace

namespace reference {

void BlendAlphaRow(uint8_t* d, const uint8_t* s, int pixels, int alpha) { BlendAlphaBytes(d, s, ByteCount(pixels), alpha); }

void BlendMaskRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, int pixels) {
    for (int i = 0; i < pixels; ++i) BlendMaskPixel(d + 3 * i, s + 3 * i, mask[3 * i]);
}

void BlendMaskAlphaRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, int pixels, int alpha) {
    for (int i = 0; i < pixels; ++i) BlendMaskAlphaPixel(d + 3 * i, s + 3 * i, mask[3 * i], alpha);
}

}  // namespace reference

namespace baseline {

void BlendAlphaRow(uint8_t* d, const uint8_t* s, int pixels, int alpha) {
    const size_t bytes = ByteCount(pixels);
    const Lanes16 take = Lanes16{} + static_cast<uint16_t>(alpha);
    const Lanes16 keep = Lanes16{} + static_cast<uint16_t>(255 - alpha);
    size_t i = 0;
    // All bytes share one weight, so a step may end inside a pixel: 10 pixels are 30 bytes, 16
    // done here and 14 by the table.
    for (; i + 16 <= bytes; i += 16) BlendSixteenBytes(d + i, s + i, keep, take);
    BlendAlphaBytes(d + i, s + i, bytes - i, alpha);
}

void BlendMaskRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, int pixels) {
    BlendMaskRuns(d, s, mask, pixels, 255, reference::BlendMaskRow);
}

void BlendMaskAlphaRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, int pixels, int alpha) {
    // Binds alpha so that the remainder loop has the same four-argument form as
    // reference::BlendMaskRow.
    BlendMaskRuns(d, s, mask, pixels, alpha, [alpha](uint8_t* out, const uint8_t* in, const uint8_t* m, int count) {
        reference::BlendMaskAlphaRow(out, in, m, count, alpha);
    });
}

}  // namespace baseline

void BlendAlphaRow(uint8_t* d, const uint8_t* s, int pixels, int alpha) {
    if (avx2::Supported())
        avx2::BlendAlphaRow(d, s, pixels, alpha);
    else
        baseline::BlendAlphaRow(d, s, pixels, alpha);
}

void BlendMaskRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, int pixels) {
    if (avx2::Supported())
        avx2::BlendMaskRow(d, s, mask, pixels);
    else
        baseline::BlendMaskRow(d, s, mask, pixels);
}

void BlendMaskAlphaRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, int pixels, int alpha) {
    if (avx2::Supported())
        avx2::BlendMaskAlphaRow(d, s, mask, pixels, alpha);
    else
        baseline::BlendMaskAlphaRow(d, s, mask, pixels, alpha);
}

void AddMaskRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, int pixels) {
    const auto& T = Alpha();
    for (int i = 0; i < pixels; ++i) {
        const auto& keep = T[mask[3 * i]];
        // The source is not weighted by the mask, so the sum can pass 255 and must be clamped: d =
        // 200, m = 128 and s = 180 give 100 + 180, stored as 255.
        for (int c = 3 * i; c < 3 * i + 3; ++c) d[c] = static_cast<uint8_t>(std::min(255, keep[d[c]] + s[c]));
    }
}

// Alpha scales the source alone; the target still fades by the mask, so alpha 0 with m = 0 leaves
// a black pixel.
void AddMaskAlphaRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, int pixels, int alpha) {
    const auto& T = Alpha();
    const auto& take = T[alpha];
    for (int i = 0; i < pixels; ++i) {
        const auto& keep = T[mask[3 * i]];
        for (int c = 3 * i; c < 3 * i + 3; ++c) d[c] = static_cast<uint8_t>(std::min(255, keep[d[c]] + take[s[c]]));
    }
}

void CopyUnlessKeyRow(uint8_t* d, const uint8_t* s, int pixels, const uint8_t key[3], const uint8_t* transparent) {
    for (int i = 0; i < pixels; ++i)
        if (!IsKeyPixel(s + 3 * i, key, transparent, i)) std::memcpy(d + 3 * i, s + 3 * i, 3);
}

void BlendUnlessKeyRow(uint8_t* d, const uint8_t* s, int pixels, const uint8_t key[3], const uint8_t* transparent,
                       int alpha) {
    for (int i = 0; i < pixels; ++i)
        if (!IsKeyPixel(s + 3 * i, key, transparent, i)) BlendAlphaBytes(d + 3 * i, s + 3 * i, 3, alpha);
}

}  // namespace zent
