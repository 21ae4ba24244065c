#include "host/graphics/composition/blend_rows.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "host/graphics/surfaces/alpha_table.h"

namespace zent {
namespace {

size_t ByteCount(int pixels) { return 3 * static_cast<size_t>(std::max(pixels, 0)); }

void BlendAlphaBytes(uint8_t* d, const uint8_t* s, size_t bytes, int alpha) {
    const auto& keep = Alpha()[255 - alpha];
    const auto& take = Alpha()[alpha];
    for (size_t i = 0; i < bytes; ++i) d[i] = static_cast<uint8_t>(keep[d[i]] + take[s[i]]);
}

void BlendMaskPixel(uint8_t* d, const uint8_t* s, int m) {
    const auto& T = Alpha();
    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(T[s[c]][255 - m] + T[d[c]][m]);
}

void BlendMaskAlphaPixel(uint8_t* d, const uint8_t* s, int m, int alpha) {
    const auto& T = Alpha();
    const int a = T[255 - m][alpha];
    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(T[s[c]][a] + T[d[c]][255 - a]);
}

bool IsKeyPixel(const uint8_t* s, const uint8_t key[3], const uint8_t* transparent, int i) {
    return transparent ? transparent[i] != 0 : std::memcmp(s, key, 3) == 0;
}

// Eight bytes widened to 16-bit lanes, where a * b / 255 is exact as (x + 1 + (x >> 8)) >> 8
// for every product x of two bytes.
using Bytes8 = uint8_t __attribute__((vector_size(8)));
using Lanes8 = uint16_t __attribute__((vector_size(16)));

Lanes8 LoadLanes(const uint8_t* p) {
    Bytes8 v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, Lanes8);
}

void StoreLanes(uint8_t* p, Lanes8 v) {
    const Bytes8 narrow = __builtin_convertvector(v, Bytes8);
    std::memcpy(p, &narrow, sizeof narrow);
}

Lanes8 MulDiv255(Lanes8 a, Lanes8 b) {
    const Lanes8 x = a * b;
    return (x + 1 + (x >> 8)) >> 8;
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

void BlendAlphaRow(uint8_t* d, const uint8_t* s, int pixels, int alpha) {
    const size_t bytes = ByteCount(pixels);
    const Lanes8 take = Lanes8{} + static_cast<uint16_t>(alpha);
    const Lanes8 keep = Lanes8{} + static_cast<uint16_t>(255 - alpha);
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) StoreLanes(d + i, MulDiv255(keep, LoadLanes(d + i)) + MulDiv255(take, LoadLanes(s + i)));
    BlendAlphaBytes(d + i, s + i, bytes - i, alpha);
}

// Masks are mostly fully opaque or fully transparent, where the blend reduces to a copy or
// to nothing: T[s][255] + T[d][0] = s and T[s][0] + T[d][255] = d.
void BlendMaskRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, int pixels) {
    for (int i = 0; i < pixels; ++i) {
        const int m = mask[3 * i];
        if (m == 255) continue;
        if (m == 0)
            std::memcpy(d + 3 * i, s + 3 * i, 3);
        else
            BlendMaskPixel(d + 3 * i, s + 3 * i, m);
    }
}

// A fully transparent mask pixel gives a = 0, which leaves the target as it is.
void BlendMaskAlphaRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, int pixels, int alpha) {
    for (int i = 0; i < pixels; ++i)
        if (mask[3 * i] != 255) BlendMaskAlphaPixel(d + 3 * i, s + 3 * i, mask[3 * i], alpha);
}

void AddMaskRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, int pixels) {
    const auto& T = Alpha();
    for (int i = 0; i < pixels; ++i) {
        const auto& keep = T[mask[3 * i]];
        for (int c = 3 * i; c < 3 * i + 3; ++c) d[c] = static_cast<uint8_t>(std::min(255, keep[d[c]] + s[c]));
    }
}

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
