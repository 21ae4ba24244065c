#include "layer/effects/kernels/vector_lines.h"

#include <immintrin.h>

namespace zent::kernels {
namespace {

#define ZENT_VECTOR_BUILD __attribute__((target("avx2,fma")))
#define ZENT_WIDE_BUILD __attribute__((target("avx512f,avx2,fma")))

ZENT_VECTOR_BUILD inline __m256 LoadBytes8(const uint8_t* bytes) {
    const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(eight));
}

ZENT_VECTOR_BUILD inline __m256i LoadBytes8AsInt(const uint8_t* bytes) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)));
}

// TruncToByte lane by lane, finished by the signed packing below: 255 and above to 255, else
// truncated; negatives, and NaN, which min hands on and the conversion turns into the
// lowest int, saturate to 0 in the packing.
ZENT_VECTOR_BUILD inline __m256i TruncToBytes(__m256 values) {
    return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_set1_ps(255.0f), values));
}

// Eight results of TruncToBytes stored as bytes.
ZENT_VECTOR_BUILD inline void StoreBytes8(uint8_t* bytes, __m256i whole) {
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(whole), _mm256_extracti128_si256(whole, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes), _mm_packus_epi16(words, words));
}

// Four runs of eight results of TruncToBytes stored as 32 bytes in order.
ZENT_VECTOR_BUILD inline void StoreBytes32(uint8_t* bytes, __m256i a, __m256i b, __m256i c, __m256i d) {
    // Packing works within each 128-bit half: the dwords come out as a0 b0 c0 d0 a1 b1 c1 d1.
    const __m256i words = _mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d));
    const __m256i ordered = _mm256_permutevar8x32_epi32(words, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes), ordered);
}

// x / divisor truncated toward zero, exact for |x| below 2^24: the float estimate is at most
// one away and the remainder puts it right.
ZENT_VECTOR_BUILD inline __m256i DivideTowardZero(__m256i x, int32_t divisor) {
    const __m256i magnitude = _mm256_abs_epi32(x);
    const __m256 estimate =
        _mm256_mul_ps(_mm256_cvtepi32_ps(magnitude), _mm256_set1_ps(1.0f / static_cast<float>(divisor)));
    __m256i q = _mm256_cvttps_epi32(estimate);
    const __m256i remainder = _mm256_sub_epi32(magnitude, _mm256_mullo_epi32(q, _mm256_set1_epi32(divisor)));
    q = _mm256_add_epi32(q, _mm256_cmpgt_epi32(_mm256_setzero_si256(), remainder));          // one too many
    q = _mm256_sub_epi32(q, _mm256_cmpgt_epi32(remainder, _mm256_set1_epi32(divisor - 1)));  // one too few
    return _mm256_sign_epi32(q, x);
}

// The line's results for bytes j .. j + 7 from their sums: scaled to the average, mixed by the
// strength, held to 0 .. 255 and truncated.
ZENT_VECTOR_BUILD inline __m256i FinishWeighted(const WeightedLine& line, int32_t j, __m256 sum) {
    const __m256 s = _mm256_set1_ps(line.strength);
    const __m256 v = LoadBytes8(line.before + j);
    const __m256 kept = _mm256_fmadd_ps(_mm256_set1_ps(-line.strength), v, v);
    return TruncToBytes(_mm256_fmadd_ps(s, _mm256_mul_ps(sum, _mm256_set1_ps(line.scale)), kept));
}

// GCC 12's AVX-512 intrinsics seed their unused merge operand with an undefined value, which
// it then warns about wherever they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

ZENT_WIDE_BUILD inline __m512 LoadBytes16(const uint8_t* bytes) {
    return _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes))));
}

// The same for bytes j .. j + 15 in the wide build.
ZENT_WIDE_BUILD inline void StoreFinishedWeighted16(const WeightedLine& line, int32_t j, __m512 sum) {
    const __m512 s = _mm512_set1_ps(line.strength);
    const __m512 v = LoadBytes16(line.before + j);
    const __m512 kept = _mm512_fmadd_ps(_mm512_set1_ps(-line.strength), v, v);
    const __m512 mixed = _mm512_fmadd_ps(s, _mm512_mul_ps(sum, _mm512_set1_ps(line.scale)), kept);
    // As TruncToBytes: NaN, which min hands on, and all below 0 turn into 0 with the max.
    const __m512i whole = _mm512_cvttps_epi32(_mm512_min_ps(_mm512_set1_ps(255.0f), mixed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line.out + j),
                     _mm512_cvtepi32_epi8(_mm512_max_epi32(whole, _mm512_setzero_si512())));
}

// Bytes from .. count - 1 of the line one at a time. Both builds take it in whole, so the
// vector build's tail fuses with the processor's instruction rather than a library call.
__attribute__((always_inline)) inline void WeightedBytes(const WeightedLine& line, int32_t from) {
    for (int32_t j = from; j < line.count; ++j) {
        float sum = 0.0f;
        for (int32_t t = 0; t < line.tapCount; ++t) {
            sum = std::fma(line.weights[t], static_cast<float>(line.taps[t][j]), sum);
        }
        line.out[j] =
            TruncToByte(FilterStrengthMix(static_cast<float>(line.before[j]), sum * line.scale, line.strength));
    }
}

BlendLine Rest(const BlendLine& line, int32_t done) {
    BlendLine rest = line;
    rest.lower += done;
    rest.upper += done;
    rest.out += done;
    rest.count -= done;
    return rest;
}

// Bytes from .. count - 1 of the line in the vector build.
ZENT_VECTOR_BUILD __attribute__((always_inline)) inline void WeightedBytesVector(const WeightedLine& line,
                                                                                  int32_t from) {
    constexpr int kLanes = 8;
    constexpr int kChains = 8;  // independent sums: enough to keep both fused units busy
    int32_t j = from;
    for (; j + kLanes * kChains <= line.count; j += kLanes * kChains) {
        // Unrolled, so that the sums stay in registers.
        __m256 sum[kChains];
#pragma GCC unroll 8
        for (int c = 0; c < kChains; ++c) sum[c] = _mm256_setzero_ps();
        for (int32_t t = 0; t < line.tapCount; ++t) {
            const __m256 w = _mm256_set1_ps(line.weights[t]);
            const uint8_t* tap = line.taps[t] + j;
#pragma GCC unroll 8
            for (int c = 0; c < kChains; ++c) sum[c] = _mm256_fmadd_ps(w, LoadBytes8(tap + c * kLanes), sum[c]);
        }
#pragma GCC unroll 2
        for (int c = 0; c < kChains; c += 4) {
            const int32_t at = j + c * kLanes;
            StoreBytes32(line.out + at, FinishWeighted(line, at, sum[c]), FinishWeighted(line, at + kLanes, sum[c + 1]),
                         FinishWeighted(line, at + 2 * kLanes, sum[c + 2]),
                         FinishWeighted(line, at + 3 * kLanes, sum[c + 3]));
        }
    }
    for (; j + kLanes <= line.count; j += kLanes) {
        __m256 sum = _mm256_setzero_ps();
        for (int32_t t = 0; t < line.tapCount; ++t) {
            sum = _mm256_fmadd_ps(_mm256_set1_ps(line.weights[t]), LoadBytes8(line.taps[t] + j), sum);
        }
        StoreBytes8(line.out + j, FinishWeighted(line, j, sum));
    }
    WeightedBytes(line, j);
}

}  // namespace

void WeightedLinePlain(const WeightedLine& line) { WeightedBytes(line, 0); }

ZENT_VECTOR_BUILD void WeightedLineVector(const WeightedLine& given) {
    // A copy of our own, which the byte stores cannot alias: its fields stay in registers.
    const WeightedLine line = given;
    WeightedBytesVector(line, 0);
}

ZENT_WIDE_BUILD void WeightedLineWide(const WeightedLine& given) {
    const WeightedLine line = given;
    constexpr int kLanes = 16;
    constexpr int kChains = 8;
    int32_t j = 0;
    for (; j + kLanes * kChains <= line.count; j += kLanes * kChains) {
        __m512 sum[kChains];
#pragma GCC unroll 8
        for (int c = 0; c < kChains; ++c) sum[c] = _mm512_setzero_ps();
        for (int32_t t = 0; t < line.tapCount; ++t) {
            const __m512 w = _mm512_set1_ps(line.weights[t]);
            const uint8_t* tap = line.taps[t] + j;
#pragma GCC unroll 8
            for (int c = 0; c < kChains; ++c) sum[c] = _mm512_fmadd_ps(w, LoadBytes16(tap + c * kLanes), sum[c]);
        }
#pragma GCC unroll 8
        for (int c = 0; c < kChains; ++c) StoreFinishedWeighted16(line, j + c * kLanes, sum[c]);
    }
    WeightedBytesVector(line, j);
}

#pragma GCC diagnostic pop

void WeightedLineRun(const WeightedLine& line) {
    if (WideLinesAvailable()) {
        WeightedLineWide(line);
    } else if (VectorLinesAvailable()) {
        WeightedLineVector(line);
    } else {
        WeightedLinePlain(line);
    }
}

void SoftLightLinePlain(const BlendLine& line) {
    for (int32_t j = 0; j < line.count; ++j) {
        const int32_t b = line.lower[j];
        const int32_t f = SoftLightChannel(b, line.upper[j]);
        line.out[j] = TruncToByte(StrengthMix(static_cast<float>(b), static_cast<float>(f), line.strength));
    }
}

ZENT_VECTOR_BUILD void SoftLightLineVector(const BlendLine& line) {
    constexpr int kLanes = 8;
    const __m256 a = _mm256_set1_ps(line.strength);
    const __m256 keep = _mm256_set1_ps(1.0f - line.strength);
    int32_t j = 0;
    for (; j + kLanes <= line.count; j += kLanes) {
        const __m256i b = LoadBytes8AsInt(line.lower + j);
        const __m256i u = LoadBytes8AsInt(line.upper + j);
        const __m256i twiceU = _mm256_add_epi32(u, u);
        const __m256i darkening =
            _mm256_mullo_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(_mm256_set1_epi32(255), twiceU), b), b);
        const __m256i product = _mm256_mullo_epi32(twiceU, b);
        __m256i f = _mm256_add_epi32(DivideTowardZero(darkening, 65025), DivideTowardZero(product, 255));
        f = _mm256_min_epi32(_mm256_max_epi32(f, _mm256_setzero_si256()), _mm256_set1_epi32(255));
        const __m256 scaledEffect = _mm256_mul_ps(_mm256_cvtepi32_ps(f), a);
        StoreBytes8(line.out + j, TruncToBytes(_mm256_fmadd_ps(keep, _mm256_cvtepi32_ps(b), scaledEffect)));
    }
    SoftLightLinePlain(Rest(line, j));
}

void SoftLightLineRun(const BlendLine& line) {
    if (VectorLinesAvailable()) {
        SoftLightLineVector(line);
    } else {
        SoftLightLinePlain(line);
    }
}

bool VectorLinesAvailable() {
    static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return available;
}

bool WideLinesAvailable() {
    static const bool available = VectorLinesAvailable() && __builtin_cpu_supports("avx512f");
    return available;
}

}  // namespace zent::kernels
