/*
 * Runs one animation step against a single clock reading: the script callback, then the sprites in
 * table order, then the standing images. Each stage reports whether something changed, and the
 * sprite and standing image stages also widen the shared dirty rectangle as they go. That
 * rectangle is composed and shown after all three have run, and only if one of them asked for it.
 * Cell timing is kept in each surface, so AdvanceCell needs just the surface and the time.
 */
#include "host/graphics/animation_step.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "host/core/dispatch/dll_cache.h"
#include "host/core/dispatch/lua_calls.h"
#include "host/core/dispatch/scene_marks.h"
#include "host/core/engine/app_context.h"
#include "host/core/engine/fatal_error.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/layer_plugins.h"
#include "host/graphics/surfaces/sprite_tables.h"
#include "host/graphics/transitions/transitions.h"
#include "platform/system/clock.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

// A tag may fill its array without a terminator, so the length is bounded by N.
template <size_t N>
std::string_view TagText(const std::array<char, N>& tag) {
    return std::string_view(tag.data(), strnlen(tag.data(), N));
}
template <size_t N>
std::string_view TagText(const char (&tag)[N]) {
    return std::string_view(tag, strnlen(tag, N));
}

// A clock below the last change counts as time passed: the clock wrapped.
bool CellIsDue(const DIBSurface& surface, uint32_t now) {
    // Unsigned subtraction survives the wrap: start 0xFFFFFFF0 and now 0x10 give 32.
    const uint32_t elapsed = now - surface.animStart;
    // The test is strict: with a delay of 100, an elapsed 100 still waits and 101 is due. The
    // signed 64-bit comparison makes a negative delay due at once.
    return static_cast<int64_t>(elapsed) > CurrentCellDelay(surface);
}

void AddWholeScreenToDirtyRect() { AddDirtyRect(0, Screen().width - 1, 0, Screen().height - 1); }

bool TickLayer(int slotNumber, uint32_t now) {
    LayerPluginRecord& slot = LayerPlugins()[static_cast<size_t>(slotNumber)];
    if (slot.interval == 0 || now - slot.lastTick <= static_cast<uint32_t>(slot.interval)) return false;
    // Stamped before the hook is looked at, so a slot without a timer, or one whose hook returns
    // 0, also waits a full interval again.
    slot.lastTick = now;
    if (!slot.timer || CallPlugin(slot.timer) == 0) return false;
    // The hook's result does not say which pixels changed, so the whole screen is marked.
    AddWholeScreenToDirtyRect();
    return true;
}

bool CallLuaAnimation(uint32_t now) {
    LuaAnimationSwitch& lua = LuaAnimation();
    // Due as soon as the interval is reached, while a layer tick needs more than its interval.
    if (!lua.on || now - lua.lastTick < lua.interval) return false;
    lua.lastTick = now;
    std::optional<std::string> function = LuaCallbackFor(":animation");
    if (!function) FatalScriptError(SJ("エラー"), SJ("luacall animationを実行していません。"));
    std::optional<bool> redraw = Lua().functionForBoolean(*function);
    if (!redraw) FatalScriptError(SJ("エラー"), SJ("Luaアニメーション割り込みでエラーが発生しました。"));
    return *redraw;
}

bool AnimateSprites(uint32_t now) {
    bool redraw = false;
    SpriteTable& sprites = Sprites();
    for (int n = 0; n < kSpriteCount; ++n) {
        const std::string_view tag = TagText(Scene().spriteTags[static_cast<size_t>(n)]);
        if (tag.empty() || !sprites.visible[static_cast<size_t>(n)]) continue;
        if (tag.front() == '*') {
            // A layer sprite is driven by its slot's timer, and its own surface is not stepped.
            // TickLayer runs even when redraw is already true, because |= does not short-circuit.
            if (std::optional<int> slot = LayerSlotOfTag(tag)) redraw |= TickLayer(*slot, now);
        } else if (AdvanceCell(sprites.surfaces[static_cast<size_t>(n)], now)) {
            InvalidateSprite(n);
            redraw = true;
        }
    }
    return redraw;
}

bool AnimateStandingImages(uint32_t now) {
    bool redraw = false;
    for (StandingImage& image : Scene().standing) {
        if (TagText(image.tag).empty() || !AdvanceCell(image.surface, now)) continue;
        // The rectangle reaches past the cell: x = 100 and a cell 50 wide give 100..151, though
        // the cell ends at 149.
        AddDirtyRect(image.x, image.x + SurfaceCellWidth(image.surface) + 1, image.y,
                     image.y + image.surface.desc.height + 1);
        redraw = true;
    }
    return redraw;
}

}  // namespace

int32_t CurrentCellDelay(const DIBSurface& surface) {
    if (surface.cellDelay != -1) return surface.cellDelay;
    const size_t cell = static_cast<size_t>(surface.cell);
    // The sign is tested first, because a negative cell turns into a huge size_t.
    return surface.cell >= 0 && cell < surface.cellDelays.size() ? surface.cellDelays[cell] : kStillCellDelay;
}

// Still pictures and string sprites keep the cell they are given, and no mode steps past the
// last cell: a cell that does not exist would be drawn from outside the picture.
bool AdvanceCell(DIBSurface& surface, uint32_t now) {
    if (surface.cellCount <= 1 || surface.animMode == kAnimStill || !CellIsDue(surface, now)) return false;
    // Only the sign of animStep counts; 0 steps forward.
    const int32_t step = surface.animStep < 0 ? -1 : 1;
    int32_t next = surface.cell + step;
    if (next < 0 || next >= surface.cellCount) {
        if (surface.animMode == 0) {
            next = 0;
        } else if (surface.animMode == 2) {
            // Turns round without showing the end cell twice: of 4 cells, from cell 3 going up,
            // next is 4, becomes 2, and the step turns to -1.
            next -= 2 * step;
            surface.animStep = -step;
        } else {
            return false;
        }
    }
    // Brings back a cell that was already out of range, and keeps the turn in mode 2 inside a
    // short strip.
    surface.cell = std::clamp(next, 0, surface.cellCount - 1);
    // Counting restarts from now, so a late step shows one new cell and does not catch up on
    // missed ones.
    surface.animStart = now;
    return true;
}

void UpdateAnimation() {
    NoteWaitStep();
    const uint32_t now = platform::TickCount();
    bool redraw = CallLuaAnimation(now);
    redraw |= AnimateSprites(now);
    redraw |= AnimateStandingImages(now);
    if (!redraw) return;
    const ScreenRect area = Dirty().area;
    ComposeScreen(&area);
    RunTransition("", kEffectInstant, 0, &area);
}

}  // namespace zent
