#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "host/graphics/composition/screen.h"
#include "platform/gdi/fonts.h"

namespace zent {

constexpr int kOverlaySlotCount = 100;
constexpr int32_t kFreeOverlaySlot = -1;  // as the x of a slot

// A `bar` slot; fields in the order the save data keeps them.
struct BarSlot {
    int32_t value = 0;
    int32_t x = kFreeOverlaySlot;
    int32_t y = 0;
    int32_t width = 0;  // at the maximum value
    int32_t height = 0;
    int32_t maximum = 0;
    int32_t colour = 0;  // 0xRRGGBB
};

// A `prnum` slot: three digits, each `width` x `height` pixels.
struct NumberSlot {
    int32_t value = 0;
    int32_t x = kFreeOverlaySlot;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t colour = 0;  // 0xRRGGBB
};

// Bars and numbers drawn over the composed picture.
struct OverlayState {
    std::array<BarSlot, kOverlaySlotCount> bars;
    std::array<NumberSlot, kOverlaySlotCount> numbers;
    // The digit font is kept for the size it was made for.
    std::unique_ptr<platform::Font> digitFont;
    int32_t digitFontWidth = 0;
    int32_t digitFontHeight = 0;
};

OverlayState& Overlays();

// Draws the bars and numbers whose rectangles touch `area` (inclusive edges) into the new
// picture; each is drawn whole.
void DrawBars(const ScreenRect& area);
void DrawNumbers(const ScreenRect& area);

}  // namespace zent
