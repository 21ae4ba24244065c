// The row kernels for processors with AVX2, written with its own operations: GCC builds the
// generic sixteen-lane forms of the baseline kernels out of half-width pieces.
#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "host/graphics/composition/blend_rows.h"

namespace zent::avx2 {
namespace {

#define ZENT_AVX2 [[gnu::target("avx2"), gnu::always_inline]] inline

using Lanes = __m256i;  // sixteen 16-bit lanes

ZENT_AVX2 Lanes Spread(int value) { return _mm256_set1_epi16(static_cast<short>(value)); }

// x / 255 truncated, exact for every product of two bytes: (x * 0x8081) >> 23.
ZENT_AVX2 Lanes DivideBy255(Lanes x) { return _mm256_srli_epi16(_mm256_mulhi_epu16(x, Spread(0x8081)), 7); }

ZENT_AVX2 Lanes Widen(const uint8_t* bytes) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
}

// T[keep][d] + T[take][s] for the sixteen bytes at d and s, each product truncated on its own.
ZENT_AVX2 Lanes Blend(const uint8_t* d, const uint8_t* s, Lanes keep, Lanes take) {
    return _mm256_add_epi16(DivideBy255(_mm256_mullo_epi16(Widen(d), keep)),
                            DivideBy255(_mm256_mullo_epi16(Widen(s), take)));
}

ZENT_AVX2 void StoreSixteen(uint8_t* d, Lanes lanes) {
    const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), bytes);
}

ZENT_AVX2 void StoreThirtyTwo(uint8_t* d, Lanes first, Lanes second) {
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), bytes);
}

// A run of sixteen pixels is 48 bytes, taken in three parts of sixteen. The mask value of a
// byte's pixel is the first byte of that pixel's mask; for every byte of part p it lies among
// the sixteen mask bytes from 15p, and these byte shuffles pick it into the byte's lane.
struct MaskPicks {
    alignas(32) int8_t parts[3][32];
};

constexpr MaskPicks MakeMaskPicks() {
    MaskPicks picks{};
    for (int part = 0; part < 3; ++part)
        for (int lane = 0; lane < 16; ++lane) {
            picks.parts[part][2 * lane] = static_cast<int8_t>(3 * ((16 * part + lane) / 3) - 15 * part);
            picks.parts[part][2 * lane + 1] = -128;  // the lane's high byte is zero
        }
    return picks;
}

constexpr MaskPicks kMaskPicks = MakeMaskPicks();

ZENT_AVX2 Lanes MaskLanes(const uint8_t* mask, int part) {
    const __m256i window = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + 15 * part)));
    return _mm256_shuffle_epi8(window, _mm256_load_si256(reinterpret_cast<const __m256i*>(kMaskPicks.parts[part])));
}

// Sixteen mask pixels read once: all clear, all opaque (all 48 bytes 255 or 0; then so are
// their first bytes), or mixed.
enum class MaskRun { kClear, kOpaque, kMixed };

ZENT_AVX2 MaskRun KindOfRun(const uint8_t* mask) {
    const auto* parts = reinterpret_cast<const __m128i*>(mask);
    const __m128i a = _mm_loadu_si128(parts), b = _mm_loadu_si128(parts + 1), c = _mm_loadu_si128(parts + 2);
    if (_mm_test_all_ones(_mm_and_si128(_mm_and_si128(a, b), c))) return MaskRun::kClear;
    const __m128i any = _mm_or_si128(_mm_or_si128(a, b), c);
    if (_mm_testz_si128(any, any)) return MaskRun::kOpaque;
    return MaskRun::kMixed;
}

// d := T[s][255 - m] + T[d][m] for sixteen pixels; with an alpha A the weight of the source
// is a = T[255 - m][A] instead of 255 - m.
ZENT_AVX2 void BlendSixteenMasked(uint8_t* d, const uint8_t* s, const uint8_t* mask, int alpha) {
    Lanes blended[3];
#pragma GCC unroll 3
    for (int part = 0; part < 3; ++part) {
        Lanes take = _mm256_sub_epi16(Spread(255), MaskLanes(mask, part));
        if (alpha < 255) take = DivideBy255(_mm256_mullo_epi16(take, Spread(alpha)));
        blended[part] = Blend(d + 16 * part, s + 16 * part, _mm256_sub_epi16(Spread(255), take), take);
    }
    StoreThirtyTwo(d, blended[0], blended[1]);
    StoreSixteen(d + 32, blended[2]);
}

// Masks are mostly fully opaque or fully clear, so runs of sixteen such pixels are copied or
// left alone whole: T[s][255] + T[d][0] = s, and a clear mask gives the source no weight.
// Returns the pixels left for the plain loop.
ZENT_AVX2 int BlendMaskRuns(uint8_t* d, const uint8_t* s, const uint8_t* mask, int pixels, int alpha) {
    int i = 0;
    for (; i + 16 <= pixels; i += 16) {
        const MaskRun kind = KindOfRun(mask + 3 * i);
        if (kind == MaskRun::kClear) continue;
        if (alpha == 255 && kind == MaskRun::kOpaque)
            std::memcpy(d + 3 * i, s + 3 * i, 48);
        else
            BlendSixteenMasked(d + 3 * i, s + 3 * i, mask + 3 * i, alpha);
    }
    return i;
}

#undef ZENT_AVX2

}  // namespace

[[gnu::target("avx2")]] void BlendAlphaRow(uint8_t* d, const uint8_t* s, int pixels, int alpha) {
    const int bytes = 3 * std::max(pixels, 0);
    const Lanes take = Spread(alpha), keep = Spread(255 - alpha);
    int i = 0;
    for (; i + 48 <= bytes; i += 48) {  // whole pixels, so that the plain loop takes the rest
        StoreThirtyTwo(d + i, Blend(d + i, s + i, keep, take), Blend(d + i + 16, s + i + 16, keep, take));
        StoreSixteen(d + i + 32, Blend(d + i + 32, s + i + 32, keep, take));
    }
    reference::BlendAlphaRow(d + i, s + i, (bytes - i) / 3, alpha);
}

[[gnu::target("avx2")]] void BlendMaskRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, int pixels) {
    const int done = BlendMaskRuns(d, s, mask, pixels, 255);
    reference::BlendMaskRow(d + 3 * done, s + 3 * done, mask + 3 * done, pixels - done);
}

[[gnu::target("avx2")]] void BlendMaskAlphaRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, int pixels, int alpha) {
    const int done = BlendMaskRuns(d, s, mask, pixels, alpha);
    reference::BlendMaskAlphaRow(d + 3 * done, s + 3 * done, mask + 3 * done, pixels - done, alpha);
}

bool Supported() {
    // The processor's features are read here, so this holds even if a blend ran during static
    // initialisation, before the runtime would have read them.
    static const bool supported = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return supported;
}

}  // namespace zent::avx2
