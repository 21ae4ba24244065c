// The effect-chain interpreter: runs the recorded effects of one effect state over a 24-bit
// buffer, either a sprite cell for Message or the composed screen for the layer hook Draw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "include/zent/plugin_entries.h"
#include "layer/effects/kernels/filter_frame.h"
#include "layer/effects/kernels/kernel_frame.h"
#include "layer/shell/effect_state.h"

namespace zent::morrow {

// A rectangle of the target in picture order (row 0 at the top), inclusive.
struct TopDownRect {
    int32_t left = 0;
    int32_t right = -1;
    int32_t top = 0;
    int32_t bottom = -1;
};

// What one effect of a chain run works with. Rectangles hold buffer columns (cell left
// included) and stored rows (row 0 at the bottom).
struct EffectRun {
    uint8_t* pixels = nullptr;
    int32_t width = 0;  // W: cell width of a sprite, screen width of a layer
    int32_t height = 0;
    int32_t stride = 0;
    int32_t cellLeft = 0;
    int32_t cellRight = -1;
    bool maskBeside = false;
    int32_t target = -1;  // host sprite number; -1 for the screen
    DrawArea drawArea{};  // clamped into the cell
    kernels::ClipRect working;
    kernels::ClipRect area;
    uint8_t* effectMask = nullptr;  // stride x H + 1 bytes, 1 = protected
    bool areaUsed = false;
    EffectContext* context = nullptr;  // none for the screen
    SpriteEffectState* state = nullptr;
    std::string name;
    float strength = 1.0f;
    std::string args;

    std::size_t ImageBytes() const { return static_cast<std::size_t>(stride) * height; }
    TopDownRect WholeCell() const { return {cellLeft, cellRight, 0, height - 1}; }
    kernels::KernelFrame Frame() const;
    kernels::FilterTarget Filter() const;
    // The picture before the chain, for the effects that blend with it.
    const uint8_t* Snapshot() const;
};

// Moves each side of the rectangle inward to a non-zero draw-area edge that lies inside it.
TopDownRect CutByDrawArea(TopDownRect rect, const EffectRun& run);
kernels::ClipRect StoredRows(const TopDownRect& rect, int32_t height);

// Copies the pixels as they are now into the run's snapshot (the layer state's input snapshot,
// or for a sprite a buffer that lives until the command's last cell has run).
void TakeSnapshot(EffectRun& run);

// Runs state 0 over one sprite cell (with a context) or the next active layer state over the
// screen (without). Changes the pixels in place and clamps *drawArea.
void ApplyEffectChain(uint8_t* pixels, DrawArea* drawArea, EffectContext* context);

}  // namespace zent::morrow
