#include "layer/effects/kernels/vector_lines.h"

#include <immintrin.h>

namespace zent::kernels {
namespace {

#define ZENT_VECTOR_BUILD __attribute__((target("avx2,fma")))

ZENT_VECTOR_BUILD inline __m256 LoadBytes8(const uint8_t* bytes) {
    const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(eight));
}

ZENT_VECTOR_BUILD inline __m256i LoadBytes8AsInt(const uint8_t* bytes) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)));
}

// TruncToByte lane by lane: NaN and negatives to 0, 255 and above to 255, else truncated.
ZENT_VECTOR_BUILD inline void StoreBytes8(uint8_t* bytes, __m256 values) {
    const __m256 held = _mm256_min_ps(_mm256_max_ps(values, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
    const __m256i whole = _mm256_cvttps_epi32(held);
    const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(whole), _mm256_extracti128_si256(whole, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes), _mm_packus_epi16(words, words));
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

// Bytes j .. j + 7 of the line from their sums: scaled to the average, mixed by the strength.
ZENT_VECTOR_BUILD inline void FinishWeighted(const WeightedLine& line, int32_t j, __m256 sum) {
    const __m256 s = _mm256_set1_ps(line.strength);
    const __m256 v = LoadBytes8(line.before + j);
    const __m256 kept = _mm256_fmadd_ps(_mm256_set1_ps(-line.strength), v, v);
    StoreBytes8(line.out + j, _mm256_fmadd_ps(s, _mm256_mul_ps(sum, _mm256_set1_ps(line.scale)), kept));
}

WeightedLine Rest(const WeightedLine& line, int32_t done) {
    WeightedLine rest = line;
    rest.centre += done;
    rest.before += done;
    rest.out += done;
    rest.count -= done;
    return rest;
}

BlendLine Rest(const BlendLine& line, int32_t done) {
    BlendLine rest = line;
    rest.lower += done;
    rest.upper += done;
    rest.out += done;
    rest.count -= done;
    return rest;
}

}  // namespace

void WeightedLinePlain(const WeightedLine& line) {
    for (int32_t j = 0; j < line.count; ++j) {
        float sum = 0.0f;
        for (int32_t k = -line.radius; k <= line.radius; ++k) {
            sum = std::fma(line.weights[k], static_cast<float>(line.centre[j + k * line.sampleStep]), sum);
        }
        line.out[j] =
            TruncToByte(FilterStrengthMix(static_cast<float>(line.before[j]), sum * line.scale, line.strength));
    }
}

ZENT_VECTOR_BUILD void WeightedLineVector(const WeightedLine& line) {
    constexpr int kLanes = 8;
    constexpr int kChains = 4;  // independent sums keep the fused units busy
    int32_t j = 0;
    for (; j + kLanes * kChains <= line.count; j += kLanes * kChains) {
        __m256 sum[kChains];
        for (int c = 0; c < kChains; ++c) sum[c] = _mm256_setzero_ps();
        for (int32_t k = -line.radius; k <= line.radius; ++k) {
            const __m256 w = _mm256_set1_ps(line.weights[k]);
            const uint8_t* taps = line.centre + j + k * line.sampleStep;
            for (int c = 0; c < kChains; ++c) sum[c] = _mm256_fmadd_ps(w, LoadBytes8(taps + c * kLanes), sum[c]);
        }
        for (int c = 0; c < kChains; ++c) FinishWeighted(line, j + c * kLanes, sum[c]);
    }
    for (; j + kLanes <= line.count; j += kLanes) {
        __m256 sum = _mm256_setzero_ps();
        for (int32_t k = -line.radius; k <= line.radius; ++k) {
            sum = _mm256_fmadd_ps(_mm256_set1_ps(line.weights[k]), LoadBytes8(line.centre + j + k * line.sampleStep),
                                  sum);
        }
        FinishWeighted(line, j, sum);
    }
    WeightedLinePlain(Rest(line, j));
}

void WeightedLineRun(const WeightedLine& line) {
    if (VectorLinesAvailable()) {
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
        StoreBytes8(line.out + j, _mm256_fmadd_ps(keep, _mm256_cvtepi32_ps(b), scaledEffect));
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

}  // namespace zent::kernels
