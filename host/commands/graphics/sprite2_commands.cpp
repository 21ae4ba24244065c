// The 256 rotatable, scalable sprites (Sprite2).
#include <string>

#include "host/commands/command_families.h"
#include "host/commands/picture_arguments.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/readers.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/composition/sprite_blit.h"
#include "host/graphics/picture_steps.h"
#include "host/graphics/surfaces/image_loader.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

// Given to both centre coordinates when `csp2` clears all slots; clearing a single slot leaves its
// centre alone.
constexpr int32_t kClearedCentre = -1000;
constexpr int32_t kFullAlpha = 255;
constexpr int32_t kFullTurn = 360;

Sprite2& Sprite2Of(int n) { return Sprite2Table()[static_cast<size_t>(n)]; }

// Works from the sprite's current fields, so a change that moves a sprite needs one call before it
// for the old area and one after it for the new.
void InvalidateIfVisible(int n) {
    if (Sprite2Of(n).visible) InvalidateSprite2(n);
}

// The five numbers that place a Sprite2, in the order scripts write them.
struct Placement {
    int32_t centreX, centreY, scaleX, scaleY, rotation;
};

Placement ReadPlacement() {
    Placement p{};
    p.centreX = ReadIntExpr();
    ExpectComma();
    p.centreY = ReadIntExpr();
    ExpectComma();
    p.scaleX = ReadIntExpr();
    ExpectComma();
    p.scaleY = ReadIntExpr();
    ExpectComma();
    p.rotation = ReadIntExpr();
    return p;
}

// The rotation is stored as given; CommandMoveSprite2 corrects it afterwards, while loading keeps
// the script's number.
void Place(Sprite2& sprite, const Placement& p) {
    sprite.centreX = p.centreX;
    sprite.centreY = p.centreY;
    sprite.scaleX = p.scaleX;
    sprite.scaleY = p.scaleY;
    sprite.rotation = p.rotation;
}

// One correction only: a rotation far outside a turn stays outside it.
int32_t CorrectedRotation(int32_t rotation) {
    // 370 becomes 10 and -30 becomes 330, but 800 only comes down to 440.
    if (rotation >= kFullTurn) return rotation - kFullTurn;
    if (rotation < 0) return rotation + kFullTurn;
    return rotation;
}

// --- Loading and clearing ---

template <int32_t visible, int32_t blendOp>
int CommandLoadSprite2() {
    TakeTextWindowDown();
    const int n = ReadSprite2Number();
    Sprite2& sprite = Sprite2Of(n);
    sprite.blendOp = blendOp;
    // The area of the previous picture must be marked now, while its placement, image and visible
    // flag are still there; the lines below overwrite them.
    if (Sprite2InUse(n)) InvalidateIfVisible(n);
    ExpectComma();
    const std::string tag = ReadStrExpr();
    ExpectComma();
    Place(sprite, ReadPlacement());
    CopyTextBounded(sprite.name, tag);
    LoadSurfaceImage(sprite.surface, tag);
    sprite.surface.alpha = kFullAlpha;
    sprite.visible = visible;
    // Full alpha stands unless an eighth argument follows, which then replaces it as read.
    if (StepOverListComma()) sprite.surface.alpha = ReadIntExpr();
    if (visible) InvalidateSprite2(n);
    return 0;
}

void ClearSprite2(int n) {
    // Marking comes first, because the released surface no longer has a picture to take the area
    // from.
    InvalidateIfVisible(n);
    Sprite2& sprite = Sprite2Of(n);
    sprite.name[0] = '\0';
    SurfaceReleaseDIB(sprite.surface);
}

int CommandCsp2() {
    TakeTextWindowDown();
    const int n = ReadSprite2NumberOrMinusOne();
    if (n != kAllSlots) {
        if (Sprite2InUse(n)) ClearSprite2(n);
        return 0;
    }
    for (int i = 0; i < kSprite2Count; ++i) {
        // Empty slots are skipped, so their centre is not moved either.
        if (!Sprite2InUse(i)) continue;
        ClearSprite2(i);
        Sprite2Of(i).centreX = kClearedCentre;
        Sprite2Of(i).centreY = kClearedCentre;
    }
    return 0;
}

// --- Showing and changing ---

int CommandVsp2() {
    TakeTextWindowDown();
    const int n = ReadSprite2Number();
    ExpectComma();
    const int32_t flag = ReadIntExpr();
    // An empty slot is ignored without an error, and repeating the present flag marks nothing. The
    // flags are compared as numbers, so going from 1 to 2 counts as a change.
    if (!Sprite2InUse(n) || Sprite2Of(n).visible == flag) return 0;
    Sprite2Of(n).visible = flag;
    // InvalidateIfVisible would not do here: when a sprite is being hidden its flag is already 0,
    // and the area it leaves would stay unmarked.
    InvalidateSprite2(n);
    return 0;
}

// Moving an empty slot ends in a script error, unlike `vsp2` and `csp2`, which pass over it.
int ReadDefinedSprite2() {
    const int n = ReadSprite2Number();
    if (!Sprite2InUse(n)) {
        FatalScriptError(SJ("エラー"), Format(SJ("定義されていないスプライト２%dを使おうとしました。").c_str(), n));
    }
    return n;
}

// The sums are formed in 64 bits, where two 32-bit values cannot overflow, and Wrap32 brings them
// back to 32.
Placement Added(const Sprite2& s, const Placement& d) {
    return {Wrap32(int64_t{s.centreX} + d.centreX), Wrap32(int64_t{s.centreY} + d.centreY),
            Wrap32(int64_t{s.scaleX} + d.scaleX), Wrap32(int64_t{s.scaleY} + d.scaleY),
            Wrap32(int64_t{s.rotation} + d.rotation)};
}

// `msp2` adds to what the sprite has, `amsp2` replaces it; so does the optional alpha.
template <bool relative>
int CommandMoveSprite2() {
    const int n = ReadDefinedSprite2();
    ExpectComma();
    const Placement given = ReadPlacement();
    Sprite2& sprite = Sprite2Of(n);
    InvalidateIfVisible(n);
    Place(sprite, relative ? Added(sprite, given) : given);
    // With `msp2`, a rotation of 350 plus 20 gives 370, which is stored as 10.
    sprite.rotation = CorrectedRotation(sprite.rotation);
    if (StepOverListComma()) {
        const int32_t value = ReadIntExpr();
        // The relative form adds to the value AlphaOrFull returns, not to the raw field. An alpha
        // of 200 plus 100 makes 300, which ClampAlpha then limits.
        const int32_t alpha = AlphaOrFull(sprite.surface.alpha);
        sprite.surface.alpha = ClampAlpha(relative ? Wrap32(int64_t{alpha} + value) : value);
    }
    InvalidateIfVisible(n);
    return 0;
}

// One flag covers the whole layer and the sprites keep their own visible flags, so `allsp2resume`
// needs no record of which were shown.
template <bool hidden>
int CommandAllSprite2Hidden() {
    Composition().allSprite2Hidden = hidden;
    MarkWholeScreen();
    return 0;
}

// The first template argument is the starting visible flag: the `lsph2` forms load a sprite
// hidden, to be shown later with `vsp2`.
constexpr CommandRow kGameRows[] = {
    {"lsp2", CommandLoadSprite2<1, kBlendNormal>},
    {"lsph2", CommandLoadSprite2<0, kBlendNormal>},
    {"lsp2add", CommandLoadSprite2<1, kBlendAdd>},
    {"lsph2add", CommandLoadSprite2<0, kBlendAdd>},
    {"lsp2sub", CommandLoadSprite2<1, kBlendSubtract>},
    {"lsph2sub", CommandLoadSprite2<0, kBlendSubtract>},
    {"csp2", CommandCsp2},
    {"vsp2", CommandVsp2},
    {"msp2", CommandMoveSprite2<true>},
    {"amsp2", CommandMoveSprite2<false>},
    {"allsp2hide", CommandAllSprite2Hidden<true>},
    {"allsp2resume", CommandAllSprite2Hidden<false>},
};

}  // namespace

void RegisterSprite2Commands() { RegisterCommands(CommandGroup::Game, kGameRows); }

}  // namespace zent
