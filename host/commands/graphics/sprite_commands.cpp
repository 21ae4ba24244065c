// The 1000 numbered sprites: loading, clearing, showing, moving, cells and the hidden ranges.
#include <algorithm>
#include <array>
#include <string>

#include "host/commands/command_families.h"
#include "host/commands/picture_arguments.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/readers.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/picture_steps.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/graphics/text/text_drawing.h"
#include "host/graphics/transitions/picture_tools.h"
#include "host/interaction/button_table.h"
#include "platform/system/clock.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

// Runs the script commands that fill, release, place, animate, recolour and hide the numbered
// sprites. A handler reads its arguments in script order, changes the shared sprite table, the
// scene's tags or the composition's hiding settings, and marks the affected area for repainting.
// Where a picture moves or goes away, its area is marked before the change, because the old place
// can only be found from the old state. The table at the end binds the command names to the
// handlers, and registration puts them in the game group.
constexpr int32_t kClearedPosition = -1000;

DIBSurface& SurfaceOf(int n) { return Sprites().surfaces[static_cast<size_t>(n)]; }
const std::array<char, kTagTextSize>& TagOf(int n) { return Scene().spriteTags[static_cast<size_t>(n)]; }
void SetTag(int n, std::string_view tag) { Scene().spriteTags.Set(static_cast<size_t>(n), tag); }
// The visible flag alone is not enough: ClearSprite releases the picture but leaves the flag as it
// was.
bool IsShown(int n) { return SpriteInUse(n) && Sprites().visible[static_cast<size_t>(n)]; }

void MarkIfShown(int n) {
    if (IsShown(n)) MarkSprite(n);
}

// Tests only the flag, so callers check SpriteInUse themselves, as msp, amsp and cell do.
void InvalidateIfVisible(int n) {
    if (Sprites().visible[static_cast<size_t>(n)]) InvalidateSprite(n);
}

// --- Loading and clearing ---

// A layer sprite ("*n") has no position of its own, so none is read for it.
template <int32_t visible>
int CommandLoadSprite() {
    TakeTextWindowDown();
    const int n = ReadSpriteNumber();
    // The old picture has to be marked now; once the position and the surface are overwritten, its
    // area is lost.
    MarkIfShown(n);
    ExpectComma();
    const std::string tag = ReadStrExpr();
    SpriteTable& sprites = Sprites();
    // After a layer tag the next argument is already the optional alpha, and the slot keeps the
    // position stored in it before.
    if (!IsLayerTag(tag)) {
        ExpectComma();
        sprites.x[static_cast<size_t>(n)] = ReadIntExpr();
        ExpectComma();
        sprites.y[static_cast<size_t>(n)] = ReadIntExpr();
    }
    SetTag(n, tag);
    LoadSurfaceImage(SurfaceOf(n), tag);
    sprites.visible[static_cast<size_t>(n)] = visible;
    // Loading comes first, so an alpha given here is the last one written to the surface. Without
    // the argument the surface keeps what loading left.
    if (StepOverListComma()) SurfaceOf(n).alpha = ReadIntExpr();
    if (visible) MarkSprite(n);
    return 0;
}

// Marks first, while the slot still has its picture. Position and visible flag are left alone; the
// caller resets the position if it wants that.
void ClearSprite(int n) {
    MarkIfShown(n);
    SetTag(n, "");
    SurfaceReleaseDIB(SurfaceOf(n));
}

int CommandCsp() {
    TakeTextWindowDown();
    const int n = ReadSpriteNumberOrMinusOne();
    if (n != kAllSlots) {
        if (SpriteInUse(n)) ClearSprite(n);
        return 0;
    }
    for (int i = 0; i < kSpriteCount; ++i) {
        // Free slots are passed by, so they also keep the position they had.
        if (!SpriteInUse(i)) continue;
        ClearSprite(i);
        Sprites().x[static_cast<size_t>(i)] = kClearedPosition;
        Sprites().y[static_cast<size_t>(i)] = kClearedPosition;
    }
    return 0;
}

// --- Showing and moving ---

int CommandVsp() {
    TakeTextWindowDown();
    const int n = ReadSpriteNumber();
    ExpectComma();
    const int32_t flag = ReadIntExpr();
    // Tested only after the flag has been read, so the script stands behind the arguments even
    // when the slot is empty.
    if (!SpriteInUse(n)) return 0;
    int32_t& visible = Sprites().visible[static_cast<size_t>(n)];
    // An unchanged flag costs no repaint. The raw numbers are compared, so going from 1 to 2 still
    // counts as a change.
    if (visible == flag) return 0;
    visible = flag;
    MarkSprite(n);
    return 0;
}

// Moves sprite n to `x`, `y`, repainting where it was and where it goes.
void MoveSprite(int n, int32_t x, int32_t y) {
    InvalidateIfVisible(n);
    Sprites().x[static_cast<size_t>(n)] = x;
    Sprites().y[static_cast<size_t>(n)] = y;
    InvalidateIfVisible(n);
}

int CommandMsp() {
    TakeTextWindowDown();
    const int n = ReadSpriteNumber();
    ExpectComma();
    const int32_t dx = ReadIntExpr();
    ExpectComma();
    const int32_t dy = ReadIntExpr();
    const bool withAlpha = StepOverListComma();
    const int32_t dalpha = withAlpha ? ReadIntExpr() : 0;
    if (!SpriteInUse(n)) return 0;
    const size_t i = static_cast<size_t>(n);
    // The arguments are offsets here, not positions. The sums are made in 64 bits because signed
    // 32-bit overflow is undefined in C++; Wrap32 then brings them back to 32 bits.
    MoveSprite(n, Wrap32(int64_t{Sprites().x[i]} + dx), Wrap32(int64_t{Sprites().y[i]} + dy));
    // The alpha argument is an offset as well, added to the current alpha as AlphaOrFull reports
    // it and then held in range. amsp stores its alpha directly instead.
    if (withAlpha) SurfaceOf(n).alpha = ClampAlpha(Wrap32(int64_t{AlphaOrFull(SurfaceOf(n).alpha)} + dalpha));
    return 0;
}

int CommandAmsp() {
    TakeTextWindowDown();
    const int n = ReadSpriteNumber();
    // msp passes over an empty slot silently; here it ends the script with an error, before the
    // coordinates are read.
    if (!SpriteInUse(n)) {
        FatalScriptError(SJ("エラー"), Format(SJ("定義されていないスプライト%dを使おうとしました。").c_str(), n));
    }
    ExpectComma();
    const int32_t x = ReadIntExpr();
    ExpectComma();
    const int32_t y = ReadIntExpr();
    MoveSprite(n, x, y);
    if (StepOverListComma()) SurfaceOf(n).alpha = ClampAlpha(ReadIntExpr());
    return 0;
}

// A cell past the sprite's cells is held to its last one, so the picture is never read
// beyond its width.
int CommandCell() {
    const int n = ReadSpriteNumber();
    ExpectComma();
    const int32_t cell = ReadIntExpr();
    if (!SpriteInUse(n)) return 0;
    DIBSurface& surface = SurfaceOf(n);
    // The inner max keeps the upper bound from dropping below 0, which std::clamp does not allow.
    // With 4 cells, cell 9 becomes 3 and cell -2 becomes 0; with a cellCount of 0 the result is 0.
    surface.cell = std::clamp(cell, 0, std::max(surface.cellCount - 1, 0));
    surface.animStart = platform::TickCount();
    InvalidateIfVisible(n);
    return 0;
}

// Copies the settings field by field, without the pixels, the size or the name. A new surface
// field that should follow a moved sprite has to be added here too.
void CopySurfaceSettings(DIBSurface& target, const DIBSurface& source) {
    target.alpha = source.alpha;
    target.cellDelay = source.cellDelay;
    target.cellDelays = source.cellDelays;
    target.cell = source.cell;
    target.cellCount = source.cellCount;
    target.animStart = source.animStart;
    target.isStringSprite = source.isStringSprite;
    target.animMode = source.animMode;
    target.transMode = source.transMode;
    target.animStep = source.animStep;
    target.keyRed = source.keyRed;
    target.keyGreen = source.keyGreen;
    target.keyBlue = source.keyBlue;
    target.keyIndex = source.keyIndex;
}

// The picture moves with its tag, but the surface forgets the tag's name so that loading
// the same tag into the new slot later reads the file again.
void MoveSpriteSlot(int target, int source) {
    DIBSurface& from = SurfaceOf(source);
    DIBSurface& to = SurfaceOf(target);
    SetTag(target, TagOf(source).data());
    // The target gets a blank of the same size and a copy of the pixels, so the source can be
    // released at the end without touching it.
    SurfaceCreateBlank(to, from.desc.width, from.desc.height);
    SurfaceBltFrom(to, 0, 0, from.desc.width, from.desc.height, from, 0, 0);
    CopySurfaceSettings(to, from);
    SetSurfaceName(to, "");
    SpriteTable& sprites = Sprites();
    const size_t t = static_cast<size_t>(target), s = static_cast<size_t>(source);
    sprites.x[t] = sprites.x[s];
    sprites.y[t] = sprites.y[s];
    sprites.visible[t] = sprites.visible[s];
    // Has to come before the source's position is reset, or the wrong area would be repainted. The
    // target now stands at the same place with the same size, so this area covers its new picture
    // too.
    InvalidateSprite(source);
    sprites.x[s] = kClearedPosition;
    sprites.y[s] = kClearedPosition;
    SetTag(source, "");
    SurfaceReleaseDIB(from);
}

// Moving a slot onto itself keeps it.
int CommandNmsp() {
    const int target = ReadSpriteNumber();
    ExpectComma();
    const int source = ReadSpriteNumber();
    // Without the second test a slot moved onto itself would be overwritten with a blank and then
    // released. An empty source leaves the target as it is.
    if (SpriteInUse(source) && source != target) MoveSpriteSlot(target, source);
    return 0;
}

// --- Reloading ---

void Reload(DIBSurface& surface, std::string_view tag) {
    // The name goes first; with it still in place the loader could take the tag for the picture it
    // already holds and skip the file.
    SetSurfaceName(surface, "");
    LoadSurfaceImage(surface, tag);
}

int CommandSpReload() {
    const int n = ReadSpriteNumberOrMinusOne();
    // This number means the text window's picture, so it is tested before anything treats it as a
    // sprite slot. A window without an image name has nothing to reload.
    if (n == kTextWindowSlot) {
        const std::string& image = TextWin().windowImage;
        if (!image.empty()) Reload(TextWindowPicture(), image);
    } else if (SpriteInUse(n)) {
        Reload(SurfaceOf(n), TagOf(n).data());
    }
    return 0;
}

// --- Recolouring ---

uint32_t ReadRgb() {
    uint32_t rgb = 0;
    for (int channel = 0; channel < 3; ++channel) {
        ExpectComma();
        // Each channel is held to 0-255 and pushed in from the right, red first: 255, 128, 0 gives
        // 0xFF, 0xFF80, then 0xFF8000. The comma is expected before every channel, so the calls
        // can follow one another directly.
        rgb = rgb << 8 | static_cast<uint32_t>(std::clamp(ReadIntExpr(), 0, 255));
    }
    return rgb;
}

int CommandSpRgbGradation() {
    const int n = ReadSpriteNumberOrMinusOne();
    GradationColours colours;
    colours.start = ReadRgb();
    colours.end = ReadRgb();
    colours.key = ReadRgb();
    ExpectComma();
    SpriteRgbGradation(n, colours, ReadIntExpr());
    if (n != kTextWindowSlot) {
        InvalidateSprite(n);
        return 0;
    }
    const ScreenRect window = WindowRect(TextWin());
    // The order is left, right, top, bottom, with both horizontal edges first. The window is not a
    // sprite, so its rectangle is added by hand.
    AddDirtyRect(window.left, window.right, window.top, window.bottom);
    return 0;
}

// --- Hiding ---

template <bool hidden>
int CommandAllSpritesHidden() {
    // One flag over all sprites. Their own visible values are not touched, so allspresume brings
    // back just those that were shown before.
    Composition().allSpritesHidden = hidden;
    MarkWholeScreen();
    return 0;
}

int CommandSpHide() {
    const int32_t first = ReadIntExpr();
    ExpectComma();
    const int32_t last = ReadIntExpr();
    Composition().hiddenFirst = first;
    Composition().hiddenLast = last;
    // The whole screen is marked because sprites leaving the previous range change as well as
    // those entering the new one.
    MarkWholeScreen();
    return 0;
}

int CommandSpResume() {
    // Ends the range only; the flag set by allsphide is separate and stays.
    Composition().hiddenFirst = kNoHiddenFirst;
    Composition().hiddenLast = kNoHiddenLast;
    MarkWholeScreen();
    return 0;
}

int CommandSpStr() {
    ExecButtonSpec(ReadStrExpr());
    return 0;
}

// Paired commands share one template and differ only in its argument: lsp stores 1 as the visible
// value, lsph stores 0.
constexpr CommandRow kGameRows[] = {
    {"lsp", CommandLoadSprite<1>},
    {"lsph", CommandLoadSprite<0>},
    {"csp", CommandCsp},
    {"vsp", CommandVsp},
    {"msp", CommandMsp},
    {"amsp", CommandAmsp},
    {"cell", CommandCell},
    {"nmsp", CommandNmsp},
    {"spreload", CommandSpReload},
    {"sp_rgb_gradation", CommandSpRgbGradation},
    {"allsphide", CommandAllSpritesHidden<true>},
    {"allspresume", CommandAllSpritesHidden<false>},
    {"sphide", CommandSpHide},
    {"spresume", CommandSpResume},
    {"spstr", CommandSpStr},
};

}  // namespace

void RegisterSpriteCommands() { RegisterCommands(CommandGroup::Game, kGameRows); }

}  // namespace zent
