// What every pixel kernel of the effect plug-in shares: the 24-bit buffer layout, the clip
// rectangle, the area mask, the start-up tables, the work split and the arithmetic idioms.
// Kernel results are fixed to the last bit, so the idioms below are the only way kernels
// truncate, divide by 255 and mix by strength.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zent::kernels {

// ---------------------------------------------------------------------------------------------
// Pixel layout

// Rows of B, G, R bytes, bottom row first, each row padded to a multiple of 4 bytes.
constexpr int32_t Stride24(int32_t width) { return (width * 3 + 3) & ~3; }

// Byte offset of pixel (x, y); wide enough for any buffer the host can hand over.
constexpr std::ptrdiff_t PixelOffset(int32_t x, int32_t y, int32_t stride) {
    return static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 3;
}

// Cells lie side by side; with a mask each cell is 2w wide (colour columns, then mask columns).
constexpr int32_t CellLeft(int32_t cell, int32_t cellWidth, bool hasMask) {
    return cell * cellWidth * (hasMask ? 2 : 1);
}

// Offset from a colour pixel to its mask pixel: the mask value (255 - alpha) is the first byte.
constexpr std::ptrdiff_t MaskOffset(int32_t cellWidth) { return static_cast<std::ptrdiff_t>(cellWidth) * 3; }

// A view of a 24-bit image as the host and the plug-in hand it over. Kernels themselves take
// plain byte addresses and strides; the view is for the code that prepares them.
struct PixelBuffer24 {
    uint8_t* bytes = nullptr;
    int32_t width = 0;  // pixels per row, all cells (and masks) included
    int32_t height = 0;
    int32_t stride = 0;  // bytes per row
    int32_t cellWidth = 0;
    int32_t cellCount = 1;
    bool hasMask = false;

    uint8_t* Pixel(int32_t x, int32_t y) const { return bytes + PixelOffset(x, y, stride); }
    uint8_t* MaskPixel(int32_t x, int32_t y) const { return Pixel(x, y) + MaskOffset(cellWidth); }
    std::size_t ByteCount() const { return static_cast<std::size_t>(stride) * height; }
};

// Inclusive rectangle in buffer coordinates (row 0 is the bottom row).
struct ClipRect {
    int32_t firstColumn = 0;
    int32_t lastColumn = -1;
    int32_t firstRow = 0;
    int32_t lastRow = -1;

    constexpr bool IsEmpty() const { return lastColumn < firstColumn || lastRow < firstRow; }
    constexpr bool Contains(int32_t x, int32_t y) const {
        return x >= firstColumn && x <= lastColumn && y >= firstRow && y <= lastRow;
    }
};

// The area mask holds one byte per buffer byte; a non-zero byte at a pixel's first byte locks
// that pixel and its mask pixel. A kernel launched without a map (nullptr) locks nothing.
inline bool IsAreaLocked(const uint8_t* areaMask, std::ptrdiff_t pixelOffset) {
    return areaMask != nullptr && areaMask[pixelOffset] != 0;
}

// ---------------------------------------------------------------------------------------------
// Tables filled once and only read by kernels

constexpr float kInv255 = 0.003921569f;  // the float nearest 1/255, used instead of dividing

struct KernelTables {
    std::array<float, 256> maskWeight{};  // opacity fraction of mask value i
    std::array<float, 256> lumaR{};
    std::array<float, 256> lumaG{};
    std::array<float, 256> lumaB{};
    std::array<float, 256> sqrtTable{};
    // One roughly normal value (-6 .. 6) per screen pixel, row x width + column.
    std::vector<double> gaussianNoiseField;
    int32_t noiseWidth = 0;
    int32_t noiseHeight = 0;
};

// The 256-entry tables are ready on first use; the noise field after FillGaussianNoiseField.
const KernelTables& Tables();

// Builds the noise field for a screen of this size (once; later calls with the same size keep
// it). Deterministic for a seed whatever the thread count.
void FillGaussianNoiseField(int32_t screenWidth, int32_t screenHeight, uint32_t seed);

// Noise value for any index: readers wrap modulo the field's size; 0.0 before it is filled.
double GaussianNoiseAt(std::ptrdiff_t index);

// ---------------------------------------------------------------------------------------------
// Arithmetic idioms

// Integer divisions truncate toward zero: 200 * 200 / 255 is 156, never the rounded 157.
constexpr int32_t Div255(int32_t x) { return x / 255; }
constexpr int32_t Div65025(int32_t x) { return x / 65025; }

// Float to byte truncates toward zero (254.99 -> 254, -0.5 -> 0). Out-of-range results, which
// only strengths outside 0..1 produce, saturate instead of wrapping to their low 8 bits.
inline uint8_t TruncToByte(double v) {
    if (!(v > 0.0)) return 0;  // negatives and NaN
    if (v >= 255.0) return 255;
    return static_cast<uint8_t>(static_cast<int32_t>(v));
}
inline uint8_t TruncToByte(float v) { return TruncToByte(static_cast<double>(v)); }
inline uint8_t ClampToByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Strength mix of the blend-style kernels: effect x s is rounded once, then one fused step.
inline float StrengthMix(float before, float effect, float s) {
    const float scaledEffect = effect * s;
    return std::fma(1.0f - s, before, scaledEffect);
}

// Strength mix of the filter kernels: before - s x before fused first, then s x effect fused in.
// Differs from StrengthMix in the last bit, so each kernel keeps the form it was given.
inline float FilterStrengthMix(float before, float effect, float s) {
    return std::fma(s, effect, std::fma(-s, before, before));
}

// Weight of a source pixel that carries a mask value m.
inline float MaskedStrength(float s, uint8_t maskValue) { return s * Tables().maskWeight[maskValue]; }

// ---------------------------------------------------------------------------------------------
// Giving up
//
// An effect on the largest pictures runs for many seconds. The loops below ask between rows
// (and parts) whether the engine must end; once it must, they leave the rest undone and the
// effect is given up half made, which nobody will see. The plug-in installs the question when
// it binds the host (a non-zero answer: give up); without one nothing is given up.
using EndQuestion = int (*)();
void SetEndQuestion(EndQuestion question);
bool MustGiveUp();
// The other way round, for a long writer that asks whether it may go on.
inline bool GoesOn() { return !MustGiveUp(); }

// ---------------------------------------------------------------------------------------------
// Work split
//
// A parallel loop cuts its iterations into parts of neighbouring iterations, a fixed split
// for a given range and thread count. The calling thread and the kernels' worker threads take
// parts as they come free, so a thread the system holds back does not hold up the others.
// Every iteration owns its rows, columns or tiles and no two write the same byte, so which
// thread runs a part never changes a result. The call returns once every part has finished;
// an empty range returns at once.

// Block `part` of `parts` contiguous blocks of first .. last, the first (count mod parts)
// blocks one iteration longer. Empty (last < first) when there are more parts than iterations.
struct IterationBlock {
    int32_t first;
    int32_t last;
};
constexpr IterationBlock SplitBlock(int32_t first, int32_t last, int32_t parts, int32_t part) {
    const int64_t count = int64_t{last} - first + 1;
    const int64_t base = count / parts;
    const int64_t longer = count % parts;
    const int64_t begin = first + part * base + std::min<int64_t>(part, longer);
    const int64_t length = base + (part < longer ? 1 : 0);
    return {static_cast<int32_t>(begin), static_cast<int32_t>(begin + length - 1)};
}

// Runs runPart(context, part) once for every part 0 .. parts - 1 on the calling thread and the
// worker threads. A launch from inside a part, or from a second thread while the workers are
// busy, runs all its parts on its own thread. A part must not throw.
using PartRunner = void (*)(const void* context, int32_t part);
void RunParts(int32_t parts, PartRunner runPart, const void* context);

// Thread count of the kernels; tests pin it to compare results across counts.
void SetKernelThreadCount(int32_t threads);  // 0 restores one per processor the process may use
int32_t KernelThreadCount();
// Joins the worker threads; the next parallel loop starts them again. Threads still alive
// when the program ends trouble the leak checker and outlive an unloaded plug-in.
void ReleaseKernelThreads();

// first .. last in `parts` blocks, each block one part of a launch: body(blockFirst, blockLast).
template <class BlockBody>
void RunBlocks(int32_t first, int32_t last, int64_t parts, BlockBody& body) {
    struct Loop {
        int32_t first;
        int32_t last;
        int32_t parts;
        BlockBody* body;
    };
    const int64_t count = int64_t{last} - first + 1;
    const Loop loop{first, last, static_cast<int32_t>(std::min({parts, count, int64_t{INT32_MAX}})), &body};
    RunParts(
        loop.parts,
        [](const void* context, int32_t part) {
            const Loop& l = *static_cast<const Loop*>(context);
            const IterationBlock block = SplitBlock(l.first, l.last, l.parts, part);
            (*l.body)(block.first, block.last);
        },
        &loop);
}

// A block body that runs body(i) for every iteration of its block.
template <class Body>
auto EachIterationOf(Body& body) {
    return [&body](int32_t blockFirst, int32_t blockLast) {
        for (int32_t i = blockFirst; i <= blockLast && !MustGiveUp(); ++i) body(i);
    };
}

template <class Body>
void RunInBlocks(int32_t first, int32_t last, int64_t parts, Body& body) {
    auto eachIteration = EachIterationOf(body);
    RunBlocks(first, last, parts, eachIteration);
}

// Several parts per thread, so that threads coming free early take over the work of a late one.
constexpr int32_t kPartsPerThread = 4;

// For loops whose every iteration is much work (a window or a histogram per pixel).
template <class Body>
void ParallelFor(int32_t first, int32_t last, Body&& body) {
    if (first > last) return;
    RunInBlocks(first, last, int64_t{KernelThreadCount()} * kPartsPerThread, body);
}

// For loops whose iterations are cheap for the bytes they write: below kParallelWorkBytes of
// output in all, waking other threads costs more than it saves, so the calling thread runs
// them alone; above it, the parts are blocks of about that size, kPartsPerThread per thread
// at most.
constexpr int64_t kParallelWorkBytes = int64_t{1} << 16;

// The colour and level kernels spend several times as long on a byte as a blend: their walks
// count each byte this many times against kParallelWorkBytes.
constexpr int64_t kPixelKernelWeight = 8;

// As ParallelForWhenWorthIt, with each block handed over whole as body(blockFirst, blockLast):
// for loops whose iterations share work, such as rows made ready once for the rows after them.
template <class BlockBody>
void ParallelBlocksWhenWorthIt(int32_t first, int32_t last, int64_t bytesPerIteration, BlockBody&& body) {
    if (first > last) return;
    const int64_t bytes = (int64_t{last} - first + 1) * std::max<int64_t>(bytesPerIteration, 1);
    if (bytes < kParallelWorkBytes) {
        body(first, last);
        return;
    }
    RunBlocks(first, last,
              std::min<int64_t>(bytes / kParallelWorkBytes, int64_t{KernelThreadCount()} * kPartsPerThread), body);
}

template <class Body>
void ParallelForWhenWorthIt(int32_t first, int32_t last, int64_t bytesPerIteration, Body&& body) {
    auto eachIteration = EachIterationOf(body);
    ParallelBlocksWhenWorthIt(first, last, bytesPerIteration, eachIteration);
}

// One iteration per part, handed out as threads come free: for work of very uneven size.
template <class Body>
void ParallelForDynamic(int32_t first, int32_t last, Body&& body) {
    if (first > last) return;
    RunInBlocks(first, last, int64_t{last} - first + 1, body);
}

template <class Body>
void ParallelForStep(int32_t first, int32_t last, int32_t step, Body&& body) {
    if (first > last || step < 1) return;
    ParallelFor(0, static_cast<int32_t>((int64_t{last} - first) / step), [&](int32_t n) { body(first + n * step); });
}

}  // namespace zent::kernels
