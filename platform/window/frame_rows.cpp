#include "platform/window/frame_rows.h"

#include <immintrin.h>

namespace platform {

namespace reference {
void WidenBgrRow(const uint8_t* bgr, uint8_t* bgrx, int pixels) {
    for (int x = 0; x < pixels; ++x) {
        bgrx[4 * x + 0] = bgr[3 * x + 0];
        bgrx[4 * x + 1] = bgr[3 * x + 1];
        bgrx[4 * x + 2] = bgr[3 * x + 2];
        bgrx[4 * x + 3] = 0xFF;
    }
}

void SwapRedBlueRow(const uint8_t* bgr, uint8_t* rgb, int pixels) {
    for (int x = 0; x < pixels; ++x) {
        rgb[3 * x + 0] = bgr[3 * x + 2];
        rgb[3 * x + 1] = bgr[3 * x + 1];
        rgb[3 * x + 2] = bgr[3 * x + 0];
    }
}
}  // namespace reference

namespace avx2 {

// Eight pixels from `x`: the 16 bytes from the first hold four pixels in their first 12, and
// the 16 bytes 8 further on hold the next four in their last 12, so a step reads its own 24
// bytes and no more; one shuffle spreads every pixel to four bytes.
[[gnu::target("avx2"), gnu::always_inline]] inline void WidenEightPixels(const uint8_t* bgr, uint8_t* bgrx, int x) {
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                            4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 3 * x));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 3 * x + 8));
    const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    const __m256i wide = _mm256_or_si256(_mm256_shuffle_epi8(both, spread), opaque);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bgrx + 4 * x), wide);
}

// A row whose length is no multiple of eight ends with a step over its last eight pixels,
// some of them widened already, rather than a plain loop over the few left.
[[gnu::target("avx2")]] void WidenBgrRow(const uint8_t* bgr, uint8_t* bgrx, int pixels) {
    if (pixels < 8) {
        reference::WidenBgrRow(bgr, bgrx, pixels);
        return;
    }
    int x = 0;
    for (; x + 8 <= pixels; x += 8) WidenEightPixels(bgr, bgrx, x);
    if (x < pixels) WidenEightPixels(bgr, bgrx, pixels - 8);
}

// Five pixels a step: a load of 16 bytes holds five whole pixels, whose outer bytes one
// shuffle swaps. The sixteenth byte, the next pixel's first, is written as it came and put
// right by the next step; the steps stop while the load stays inside the row, and the plain
// loop ends it, the pixel after the last step included.
[[gnu::target("avx2")]] void SwapRedBlueRow(const uint8_t* bgr, uint8_t* rgb, int pixels) {
    const __m128i swap = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    int x = 0;
    for (; 3 * x + 16 <= 3 * pixels; x += 5) {
        const __m128i five = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rgb + 3 * x), _mm_shuffle_epi8(five, swap));
    }
    reference::SwapRedBlueRow(bgr + 3 * x, rgb + 3 * x, pixels - x);
}

bool Supported() {
    static const bool supported = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return supported;
}

}  // namespace avx2

void WidenBgrRow(const uint8_t* bgr, uint8_t* bgrx, int pixels) {
    if (avx2::Supported()) avx2::WidenBgrRow(bgr, bgrx, pixels);
    else reference::WidenBgrRow(bgr, bgrx, pixels);
}

void SwapRedBlueRow(const uint8_t* bgr, uint8_t* rgb, int pixels) {
    if (avx2::Supported()) avx2::SwapRedBlueRow(bgr, rgb, pixels);
    else reference::SwapRedBlueRow(bgr, rgb, pixels);
}

}  // namespace platform
