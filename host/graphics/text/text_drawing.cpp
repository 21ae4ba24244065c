#include "host/graphics/text/text_drawing.h"

#include <algorithm>

#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/sprite_blit.h"
#include "host/graphics/surfaces/alpha_table.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/graphics/text/string_sprite.h"
#include "host/graphics/text/text_buttons.h"
#include "host/graphics/transitions/transitions.h"
#include "host/interpreter/app_context.h"

namespace zent {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int32_t kWindowMargin = 2;  // the window is shown two pixels past its edges

uint8_t* PixelAt(DIBSurface& surface, int32_t x, int32_t y) {
    return surface.desc.bits + SurfaceRowAddress(surface.desc, y) + 3 * static_cast<size_t>(x);
}

bool Inside(const DIBSurface& surface, int64_t x, int64_t y) {
    return surface.desc.bits && x >= 0 && y >= 0 && x < surface.desc.width && y < surface.desc.height;
}

void Darken(DIBSurface& target, int64_t x, int64_t y, uint8_t coverage) {
    if (coverage == 0 || !Inside(target, x, y)) return;
    const auto& keep = Alpha()[255 - coverage];
    uint8_t* p = PixelAt(target, static_cast<int32_t>(x), static_cast<int32_t>(y));
    for (int c = 0; c < 3; ++c) p[c] = keep[p[c]];
}

void DrawShadow(DIBSurface& target, const GlyphCell& cell, int32_t x, int32_t y, const TextShadow& shadow) {
    if (!shadow.on) return;
    const int64_t dx = shadow.offsetForm ? shadow.dx : 1;
    const int64_t dy = shadow.offsetForm ? shadow.dy : 0;
    for (int32_t j = 0; j < cell.height; ++j)
        for (int32_t i = 0; i < cell.width; ++i) Darken(target, int64_t{x} + i + dx, int64_t{y} + j + dy, cell.At(i, j));
}

void DrawOutlineRing(DIBSurface& target, const GlyphCell& cell, int32_t x, int32_t y) {
    if (cell.outline.empty()) return;
    for (int32_t j = 0; j < cell.height; ++j)
        for (int32_t i = 0; i < cell.width; ++i) Darken(target, int64_t{x} + i, int64_t{y} + j, cell.OutlineAt(i, j));
}

struct Rgb {
    uint8_t channel[3];  // B, G, R as the surfaces store them
};

Rgb ToBgr(uint32_t rrggbb) {
    return {{static_cast<uint8_t>(rrggbb), static_cast<uint8_t>(rrggbb >> 8), static_cast<uint8_t>(rrggbb >> 16)}};
}

void LayLetterPixel(DIBSurface& target, int32_t x, int32_t y, uint8_t c, const Rgb& colour, bool writeLayer) {
    const auto& T = Alpha();
    uint8_t* p = PixelAt(target, x, y);
    for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::min(255, T[p[k]][255 - c] + T[colour.channel[k]][c]));
    if (!writeLayer) return;
    TextLayerPlanes& layer = TextLayer();
    if (x >= layer.width || y >= layer.height || !SurfaceIsLoaded(layer.colour)) return;
    layer.coverage[CoverageIndex(layer, x, y)] = c;
    uint8_t* q = PixelAt(layer.colour, x, y);
    for (int k = 0; k < 3; ++k) q[k] = T[colour.channel[k]][c];
}

void DrawLetter(DIBSurface& target, const GlyphCell& cell, int32_t x, int32_t y, uint32_t rrggbb, bool writeLayer) {
    const Rgb colour = ToBgr(rrggbb);
    for (int32_t j = 0; j < cell.height; ++j)
        for (int32_t i = 0; i < cell.width; ++i) {
            const int64_t px = int64_t{x} + i, py = int64_t{y} + j;
            if (Inside(target, px, py))
                LayLetterPixel(target, static_cast<int32_t>(px), static_cast<int32_t>(py), cell.At(i, j), colour,
                               writeLayer);
        }
}

void MultiplyArea(DIBSurface& target, const ScreenRect& r, uint32_t rrggbb) {
    const auto& T = Alpha();
    const Rgb colour = ToBgr(rrggbb);
    for (int32_t y = r.top; y <= r.bottom; ++y) {
        uint8_t* p = PixelAt(target, r.left, y);
        for (int32_t x = r.left; x <= r.right; ++x, p += 3)
            for (int k = 0; k < 3; ++k) p[k] = T[p[k]][colour.channel[k]];
    }
}

bool ClampTo(ScreenRect& r, int32_t width, int32_t height) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, width - 1);
    r.bottom = std::min(r.bottom, height - 1);
    return r.left <= r.right && r.top <= r.bottom;
}

bool ClampToScreen(ScreenRect& r) { return ClampTo(r, Screen().width, Screen().height); }

bool Intersect(ScreenRect& r, const ScreenRect& other) {
    r.left = std::max(r.left, other.left);
    r.top = std::max(r.top, other.top);
    r.right = std::min(r.right, other.right);
    r.bottom = std::min(r.bottom, other.bottom);
    return r.left <= r.right && r.top <= r.bottom;
}

// The window over `target` inside `area`, clamped to the screen.
void LayWindowOver(DIBSurface& target, ScreenRect area) {
    const TextWindow& window = TextWin();
    if (!ClampToScreen(area)) return;
    DrawTextWindowBackground(area.left, area.top, area.right, area.bottom, target);
    if (window.textHidden) return;
    BlendTextLayer(target, {area.left, area.top, area.right + 1, area.bottom + 1}, WindowShadow(window));
}

ScreenRect ShownWindowArea(const TextWindow& window) {
    ScreenRect r = WindowRect(window);
    r.right += kWindowMargin;
    r.bottom += kWindowMargin;
    return r;
}

void CompositeTextLayerHook(const ScreenRect& area) { CompositeTextLayer(&area); }

}  // namespace

DIBSurface& TextWindowPicture() {
    static DIBSurface picture;
    return picture;
}

void InstallTextRenderers() {
    Composition().compositeTextLayer = CompositeTextLayerHook;
    ImageLoader().renderStringSprite = RenderStringSpriteTag;
}

TextShadow WindowShadow(const TextWindow& window) {
    return {window.shadow, window.shadowOffsetOn, window.shadowDx, window.shadowDy};
}

ScreenRect WindowRect(const TextWindow& window) {
    return {window.windowLeft, window.windowTop, window.windowRight, window.windowBottom};
}

bool VisibleWindowRect(const TextWindow& window, ScreenRect& out) {
    out = WindowRect(window);
    return ClampToScreen(out);
}

void BlendCell(DIBSurface& target, const GlyphCell& cell, int32_t x, int32_t y, uint32_t rrggbb,
               const TextShadow& shadow, bool writeLayer) {
    if (!target.desc.bits || target.desc.infoHeader.bitCount != 24) return;
    DrawShadow(target, cell, x, y, shadow);
    DrawOutlineRing(target, cell, x, y);
    DrawLetter(target, cell, x, y, rrggbb, writeLayer);
}

void DrawTextWindowBackground(int32_t left, int32_t top, int32_t right, int32_t bottom, DIBSurface& target) {
    ScreenRect area{left, top, right, bottom};
    Composition().textWindowShown = true;
    if (!ClampToScreen(area) || !target.desc.bits || target.desc.infoHeader.bitCount != 24 ||
        !ClampTo(area, target.desc.width, target.desc.height)) {
        return;
    }
    const TextWindow& window = TextWin();
    if (window.windowColour == kWindowIsImage) {
        const ScreenRect clip{left, top, right + kWindowMargin, bottom + kWindowMargin};
        if (SurfaceIsLoaded(TextWindowPicture()))
            BlitSpriteCell(&clip, TextWindowPicture(), window.windowLeft, window.windowTop, target);
        return;
    }
    if (static_cast<uint32_t>(window.windowColour) != kWhite) MultiplyArea(target, area, static_cast<uint32_t>(window.windowColour));
}

void CompositeTextLayer(const ScreenRect* area) {
    const TextWindow& window = TextWin();
    if (window.textMode == 0) return;
    ScreenRect r = WindowRect(window);
    if (area && !Intersect(r, *area)) return;
    LayWindowOver(Screens().newPicture, r);
}

void DrawTextCommand() {
    LayWindowOver(Screens().screen, WindowRect(TextWin()));
    ShowTextArea();
}

void ClearTextWindow() {
    TextWindow& window = TextWin();
    window.column = 0;
    window.line = 0;
    window.nextTextButtonId = kTakeTextButtonStart;
    window.skipToPageEnd = false;
    window.face = window.defaultFace;
    TextButtons().entries.clear();
    ClearTextLayer();
    if (!Composition().textWindowShown) return;
    const ScreenRect area = ShownWindowArea(window);
    ComposeScreen(&area);
    RunTransition("", kEffectInstant, 0, &area);
    Composition().textWindowShown = true;
}

void HideTextWindow() {
    const TextWindow& window = TextWin();
    if (!Composition().textWindowShown || !window.eraseWithEffect) return;
    Composition().textWindowShown = false;
    AddDirtyRect(window.windowLeft, window.windowRight, window.windowTop, window.windowBottom);
    const ScreenRect area = Dirty().area;
    ComposeScreen(&area);
    RunTransition(window.windowEffectImage, window.windowEffect, window.windowEffectTime, &area);
}

void ShowTextArea() { ShowScreenSurface(); }

}  // namespace zent
