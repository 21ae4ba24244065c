// Drawing straight into the back buffer (the new picture that composition fills) for
// hand-made screens; the next composition draws over it.
#include <algorithm>

#include "host/commands/command_families.h"
#include "host/commands/picture_arguments.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/engine/app_context.h"
#include "host/core/script/readers.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/composition/sprite_blit.h"
#include "host/graphics/picture_state.h"
#include "host/graphics/picture_steps.h"
#include "host/graphics/text/text_drawing.h"
#include "host/interaction/button_list.h"

namespace zent {
namespace {

DIBSurface& BackBuffer() { return Screens().newPicture; }

void CopyWholeScreen(DIBSurface& target, const DIBSurface& source) {
    SurfaceBltFrom(target, 0, 0, Screen().width, Screen().height, source, 0, 0);
}

void FillBackBuffer(uint32_t colorRef) {
    DIBSurface& back = BackBuffer();
    SurfaceFillRect(back, colorRef, 0, 0, back.desc.width, back.desc.height);
}

int CommandOfsCpy() {
    CopyWholeScreen(BackBuffer(), Screens().screen);
    return 0;
}

int CommandDrawClear() {
    FillBackBuffer(0);
    return 0;
}

int32_t ReadChannel() { return std::clamp(ReadIntExpr(), 0, 255); }

int CommandDrawFill() {
    const uint32_t red = static_cast<uint32_t>(ReadChannel());
    ExpectComma();
    const uint32_t green = static_cast<uint32_t>(ReadChannel());
    ExpectComma();
    const uint32_t blue = static_cast<uint32_t>(ReadChannel());
    FillBackBuffer(red | green << 8 | blue << 16);
    return 0;
}

int CommandDrawBg() {
    CopyWholeScreen(BackBuffer(), Screens().background);
    return 0;
}

// Centre, scales and angle, in the order the rotating commands read them.
struct Turn {
    int32_t centreX, centreY, scaleX, scaleY, angle;
};

Turn ReadTurn() {
    Turn t{};
    t.centreX = ReadIntExpr();
    ExpectComma();
    t.centreY = ReadIntExpr();
    ExpectComma();
    t.scaleX = ReadIntExpr();
    ExpectComma();
    t.scaleY = ReadIntExpr();
    ExpectComma();
    t.angle = ReadIntExpr();
    return t;
}

void DrawTurned(const DIBSurface& source, const Turn& t) {
    DrawSpriteRotated(t.angle, source, BackBuffer(), t.centreX, t.centreY, t.scaleX, t.scaleY, kBlendNormal);
}

int CommandDrawBg2() {
    const Turn turn = ReadTurn();
    DIBSurface& background = Screens().background;
    background.transMode = kTransOpaque;
    background.cellCount = 1;
    background.cell = 0;
    background.alpha = 255;
    DrawTurned(background, turn);
    return 0;
}

int CommandBgCopy() {
    ScreenSurfaces& s = Screens();
    CopyWholeScreen(s.newPicture, s.screen);
    SurfaceCreateBlank(s.background, Screen().width, Screen().height);
    CopyWholeScreen(s.background, s.newPicture);
    Picture().backgroundName = kCopiedBackgroundName;
    return 0;
}

// --- Sprites drawn by hand ---

struct SpriteToDraw {
    DIBSurface* surface;
    int32_t previousAlpha;
};

// Sprite, cell and alpha. The sprite keeps the cell and alpha, each held to its range.
SpriteToDraw ReadSpriteToDraw() {
    DIBSurface& surface = Sprites().surfaces[static_cast<size_t>(ReadSpriteNumber())];
    ExpectComma();
    const int32_t cell = ReadIntExpr();
    ExpectComma();
    const int32_t alpha = ReadIntExpr();
    const SpriteToDraw drawn{&surface, surface.alpha};
    surface.cell = std::clamp(cell, 0, std::max(surface.cellCount - 1, 0));
    surface.alpha = ClampAlpha(alpha);
    return drawn;
}

int CommandDrawSp() {
    const SpriteToDraw sprite = ReadSpriteToDraw();
    ExpectComma();
    const int32_t x = ReadIntExpr();
    ExpectComma();
    const int32_t y = ReadIntExpr();
    BlitSpriteCell(nullptr, *sprite.surface, x, y, BackBuffer());
    return 0;
}

// The turned and matrix forms lend the sprite their alpha for this drawing only.
int CommandDrawSp2() {
    const SpriteToDraw sprite = ReadSpriteToDraw();
    ExpectComma();
    DrawTurned(*sprite.surface, ReadTurn());
    sprite.surface->alpha = sprite.previousAlpha;
    return 0;
}

int CommandDrawSp3() {
    const SpriteToDraw sprite = ReadSpriteToDraw();
    int32_t v[6];  // x, y, then the matrix in thousandths: m11, m12, m21, m22
    for (int32_t& value : v) {
        ExpectComma();
        value = ReadIntExpr();
    }
    DrawSpriteQuad(*sprite.surface, BackBuffer(), v[0], v[1], v[2], v[3], v[4], v[5]);
    sprite.surface->alpha = sprite.previousAlpha;
    return 0;
}

// --- Showing ---

int CommandDrawText() {
    DrawTextCommand();
    return 0;
}

// The window shows the screen surface, so what was drawn goes there to be seen.
int CommandDraw() {
    CopyWholeScreen(Screens().screen, BackBuffer());
    ShowScreenSurface();
    return 0;
}

struct Placement {
    int32_t x, y, width, height;
};

// Nearest-pixel stretch of a whole 24-bit picture, as a plain copying stretch does.
void StretchCopy(DIBSurface& target, const Placement& to, const DIBSurface& source) {
    const DIBDescriptor& src = source.desc;
    DIBDescriptor& dst = target.desc;
    for (int y = std::max(0, to.y); y < std::min<int64_t>(dst.height, int64_t{to.y} + to.height); ++y) {
        int sy = static_cast<int>(static_cast<int64_t>(y - to.y) * src.height / to.height);
        const uint8_t* srcRow = src.bits + SurfaceRowAddress(src, sy);
        uint8_t* dstRow = WritableBits(dst) + SurfaceRowAddress(dst, y);
        for (int x = std::max(0, to.x); x < std::min<int64_t>(dst.width, int64_t{to.x} + to.width); ++x) {
            int sx = static_cast<int>(static_cast<int64_t>(x - to.x) * src.width / to.width);
            std::copy_n(srcRow + sx * 3, 3, dstRow + x * 3);
        }
    }
}

// Copies (stretching when the sizes differ) part of the `btndef` picture onto the window.
int CommandBlt() {
    int32_t v[8];
    for (int i = 0; i < 6; ++i) {
        if (i > 0) ExpectComma();
        v[i] = ReadIntExpr();
    }
    v[6] = v[2];
    v[7] = v[3];
    if (SkipBlanks() == ',') {
        ExpectComma();
        v[6] = ReadIntExpr();
        ExpectComma();
        v[7] = ReadIntExpr();
    }
    const DIBSurface& image = ButtonList().image;
    if (!SurfaceIsLoaded(image) || v[2] <= 0 || v[3] <= 0 || v[6] <= 0 || v[7] <= 0) return 0;
    // The source part goes through a 24-bit copy, so palette pictures stretch like the others.
    DIBSurface part;
    if (!SurfaceCreateBlank(part, v[6], v[7])) return 0;
    SurfaceBltFrom(part, 0, 0, v[6], v[7], image, v[4], v[5]);
    StretchCopy(Screens().screen, Placement{v[0], v[1], v[2], v[3]}, part);
    ShowScreenSurface();
    return 0;
}

constexpr CommandRow kGameRows[] = {
    {"ofscpy", CommandOfsCpy},
    {"ofscopy", CommandOfsCpy},
    {"drawclear", CommandDrawClear},
    {"drawfill", CommandDrawFill},
    {"drawbg", CommandDrawBg},
    {"drawbg2", CommandDrawBg2},
    {"bgcopy", CommandBgCopy},
    {"bgcpy", CommandBgCopy},
    {"drawsp", CommandDrawSp},
    {"drawsp2", CommandDrawSp2},
    {"drawsp3", CommandDrawSp3},
    {"drawtext", CommandDrawText},
    {"draw", CommandDraw},
    {"blt", CommandBlt},
};

}  // namespace

void RegisterDrawingCommands() { RegisterCommands(CommandGroup::Game, kGameRows); }

}  // namespace zent
