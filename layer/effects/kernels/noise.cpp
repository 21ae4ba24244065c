/*
 * Blends procedural clouds or grain into the open pixels of a frame. For clouds, a seed shuffles
 * the permutation table, which picks a gradient for each lattice corner; the kernel divides pixel
 * coordinates by the periods, sums octaves of that noise and scales the tint colour by the result.
 * The table must be filled before any noise is evaluated. Grain is independent of it and takes one
 * Gaussian value per pixel.
 */
#include "layer/effects/kernels/noise.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace zent::kernels {
namespace {

// Unbiased draw of 0..n-1 from one 32-bit word, the way the old shuffle rejected draws.
uint32_t UniformBelow(std::mt19937& engine, uint32_t n) {
    constexpr uint32_t kAll = 0xFFFFFFFFu;
    for (;;) {
        const uint32_t r = engine();
        // Accepts r only inside a complete run of n values, unless n divides 2^32 and every run is
        // complete. For n = 3 just r = 4294967295 is drawn again; for n = 4 nothing is. n must not
        // be 0.
        if (r / n < kAll / n || kAll % n == n - 1) return r % n;
    }
}

// Runs from 0 to 1 with zero first and second derivatives at both ends, so neighbouring lattice
// cells join without visible creases.
double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

double Lerp(double t, double a, double b) { return a + t * (b - a); }

double Grad(int32_t hash, double a, double b) {
    // The low four bits pick the direction: 0 gives a + b, 3 gives -a - b, 5 gives -a, 9 gives -b.
    const int32_t h = hash & 15;
    double first = h < 8 ? a : b;
    double second = h < 4 ? b : (h == 12 || h == 14 ? a : 0.0);
    if (h & 1) first = -first;
    if (h & 2) second = -second;
    return first + second;
}

// floor(v) AND 255 without going through an integer that far octaves would overflow.
int32_t LatticeIndex(double floored) {
    if (!std::isfinite(floored)) return 0;
    // fmod keeps the sign, so -1 stays -1 and becomes 255 below, while 300 gives 44.
    const int32_t index = static_cast<int32_t>(std::fmod(floored, 256.0));
    return index < 0 ? index + 256 : index;
}

// Past this many octaves the amplitude is below 2^-64 and adds nothing a byte can show, while
// a script's huge count would spin every pixel for ages and push the lattice to infinity.
constexpr int32_t kMaxOctaves = 64;

double OctaveSum(const PerlinSettings& settings, double nx, double ny) {
    double total = 0.0;
    double amplitude = 1.0;
    // A count of 0 or less skips the loop and returns 0, which PerlinKernel turns into the middle
    // value 0.5.
    const int32_t octaves = std::min(settings.octaves, kMaxOctaves);
    for (int32_t octave = 0; octave < octaves; ++octave) {
        total = PerlinNoise2D(settings.table, nx, ny) * amplitude + total;
        nx = 2 * nx;
        ny = 2 * ny;
        amplitude = amplitude * 0.5;
    }
    return total;
}

// c - s*c in single precision, then s*target fused in double precision.
uint8_t MixCloudChannel(float s, double target, uint8_t current) {
    const float c = current;
    const float keep = std::fma(-s, c, c);
    return TruncToByte(std::fma(static_cast<double>(s), target, static_cast<double>(keep)));
}

}  // namespace

void PerlinInit(PerlinPermutation& table, uint32_t seed) {
    for (int32_t i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
    // The engine's sequence is fixed by the C++ standard and the draws are made by hand here, so a
    // seed gives the same table on every platform. Changing the draws or their order would change
    // the clouds of existing seeds.
    std::mt19937 engine(seed);
    for (uint32_t i = 1; i < 256; ++i) {
        const uint32_t j = UniformBelow(engine, i + 1);
        if (j != i) std::swap(table[i], table[j]);
    }
    // Has to follow the shuffle, which touches only the first half.
    std::copy_n(table.begin(), 256, table.begin() + 256);
}

double PerlinNoise2D(const PerlinPermutation& p, double x, double y) {
    const double floorX = std::floor(x);
    const double floorY = std::floor(y);
    const int32_t X = LatticeIndex(floorX);
    const int32_t Y = LatticeIndex(floorY);
    const double fx = x - floorX;
    const double fy = y - floorY;
    const double u = Fade(fx);
    const double v = Fade(fy);
    // p[X] and Y are at most 255, so A + 1 reaches at most 511, the last entry. X + 1 may be 256,
    // which repeats entry 0 and makes the noise tile every 256 cells.
    const int32_t A = p[X] + Y;
    const int32_t AA = p[A];
    const int32_t AB = p[A + 1];
    const int32_t B = p[X + 1] + Y;
    const int32_t BA = p[B];
    const int32_t BB = p[B + 1];
    return Lerp(v, Lerp(u, Grad(p[AA], fx, fy), Grad(p[BA], fx - 1, fy)),
                Lerp(u, Grad(p[AB], fx, fy - 1), Grad(p[BB], fx - 1, fy - 1)));
}

PerlinSettings MakePerlinSettings(int32_t scale, int32_t octaves, uint32_t seed, int32_t width,
                                  int32_t height) {
    PerlinSettings settings;
    PerlinInit(settings.table, seed);
    // Width 800 and scale 10 give 80 pixels per lattice cell. The division must stay in floating
    // point, since an integer division by scale 0 is undefined.
    settings.periodX = static_cast<double>(width) / static_cast<double>(scale);
    settings.periodY = static_cast<double>(height) / static_cast<double>(scale);
    settings.octaves = octaves;
    return settings;
}

void PerlinKernel(const KernelFrame& frame, const PerlinSettings& settings) {
    const float s = frame.strength;
    const double colour[3] = {static_cast<double>(settings.blue), static_cast<double>(settings.green),
                              static_cast<double>(settings.red)};
    ForEachOpenPixel(frame, [&](uint8_t* pixel, int32_t x, int32_t y) {
        const double total = OctaveSum(settings, x / settings.periodX, y / settings.periodY);
        // A total of -0.4 gives 0.3, taking colour 255 to 76.5. Four octaves have weights adding
        // up to 1.875, so the total is not confined to -1..1 and needs the clamp.
        const double value = std::clamp(total * 0.5 + 0.5, 0.0, 1.0);
        for (int32_t channel = 0; channel < 3; ++channel) {
            const double target = std::clamp(colour[channel] * value, 0.0, 255.0);
            pixel[channel] = MixCloudChannel(s, target, pixel[channel]);
        }
    });
}

void GrainKernel(const KernelFrame& frame, int32_t amount) {
    const float s = frame.strength;
    ForEachOpenPixel(frame, [&](uint8_t* pixel, int32_t x, int32_t y) {
        const std::ptrdiff_t index = static_cast<std::ptrdiff_t>(y) * frame.width + x;
        // One value serves all three channels. A grain beyond 255 either way already drives any
        // byte to 0 or 255, so the limit of 512 costs nothing and keeps the sum below small.
        const int32_t grain = std::clamp(TruncToInt(GaussianNoiseAt(index) * amount), -512, 512);
        for (int32_t channel = 0; channel < 3; ++channel) {
            const float c = pixel[channel];
            const float shifted = static_cast<float>(std::clamp(pixel[channel] + grain, 0, 255));
            pixel[channel] = TruncToByte(FusedBlend(s, shifted, c));
        }
    });
}

}  // namespace zent::kernels
