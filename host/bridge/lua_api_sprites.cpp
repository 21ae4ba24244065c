// Lua functions over the numbered sprites and the rotatable sprites. They change the sprite
// records and mark what must be repainted; ZTUpdate or the next refresh draws it.
#include <algorithm>
#include <string>

#include "host/bridge/lua_api_support.h"
#include "host/core/engine/app_context.h"
#include "host/core/engine/fatal_error.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/composition/sprite_blit.h"
#include "host/graphics/picture_steps.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/graphics/surfaces/sprite_tables.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

constexpr int32_t kLoadedAlpha = 255;
constexpr int32_t kFullTurn = 360;

// Lua passes any number; one outside the table is the caller's error, not an index.
template <bool (*InTable)(int)>
int CheckedNumber(LuaStateHandle L, const char* name) {
    // The number is read from argument 1, so a function using this must take its sprite number
    // first. InTable is the range test of one table, which lets both sprite families share the
    // check and its message.
    const int32_t n = LuaIntegerArgument(L, 1);
    if (!InTable(n)) {
        RaiseLuaError(L, Format(SJ("%sのスプライト番号が有効な領域を超えています。%d").c_str(), name, n));
    }
    // RaiseLuaError does not return, so a number that gets here lies inside the table and can
    // index it without another test.
    return n;
}

// --- The numbered sprites ---

size_t Slot(int n) { return static_cast<size_t>(n); }
// Gives a reference into the shared table, so the number must already have passed SpriteArgument.
DIBSurface& SurfaceOf(int n) { return Sprites().surfaces[Slot(n)]; }
int32_t& VisibleOf(int n) { return Sprites().visible[Slot(n)]; }

int SpriteArgument(LuaStateHandle L, const char* name) { return CheckedNumber<IsSpriteNumber>(L, name); }

// A layer sprite repaints the whole screen, any other its own rectangle.
void MarkIfShown(int n) {
    // Both tests matter: a slot may have its visible flag set and hold no picture, or hold a
    // picture that is hidden. Neither leaves anything on the screen to repaint.
    if (SpriteInUse(n) && VisibleOf(n)) MarkSprite(n);
}

// Looks at the visible flag alone, not at whether the slot holds a picture as MarkIfShown does.
void InvalidateIfVisible(int n) {
    if (VisibleOf(n)) InvalidateSprite(n);
}

// A sprite without a picture has nothing to report.
int LoadedSpriteArgument(LuaStateHandle L, const char* name, const char* utf8NotLoaded) {
    // The range is checked first because SpriteInUse looks the number up in the table.
    const int n = SpriteArgument(L, name);
    if (!SpriteInUse(n)) RaiseLuaError(L, SJ(utf8NotLoaded));
    return n;
}

// The picture is shown at once but just beyond the right edge, until ZTSpMove places it.
int ZTSpLoad(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number, LuaArg::String}, "ZTSpLoad", "ZTSpLoad(num,filename)");
    const int n = SpriteArgument(L, "ZTSpLoad");
    const std::string tag = LuaStringArgument(L, 2);
    // The old picture's place is marked before the load, while its position and size are still
    // known; afterwards both belong to the new picture.
    MarkIfShown(n);
    Scene().spriteTags.Set(Slot(n), tag);
    LoadSurfaceImage(SurfaceOf(n), tag);
    // On a screen 640 wide x becomes 641, while the last column on it is 639.
    Sprites().x[Slot(n)] = Screen().width + 1;
    Sprites().y[Slot(n)] = 0;
    // The flag is set here, so the ZTSpMove that follows finds the sprite visible and marks its
    // new place by itself.
    VisibleOf(n) = 1;
    // Set after the load, so a new picture starts at full strength whatever alpha the slot had
    // before.
    SurfaceOf(n).alpha = kLoadedAlpha;
    return ReturnNothing(L);
}

// The alpha is stored as given: the blits draw any value outside 0..254 at full strength.
int ZTSpMove(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number, LuaArg::Number, LuaArg::Number, LuaArg::Number}, "ZTSpMove",
                      "ZTSpMove(num,lx,ly,alpha)");
    const int n = SpriteArgument(L, "ZTSpMove");
    // Marks the place being left, so it must run before x and y change. The second call below
    // marks the place arrived at: a move from x 100 to x 300 repaints both.
    InvalidateIfVisible(n);
    Sprites().x[Slot(n)] = LuaIntegerArgument(L, 2);
    Sprites().y[Slot(n)] = LuaIntegerArgument(L, 3);
    SurfaceOf(n).alpha = LuaIntegerArgument(L, 4);
    InvalidateIfVisible(n);
    return ReturnNothing(L);
}

int ZTSpClear(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number}, "ZTSpClear", "ZTSpClear(num)");
    const int n = SpriteArgument(L, "ZTSpClear");
    // Must come before the release: once the picture is gone the slot no longer counts as in use
    // and nothing would be marked.
    MarkIfShown(n);
    SurfaceReleaseDIB(SurfaceOf(n));
    // Only the picture and the tag go. Position and visible flag keep their values until a later
    // call sets them.
    Scene().spriteTags.Set(Slot(n), "");
    return ReturnNothing(L);
}

int ZTSpVisible(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number, LuaArg::Boolean}, "ZTSpVisible", "ZTSpVisible(num,isvisible)");
    const int n = SpriteArgument(L, "ZTSpVisible");
    const bool visible = LuaBooleanArgument(L, 2);
    // The flag changes between two marks, because MarkIfShown acts only on a sprite that is
    // visible at that moment. Hiding is caught by the first call and showing by the second; hidden
    // to hidden marks nothing.
    MarkIfShown(n);
    VisibleOf(n) = visible ? 1 : 0;
    MarkIfShown(n);
    return ReturnNothing(L);
}

// A cell past the sprite's cells is held to its last one, so the picture is never read
// beyond its width.
int ZTSpCell(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number, LuaArg::Number}, "ZTSpCell", "ZTSpCell(num,cell)");
    const int n = SpriteArgument(L, "ZTSpCell");
    const int32_t cell = LuaIntegerArgument(L, 2);
    DIBSurface& surface = SurfaceOf(n);
    // With 4 cells, cell 9 becomes 3 and cell -2 becomes 0. The inner max keeps the upper bound at
    // 0 when there are no cells, since clamp needs a low bound that is not above the high one. A
    // slot without a picture keeps its cell.
    if (SpriteInUse(n)) surface.cell = std::clamp(cell, 0, std::max(surface.cellCount - 1, 0));
    InvalidateIfVisible(n);
    return ReturnNothing(L);
}

int ZTSpGetInfo(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number}, "ZTSpGetInfo", "ZTSpGetInfo(num)");
    const int n = LoadedSpriteArgument(L, "ZTSpGetInfo", "ZTSpGetInfoがロードされていないスプライトの情報を得ようとしました。");
    const DIBSurface& surface = SurfaceOf(n);
    // The width is that of one cell, not of the whole picture; the cell count comes third.
    return ReturnIntegers(L, {SurfaceCellWidth(surface), surface.desc.height, surface.cellCount});
}

int ZTSpGetPos(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number}, "ZTSpGetPos", "ZTSpGetPos(num)");
    const int n = LoadedSpriteArgument(L, "ZTSpGetPos", "ZTSpGetPosがロードされていないスプライトの情報を得ようとしました。");
    // Gives x, y and alpha in the order ZTSpMove takes them after the sprite number.
    return ReturnIntegers(L, {Sprites().x[Slot(n)], Sprites().y[Slot(n)], SurfaceOf(n).alpha});
}

// --- The rotatable sprites ---

Sprite2& Sprite2Of(int n) { return Sprite2Table()[Slot(n)]; }

// The rotatable sprites have their own table and range, so a number valid here need not be valid
// for the numbered sprites.
int Sprite2Argument(LuaStateHandle L, const char* name) { return CheckedNumber<IsSprite2Number>(L, name); }

// Does nothing for an empty or hidden slot, so callers may use it before and after a change
// without testing the state themselves.
void InvalidateSprite2IfShown(int n) {
    if (Sprite2InUse(n) && Sprite2Of(n).visible) InvalidateSprite2(n);
}

int LoadedSprite2Argument(LuaStateHandle L, const char* name, const char* utf8NotLoaded) {
    const int n = Sprite2Argument(L, name);
    if (!Sprite2InUse(n)) RaiseLuaError(L, SJ(utf8NotLoaded));
    return n;
}

// Any number of turns either way comes down to 0..359.
int32_t RotationWithinTurn(int32_t rotation) { return (rotation % kFullTurn + kFullTurn) % kFullTurn; }

// Loaded with scale 0: nothing shows until ZTSp2Move gives it a size.
int ZTSp2Load(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number, LuaArg::String}, "ZTSp2Load", "ZTSp2Load(num,filename)");
    const int n = Sprite2Argument(L, "ZTSp2Load");
    const std::string tag = LuaStringArgument(L, 2);
    // The area of the old picture depends on its centre, scale and rotation, which are all
    // overwritten below, so it is marked first.
    InvalidateSprite2IfShown(n);
    Sprite2& sprite = Sprite2Of(n);
    CopyTextBounded(sprite.name, tag);
    // Loads from the full tag, not from the bounded copy kept in name.
    LoadSurfaceImage(sprite.surface, tag);
    sprite.surface.alpha = kLoadedAlpha;
    sprite.visible = 1;
    sprite.centreX = Screen().width;
    sprite.centreY = 0;
    sprite.scaleX = 0;
    sprite.scaleY = 0;
    sprite.rotation = 0;
    sprite.blendOp = kBlendNormal;
    return ReturnNothing(L);
}

int ZTSp2Move(LuaStateHandle L) {
    CheckLuaArguments(L,
                      {LuaArg::Number, LuaArg::Number, LuaArg::Number, LuaArg::Number, LuaArg::Number, LuaArg::Number,
                       LuaArg::Number, LuaArg::Number},
                      "ZTSp2Move", "ZTSp2Move(num,cx,cy,xs,ys,rot,alpha,ope)\nope:0普通1加算2減算");
    const int n = Sprite2Argument(L, "ZTSp2Move");
    // Marks the area under the old centre, scale and rotation; the call at the end marks the area
    // under the new ones.
    InvalidateSprite2IfShown(n);
    Sprite2& sprite = Sprite2Of(n);
    sprite.centreX = LuaIntegerArgument(L, 2);
    sprite.centreY = LuaIntegerArgument(L, 3);
    sprite.scaleX = LuaIntegerArgument(L, 4);
    sprite.scaleY = LuaIntegerArgument(L, 5);
    // -90 is stored as 270 and 725 as 5. The 360 added in between is needed because the C++
    // remainder of a negative number is negative or zero.
    sprite.rotation = RotationWithinTurn(LuaIntegerArgument(L, 6));
    sprite.surface.alpha = LuaIntegerArgument(L, 7);
    // Stored as given; the call form above lists 0 as normal, 1 as additive and 2 as subtractive.
    sprite.blendOp = LuaIntegerArgument(L, 8);
    InvalidateSprite2IfShown(n);
    return ReturnNothing(L);
}

// A hidden sprite keeps its picture: only a shown one is cleared.
int ZTSp2Clear(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number}, "ZTSp2Clear", "ZTSp2Clear(num)");
    const int n = Sprite2Argument(L, "ZTSp2Clear");
    Sprite2& sprite = Sprite2Of(n);
    if (Sprite2InUse(n) && sprite.visible) {
        // Marked while the picture and its geometry are still there, then the name and the picture
        // are dropped together.
        InvalidateSprite2(n);
        sprite.name[0] = '\0';
        SurfaceReleaseDIB(sprite.surface);
    }
    return ReturnNothing(L);
}

int ZTSp2Visible(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number, LuaArg::Boolean}, "ZTSp2Visible", "ZTSp2Visible(num,isvisible)");
    const int n = Sprite2Argument(L, "ZTSp2Visible");
    const bool visible = LuaBooleanArgument(L, 2);
    // Marked on both sides of the change, as in ZTSpVisible: the first call covers hiding, the
    // second showing.
    InvalidateSprite2IfShown(n);
    Sprite2Of(n).visible = visible ? 1 : 0;
    InvalidateSprite2IfShown(n);
    return ReturnNothing(L);
}

int ZTSp2GetInfo(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number}, "ZTSp2GetInfo", "ZTSp2GetInfo(num)");
    const int n = LoadedSprite2Argument(L, "ZTSp2GetInfo", "ZTSp2GetInfoがロードされていないスプライトの情報を得ようとしました。");
    const DIBSurface& surface = Sprite2Of(n).surface;
    // Two results, without the cell count that ZTSpGetInfo adds.
    return ReturnIntegers(L, {SurfaceCellWidth(surface), surface.desc.height});
}

int ZTSp2GetPos(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number}, "ZTSp2GetPos", "ZTSp2GetPos(num)");
    const int n = LoadedSprite2Argument(L, "ZTSp2GetPos", "ZTSp2GetPosがロードされていないスプライトの情報を得ようとしました。");
    const Sprite2& s = Sprite2Of(n);
    // Seven results in the order ZTSp2Move takes them. The rotation comes back reduced to one
    // turn, so a script that set 725 reads 5.
    return ReturnIntegers(L, {s.centreX, s.centreY, s.scaleX, s.scaleY, s.rotation, s.surface.alpha, s.blendOp});
}

// Each function is registered through LuaEntry, which catches the program-end exception before it
// could pass through Lua's own frames. A function added to this file needs a row here to be
// reachable from a script.
constexpr LuaFunctionRow kRows[] = {
    {"ZTSpLoad", LuaEntry<ZTSpLoad>},         {"ZTSpMove", LuaEntry<ZTSpMove>},
    {"ZTSpClear", LuaEntry<ZTSpClear>},       {"ZTSpVisible", LuaEntry<ZTSpVisible>},
    {"ZTSp2Load", LuaEntry<ZTSp2Load>},       {"ZTSp2Move", LuaEntry<ZTSp2Move>},
    {"ZTSp2Clear", LuaEntry<ZTSp2Clear>},     {"ZTSp2Visible", LuaEntry<ZTSp2Visible>},
    {"ZTSpGetInfo", LuaEntry<ZTSpGetInfo>},   {"ZTSp2GetInfo", LuaEntry<ZTSp2GetInfo>},
    {"ZTSpGetPos", LuaEntry<ZTSpGetPos>},     {"ZTSp2GetPos", LuaEntry<ZTSp2GetPos>},
    {"ZTSpCell", LuaEntry<ZTSpCell>},
};

}  // namespace

// The rows are a constant with static lifetime, so the span stays valid for the whole run.
std::span<const LuaFunctionRow> LuaSpriteFunctions() { return kRows; }

}  // namespace zent
