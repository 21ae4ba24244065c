// Shadows the Lua scripts add to a host sprite's own pixels: a hard drop shadow cast down and
// to the right, and a soft ring around the opaque parts. Both read an untouched copy, so the
// result does not depend on how rows are shared among threads.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "layer/effects/kernels/kernel_conventions.h"
#include "layer/shell/lua_arguments.h"
#include "layer/shell/morrow_exports.h"
#include "layer/shell/plugin_bindings.h"
#include "layer/shell/sprite_merge.h"

namespace zent::morrow {
namespace {

struct ShadowColour {
    float blue = 0.0f;
    float green = 0.0f;
    float red = 0.0f;

    // Channel 0 is blue because the shading loops pass the byte offset within a pixel, where blue
    // comes first.
    float Channel(int c) const { return c == 0 ? blue : c == 1 ? green : red; }
};

// Lua passes red, green, blue as arguments 2 to 4, the reverse of the field order; missing ones
// give black.
ShadowColour ReadShadowColour(LuaStateHandle L) {
    return {static_cast<float>(OptionalInteger(L, 4, 0)), static_cast<float>(OptionalInteger(L, 3, 0)),
            static_cast<float>(OptionalInteger(L, 2, 0))};
}

struct SimpleShadow {
    ShadowColour colour;
    int32_t distance = 1024;
    int32_t threshold = 0;
    std::array<float, 256> strengthOf{};  // strength x opacity of a mask value
};

// Pixel (x, y) of the cell, y counted from the top; the shadow of the pixel `distance` up and
// left of it falls here.
void CastSimpleShadow(const MergeImage& image, const std::vector<uint8_t>& copy, int32_t cellLeft, int32_t x, int32_t y,
                      const SimpleShadow& shadow) {
    // The caller starts x and y at d, so the casting pixel never lies left of or above the cell.
    const int32_t d = shadow.distance;
    const std::ptrdiff_t own = kernels::PixelOffset(cellLeft + x, image.height - 1 - y, image.stride);
    const std::ptrdiff_t caster = kernels::PixelOffset(cellLeft + x - d, image.height - 1 - (y - d), image.stride);
    const std::ptrdiff_t toMask = kernels::MaskOffset(image.cellWidth);
    uint8_t* pixel = image.bits + own;
    // The pixel's own mask can come from the live image because only this call writes it; the
    // caster may already be shaded, so its mask comes from the copy.
    const int32_t m = pixel[toMask];
    const int32_t ms = copy[static_cast<std::size_t>(caster + toMask)];
    // Skips pixels opaque enough to hide the shadow and casters too transparent to throw one. With
    // threshold 0 these are exactly mask 0 here and mask 255 at the caster.
    if (m <= shadow.threshold || ms >= 255 - shadow.threshold) return;
    const float a = shadow.strengthOf[static_cast<std::size_t>(ms)];
    // With nothing visible to blend with, the pixel becomes shadow alone: strength 0.5 and an
    // opaque caster give a = 0.5 and a mask of 127.
    if (m == 255) {
        for (int c = 0; c < 3; ++c) pixel[c] = kernels::TruncToByte(shadow.colour.Channel(c) * a);
        pixel[toMask] = kernels::TruncToByte(255.0f - 255.0f * a);
        return;
    }
    const float k = (1.0f - a) * static_cast<float>(255 - m) / 255.0f;
    for (int c = 0; c < 3; ++c)
        pixel[c] = kernels::TruncToByte(static_cast<float>(pixel[c]) * k + shadow.colour.Channel(c) * a);
    // Transparencies multiply: 51 and 100 give 20, so the pixel never becomes more transparent
    // than it was.
    pixel[toMask] = static_cast<uint8_t>(ms * m / 255);
}

void MakeSimpleShadow(const MergeImage& image, const SimpleShadow& shadow) {
    const int32_t d = shadow.distance;
    // A negative distance would reach past the cell, and one as large as the cell leaves no pixel
    // to shade. The default of 1024 therefore does nothing unless both cell sides are larger.
    if (d < 0 || d >= image.cellWidth || d >= image.height) return;
    for (int32_t cell = 0; cell < image.cellCount; ++cell) {
        const std::vector<uint8_t> copy(image.bits, image.bits + static_cast<std::size_t>(image.stride) * image.height);
        const int32_t cellLeft = CellLeftColumn(image, cell);
        const int64_t rowBytes = (int64_t{image.cellWidth} - d) * 3;
        kernels::ParallelForWhenWorthIt(d, image.height - 1, rowBytes, [&](int32_t y) {
            for (int32_t x = d; x < image.cellWidth; ++x) CastSimpleShadow(image, copy, cellLeft, x, y, shadow);
        });
    }
}

struct SoftShadow {
    ShadowColour colour;
    int32_t reach = 1;  // whole pixels of the radius, plus one
    bool keepSoft = false;
    int32_t hardening = 255;
    std::array<float, 256> opacity{};      // mask value / 255
    std::array<int32_t, 256> outerRing{};  // the outermost ring lightened by the radius fraction
};

// The cell's mask plane, cellWidth bytes a row, rows stored bottom first.
std::vector<uint8_t> CopyMaskPlane(const MergeImage& image, int32_t cellLeft) {
    std::vector<uint8_t> plane(static_cast<std::size_t>(image.cellWidth) * image.height);
    for (int32_t row = 0; row < image.height; ++row)
        for (int32_t x = 0; x < image.cellWidth; ++x)
            plane[static_cast<std::size_t>(row) * image.cellWidth + x] =
                image
                    .bits[kernels::PixelOffset(cellLeft + x, row, image.stride) + kernels::MaskOffset(image.cellWidth)];
    return plane;
}

int32_t SmallestMaskAround(const std::vector<uint8_t>& plane, const MergeImage& image, int32_t x, int32_t row,
                           const SoftShadow& shadow) {
    const int32_t r = shadow.reach;
    // With keepSoft the search covers only columns to the left and lower stored rows, which lie
    // below in the picture, so the shadow extends right and up; otherwise it spreads to all sides.
    const int32_t last = shadow.keepSoft ? 0 : r;
    int32_t smallest = 255;
    // The start values and loop conditions keep the window inside the cell, so neighbouring cells
    // cast nothing into this one.
    for (int32_t dy = std::max(-r, -row); dy <= last && row + dy < image.height; ++dy) {
        for (int32_t dx = std::max(-r, -x); dx <= last && x + dx < image.cellWidth; ++dx) {
            int32_t value = plane[static_cast<std::size_t>(row + dy) * image.cellWidth + (x + dx)];
            if (dx == -r || dx == r || dy == -r || dy == r) value = shadow.outerRing[static_cast<std::size_t>(value)];
            smallest = std::min(smallest, value);
        }
    }
    return smallest;
}

void ShadePixel(const MergeImage& image, const std::vector<uint8_t>& plane, int32_t cellLeft, int32_t x, int32_t row,
                const SoftShadow& shadow) {
    const int32_t m0 = plane[static_cast<std::size_t>(row) * image.cellWidth + x];
    uint8_t* pixel = image.bits + kernels::PixelOffset(cellLeft + x, row, image.stride);
    uint8_t* mask = pixel + kernels::MaskOffset(image.cellWidth);
    if (m0 > (shadow.keepSoft ? 120 : 0)) {
        const int32_t smallest = SmallestMaskAround(plane, image, x, row, shadow);
        // Shading may only make a pixel more opaque; without a lower mask nearby, it keeps its
        // colour and mask here.
        if (smallest < 255 && smallest < m0) {
            // The more transparent the pixel was, the more shadow colour it takes: mask 51 gives
            // 20 percent, 255 replaces the colour entirely.
            const float f = shadow.opacity[static_cast<std::size_t>(m0)];
            for (int c = 0; c < 3; ++c)
                pixel[c] =
                    kernels::TruncToByte(static_cast<float>(pixel[c]) * (1.0f - f) + shadow.colour.Channel(c) * f);
            *mask = static_cast<uint8_t>(smallest);
        }
    }
    // Follows the shading, because soft edge pixels are mixed with the shadow colour first and
    // only then made opaque. At 255, each pixel that was not fully transparent ends with mask 0.
    if (!shadow.keepSoft && m0 < shadow.hardening) *mask = 0;
}

void MakeSoftShadow(const MergeImage& image, const SoftShadow& shadow) {
    for (int32_t cell = 0; cell < image.cellCount; ++cell) {
        const int32_t cellLeft = CellLeftColumn(image, cell);
        // Taken before any row of the cell is shaded, because rows running in parallel overwrite
        // masks that others still need to read.
        const std::vector<uint8_t> plane = CopyMaskPlane(image, cellLeft);
        kernels::ParallelFor(0, image.height - 1, [&](int32_t row) {
            for (int32_t x = 0; x < image.cellWidth; ++x) ShadePixel(image, plane, cellLeft, x, row, shadow);
        });
    }
}

// Shadows live in the mask: a sprite without one has nowhere to put them.
bool MaskedHostSprite(LuaStateHandle L, MergeImage& image) {
    return DescribeHostSprite(Bindings().toInteger(L, 1), image) && image.hasMask;
}

}  // namespace
}  // namespace zent::morrow

extern "C" int ZTZTmakesimpleshadow(LuaStateHandle L) {
    using namespace zent::morrow;
    if (!EnsureInitialized()) return 0;
    MergeImage image;
    if (!MaskedHostSprite(L, image)) return 0;
    SimpleShadow shadow;
    shadow.colour = ReadShadowColour(L);
    shadow.distance = OptionalInteger(L, 5, 1024);
    shadow.threshold = OptionalInteger(L, 6, 0);
    const float strength = OptionalFloat(L, 7, 1.0f);
    for (int i = 0; i < 256; ++i)
        shadow.strengthOf[static_cast<std::size_t>(i)] = strength * static_cast<float>(255 - i) / 255.0f;
    MakeSimpleShadow(image, shadow);
    return 0;
}

extern "C" int ZTZTmakeshadow(LuaStateHandle L) {
    using namespace zent::morrow;
    if (!EnsureInitialized()) return 0;
    MergeImage image;
    if (!MaskedHostSprite(L, image)) return 0;
    SoftShadow shadow;
    shadow.colour = ReadShadowColour(L);
    // The radius is in thousandths of a pixel: 1500 gives reach 2 and fraction 500, and negative
    // values count as 0.
    const int32_t radius = std::max(0, OptionalInteger(L, 5, 1024));
    shadow.reach = radius / 1000 + 1;
    const int32_t fraction = radius % 1000;
    shadow.keepSoft = OptionalBoolean(L, 6, false);
    shadow.hardening = OptionalInteger(L, 7, 255);
    for (int i = 0; i < 256; ++i) {
        shadow.opacity[static_cast<std::size_t>(i)] = std::clamp(static_cast<float>(i) / 255.0f, 0.0f, 1.0f);
        // With fraction 500 an opaque mask of 0 counts as 128 on the outer ring. With fraction 0
        // the whole ring reads 255 and casts nothing, so radius 1000 reaches exactly one pixel.
        shadow.outerRing[static_cast<std::size_t>(i)] = 255 - fraction * (255 - i) / 1000;
    }
    MakeSoftShadow(image, shadow);
    return 0;
}
