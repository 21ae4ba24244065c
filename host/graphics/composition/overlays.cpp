/*
 * Draws bars and three-digit numbers from their slots over the new picture. Each pass walks its
 * slots, skips the free ones and those away from the area, and draws the rest unclipped by that
 * area. A bar is one filled rectangle, while a number is rendered large, reduced to a coverage map
 * and blended pixel by pixel. The numbers share one cached font, remade when the digit size
 * changes.
 */
#include "host/graphics/composition/overlays.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "host/core/engine/app_context.h"
#include "host/graphics/surfaces/alpha_table.h"
#include "host/graphics/text/glyph_raster.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

// Digits are drawn at three times their size and reduced, which smooths their edges.
constexpr int kSupersample = 3;
// Buffer widths, the text format and the touch test in DrawNumbers all assume this count, so the
// "%3d" format must change with it.
constexpr int kDigitsShown = 3;

// Takes 64-bit values so that x + width cannot overflow. A rectangle that merely adjoins the area
// counts too: x 0 with width 10 touches an area whose left is 10, though its last column is 9.
bool Touches(int64_t x, int64_t y, int64_t width, int64_t height, const ScreenRect& area) {
    return x + width >= area.left && y + height >= area.top && area.right >= x && area.bottom >= y;
}

void DrawBar(const BarSlot& bar) {
    if (bar.maximum <= 0) return;  // a bar without a range has no length
    // The 64-bit product comes before the division, which keeps precision: width 100, value 50,
    // maximum 200 gives 5000 / 200 = 25 pixels.
    const int64_t drawn = int64_t{bar.width} * bar.value / bar.maximum;
    if (drawn <= 0) return;
    const int64_t right = std::min<int64_t>(int64_t{bar.x} + drawn, INT32_MAX);
    const int64_t bottom = std::min<int64_t>(int64_t{bar.y} + bar.height, INT32_MAX);
    SurfaceFillRect(Screens().newPicture, ColorRefFromRgb(static_cast<uint32_t>(bar.colour)), bar.x, bar.y,
                    static_cast<int>(right), static_cast<int>(bottom));
}

const platform::Font* DigitFont(int width, int height) {
    OverlayState& overlays = Overlays();
    // A single size is cached, so slots of different sizes drawn in turn remake the font each
    // time. A null font also fails this test, so creation is tried again at the next call.
    if (!overlays.digitFont || overlays.digitFontWidth != width || overlays.digitFontHeight != height) {
        platform::FontRequest request;
        request.face = SJ("ＭＳ ゴシック");
        request.height = kSupersample * height;
        request.width = kSupersample * width;
        request.weight = platform::kFontWeightNormal;
        request.pitchAndFamily = platform::kFixedPitch;
        overlays.digitFont = platform::Font::Create(request);
        overlays.digitFontWidth = width;
        overlays.digitFontHeight = height;
    }
    return overlays.digitFont.get();
}

void BlendDigitPixel(uint8_t* d, int c, const uint8_t colour[3]) {
    const auto& T = Alpha();
    // The weights 255 - c and c sum to 255: coverage 0 is all target, 255 all digit colour. The
    // minimum keeps the sum within a byte.
    for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(std::min(255, T[d[k]][255 - c] + T[colour[k]][c]));
}

void DrawNumber(const NumberSlot& number) {
    const ScreenGeometry& screen = Screen();
    // Besides dropping empty digits, this bounds the buffers allocated below by the screen size.
    if (number.width <= 0 || number.height <= 0 || number.width > screen.width || number.height > screen.height) return;
    const platform::Font* font = DigitFont(number.width, number.height);
    if (!font) return;
    const int outWidth = kDigitsShown * number.width, outHeight = number.height;
    // Digits of 10 x 20 give an output of 30 x 20 and a work picture of 90 x 60.
    const int workWidth = kSupersample * outWidth, workHeight = kSupersample * outHeight;
    std::vector<uint8_t> work(static_cast<size_t>(workWidth) * workHeight, 0);
    char text[16];
    // Short numbers are padded on the left, so 7 sits in the last digit place. Sixteen bytes hold
    // the longest 32-bit value, 11 characters and the NUL.
    std::snprintf(text, sizeof text, "%3d", number.value);
    font->DrawText(text, {work.data(), workWidth, workHeight, workWidth}, 0, 0);
    std::vector<uint8_t> coverage(static_cast<size_t>(outWidth) * outHeight);
    ReduceThreeToOne(work.data(), outWidth, outHeight, coverage.data());

    DIBSurface& target = Screens().newPicture;
    // Low byte first gives the B, G, R order of the target's pixels: 0xFF8000 becomes 00, 80, FF.
    const uint8_t colour[3] = {static_cast<uint8_t>(number.colour), static_cast<uint8_t>(number.colour >> 8),
                               static_cast<uint8_t>(number.colour >> 16)};
    // Clips in digit coordinates: at x -5 the loop starts at column 5, which lands on target
    // column 0.
    const int i0 = std::max(0, -number.x), j0 = std::max(0, -number.y);
    const int i1 = static_cast<int>(std::min<int64_t>(outWidth, int64_t{target.desc.width} - number.x));
    const int j1 = static_cast<int>(std::min<int64_t>(outHeight, int64_t{target.desc.height} - number.y));
    for (int j = j0; j < j1; ++j) {
        uint8_t* row = WritableRow(target, number.y + j);
        for (int i = i0; i < i1; ++i)
            BlendDigitPixel(row + 3 * static_cast<size_t>(number.x + i), coverage[static_cast<size_t>(j) * outWidth + i], colour);
    }
}

}  // namespace

OverlayState& Overlays() {
    static OverlayState overlays;
    return overlays;
}

void DrawBars(const ScreenRect& area) {
    for (const BarSlot& bar : Overlays().bars)
        if (bar.x != kFreeOverlaySlot && Touches(bar.x, bar.y, bar.width, bar.height, area)) DrawBar(bar);
}

void DrawNumbers(const ScreenRect& area) {
    if (!SurfaceIsLoaded(Screens().newPicture)) return;
    for (const NumberSlot& number : Overlays().numbers)
        if (number.x != kFreeOverlaySlot && Touches(number.x, number.y, int64_t{kDigitsShown} * number.width, number.height, area))
            DrawNumber(number);
}

}  // namespace zent
