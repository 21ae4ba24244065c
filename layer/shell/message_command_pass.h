// The sprite pass of a message: collected sprite commands applied in order, effects gathered
// into state 0 and flushed onto the current target before each sub-command and target switch.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "layer/shell/effect_state.h"

namespace zent::morrow {

// A host sprite's bitmap as the pass works on it.
struct SpriteImage {
    uint8_t* bits = nullptr;
    int32_t bitmapWidth = 0;
    int32_t cellWidth = 0;
    int32_t height = 0;
    int32_t cellCount = 0;
    int32_t stride = 0;
    bool maskBeside = false;  // each colour cell followed by its mask cell
};

// Nothing when the sprite is not loaded or its numbers do not describe its bitmap.
std::optional<SpriteImage> ReadSpriteImage(int32_t sprite);

struct SpritePass {
    int32_t target = -1;
    int32_t cell = -1;  // -1 = every cell
    // Armed for the first flush after the target was set: fresh area and a fresh mask.
    bool firstRun = true;
    bool areaUsed = false;
    bool anyAreaUsed = false;
    int32_t areaLeftMargin = 0;
    int32_t areaTop = 0;
    int32_t areaRightMargin = 999999;
    int32_t areaBottom = 999999;
    bool stopped = false;  // the target was not loaded: the rest of the pass is dropped

    void SwitchTarget(int32_t sprite, int32_t targetCell);
};

// Applies the effects gathered in state 0 to the pass's target and empties the list.
void FlushPendingEffects(SpritePass& pass);

bool IsSpriteSubCommand(std::string_view name);
// Every sub-command name, in the order they are looked up.
std::vector<std::string_view> SpriteSubCommands();
// Sub-commands run with no effects pending.
void RunSpriteSubCommand(SpritePass& pass, const EffectSlot& slot);

}  // namespace zent::morrow
