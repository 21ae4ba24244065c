/*
 * Blends rasterised glyph cells into 24-bit surfaces and lays the text window over a picture,
 * background first and stored letters second. Coverage values index the tables from Alpha(), which
 * stand in for multiplying and dividing by 255. BlendCell draws letters into a target and, on
 * request, into the planes of TextLayer(); LayWindowOver later blends those planes over the screen
 * surface or the new picture, so the letters need not be rasterised again. Settings come from the
 * shared TextWin(), and Composition().textWindowShown decides whether clearing or hiding the
 * window redraws anything.
 */
#include "host/graphics/text/text_drawing.h"

#include <algorithm>

#include "host/core/engine/app_context.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/sprite_blit.h"
#include "host/graphics/surfaces/alpha_table.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/graphics/text/string_sprite.h"
#include "host/graphics/text/text_buttons.h"
#include "host/graphics/transitions/transitions.h"

namespace zent {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int32_t kWindowMargin = 2;  // the window is shown two pixels past its edges

struct Rgb {
    uint8_t channel[3];  // B, G, R as the surfaces store them
};

// Reverses the byte order: 0xFF8000 gives channel values 0x00, 0x80, 0xFF.
Rgb ToBgr(uint32_t rrggbb) {
    return {{static_cast<uint8_t>(rrggbb), static_cast<uint8_t>(rrggbb >> 8), static_cast<uint8_t>(rrggbb >> 16)}};
}

// The part of a cell placed at (x, y) that lies on the target: cell columns [left, right) and
// rows [top, bottom).
struct CellSpan {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};

// Both ends are clamped into the cell, so a cell wholly off the target gets an empty span and
// false. On a target 640 wide, a cell 26 wide gets columns [5, 26) at x = -5 and [0, 10) at x =
// 630. The position is 64-bit so that adding a shadow offset or negating it cannot overflow.
bool ClipCell(const DIBSurface& target, const GlyphCell& cell, int64_t x, int64_t y, CellSpan& span) {
    if (!target.desc.bits) return false;
    span.left = static_cast<int32_t>(std::clamp<int64_t>(-x, 0, cell.width));
    span.top = static_cast<int32_t>(std::clamp<int64_t>(-y, 0, cell.height));
    span.right = static_cast<int32_t>(std::clamp<int64_t>(target.desc.width - x, 0, cell.width));
    span.bottom = static_cast<int32_t>(std::clamp<int64_t>(target.desc.height - y, 0, cell.height));
    return span.left < span.right && span.top < span.bottom;
}

// Darkens the target under a coverage plane of the cell placed at (x, y): channel × (255 − c) / 255.
void DarkenUnder(DIBSurface& target, const GlyphCell& cell, const std::vector<uint8_t>& plane, int64_t x, int64_t y) {
    CellSpan span;
    if (!ClipCell(target, cell, x, y, span)) return;
    const auto& T = Alpha();
    for (int32_t j = span.top; j < span.bottom; ++j) {
        uint8_t* p = WritablePixel(target, static_cast<int>(x + span.left), static_cast<int>(y + j));
        // The plane is stored row by row, cell.width bytes each, so it must hold width × height
        // bytes.
        const uint8_t* c = plane.data() + static_cast<size_t>(j) * cell.width + span.left;
        for (int32_t i = span.left; i < span.right; ++i, p += 3, ++c) {
            if (*c == 0) continue;
            // A channel of 200 under coverage 51 uses row 204 and becomes 200 × 204 / 255 = 160;
            // full coverage uses row 0 and gives black.
            const auto& keep = T[255 - *c];
            p[0] = keep[p[0]];
            p[1] = keep[p[1]];
            p[2] = keep[p[2]];
        }
    }
}

void DrawShadow(DIBSurface& target, const GlyphCell& cell, int32_t x, int32_t y, const TextShadow& shadow) {
    if (!shadow.on) return;
    const int64_t dx = shadow.OffsetX();
    const int64_t dy = shadow.OffsetY();
    DarkenUnder(target, cell, cell.coverage, x + dx, y + dy);
}

// The text layer's rows for screen row y, or null when the layer does not match the target.
struct LayerRows {
    uint8_t* coverage = nullptr;
    uint8_t* colour = nullptr;
};

LayerRows LayerRowsAt(const DIBSurface& target, int64_t x, int64_t y) {
    TextLayerPlanes& layer = TextLayer();
    // The layer is addressed with the target's pixel coordinates, so it is used only when both
    // have the same size. Otherwise the null rows make DrawLetter skip the layer and still draw on
    // the target.
    if (layer.width != target.desc.width || layer.height != target.desc.height || !SurfaceIsLoaded(layer.colour))
        return {};
    return {layer.coverage.data() + CoverageIndex(layer, static_cast<int>(x), static_cast<int>(y)),
            WritablePixel(layer.colour, static_cast<int>(x), static_cast<int>(y))};
}

// channel := min(255, channel × (255 − c) / 255 + colour × c / 255); the layer takes c and the
// colour scaled by c.
void DrawLetter(DIBSurface& target, const GlyphCell& cell, int32_t x, int32_t y, uint32_t rrggbb, bool writeLayer) {
    CellSpan span;
    if (!ClipCell(target, cell, x, y, span)) return;
    const auto& T = Alpha();
    const Rgb colour = ToBgr(rrggbb);
    const auto& blue = T[colour.channel[0]];
    const auto& green = T[colour.channel[1]];
    const auto& red = T[colour.channel[2]];
    for (int32_t j = span.top; j < span.bottom; ++j) {
        const int64_t px = int64_t{x} + span.left, py = int64_t{y} + j;
        uint8_t* p = WritablePixel(target, static_cast<int>(px), static_cast<int>(py));
        const uint8_t* c = cell.coverage.data() + static_cast<size_t>(j) * cell.width + span.left;
        LayerRows layer = writeLayer ? LayerRowsAt(target, px, py) : LayerRows{};
        for (int32_t i = span.left; i < span.right; ++i, p += 3, ++c) {
            const uint8_t a = *c;
            // This comes before the test for zero coverage because both layer pointers must move
            // on for each pixel, and because a zero also has to replace what the layer held there.
            if (layer.coverage) {
                *layer.coverage++ = a;
                layer.colour[0] = blue[a];
                layer.colour[1] = green[a];
                layer.colour[2] = red[a];
                layer.colour += 3;
            }
            if (a == 0) continue;
            const auto& keep = T[255 - a];
            // With coverage 51, a channel of 200 under a letter channel of 100 becomes 160 + 20 =
            // 180. The two products are looked up separately, so the limit keeps their sum from
            // wrapping in the byte.
            p[0] = static_cast<uint8_t>(std::min(255, keep[p[0]] + blue[a]));
            p[1] = static_cast<uint8_t>(std::min(255, keep[p[1]] + green[a]));
            p[2] = static_cast<uint8_t>(std::min(255, keep[p[2]] + red[a]));
        }
    }
}

// Multiplies the picture by the window colour: 200 under 0x99 (153) becomes 200 × 153 / 255 = 120,
// so the window can only darken. The rectangle is inclusive and must already lie on the target,
// since nothing is checked here.
void MultiplyArea(DIBSurface& target, const ScreenRect& r, uint32_t rrggbb) {
    const auto& T = Alpha();
    const Rgb colour = ToBgr(rrggbb);
    for (int32_t y = r.top; y <= r.bottom; ++y) {
        uint8_t* p = WritablePixel(target, r.left, y);
        for (int32_t x = r.left; x <= r.right; ++x, p += 3)
            for (int k = 0; k < 3; ++k) p[k] = T[p[k]][colour.channel[k]];
    }
}

// Edges are inclusive, hence the limits of width - 1 and height - 1. The rectangle is changed even
// when the result is false, so it must not be used then.
bool ClampTo(ScreenRect& r, int32_t width, int32_t height) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, width - 1);
    r.bottom = std::min(r.bottom, height - 1);
    return r.left <= r.right && r.top <= r.bottom;
}

bool ClampToScreen(ScreenRect& r) { return ClampTo(r, Screen().width, Screen().height); }

// Inclusive edges mean that rectangles sharing a single column or row still meet: columns 0 to 10
// and 10 to 20 leave column 10.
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
    // The background has to go down before the letters, because its multiplication would otherwise
    // darken them too.
    DrawTextWindowBackground(area.left, area.top, area.right, area.bottom, target);
    if (window.textHidden) return;
    // The rectangle is inclusive here, and BlendTextLayer is handed ends one past the last pixel.
    BlendTextLayer(target, {area.left, area.top, area.right + 1, area.bottom + 1}, WindowShadow(window));
}

// Adapts the hook's reference to the pointer parameter, so the composition never takes the null
// path.
void CompositeTextLayerHook(const ScreenRect& area) { CompositeTextLayer(&area); }

}  // namespace

// One surface for the whole program, created on the first call; RestoreDefaultTextWindow releases
// or reloads it when the window image changes.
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

ScreenRect ShownWindowArea(const TextWindow& window) {
    ScreenRect r = WindowRect(window);
    r.right += kWindowMargin;
    r.bottom += kWindowMargin;
    return r;
}

bool VisibleWindowRect(const TextWindow& window, ScreenRect& out) {
    out = WindowRect(window);
    return ClampToScreen(out);
}

void BlendCell(DIBSurface& target, const GlyphCell& cell, int32_t x, int32_t y, uint32_t rrggbb,
               const TextShadow& shadow, bool writeLayer) {
    // The loops below step three bytes per pixel, so a surface of another depth is left untouched.
    if (!target.desc.bits || target.desc.infoHeader.bitCount != 24) return;
    DrawShadow(target, cell, x, y, shadow);
    // Cells without an outline have an empty plane, which DarkenUnder would read past its end.
    if (!cell.outline.empty()) DarkenUnder(target, cell, cell.outline, x, y);
    DrawLetter(target, cell, x, y, rrggbb, writeLayer);
}

void DrawTextWindowBackground(int32_t left, int32_t top, int32_t right, int32_t bottom, DIBSurface& target) {
    ScreenRect area{left, top, right, bottom};
    // Set ahead of the checks, so the window counts as shown even when none of it falls on the
    // target.
    Composition().textWindowShown = true;
    if (!ClampToScreen(area) || !target.desc.bits || target.desc.infoHeader.bitCount != 24 ||
        !ClampTo(area, target.desc.width, target.desc.height)) {
        return;
    }
    const TextWindow& window = TextWin();
    if (window.windowColour == kWindowIsImage) {
        // The picture is placed at the window's own corner whatever area is asked for, so a
        // partial redraw shows the matching part of it. The clip adds the margin because the
        // picture may reach past the window edges.
        const ScreenRect clip{left, top, right + kWindowMargin, bottom + kWindowMargin};
        if (SurfaceIsLoaded(TextWindowPicture()))
            BlitSpriteCell(&clip, TextWindowPicture(), window.windowLeft, window.windowTop, target);
        return;
    }
    // Multiplying by white changes nothing, so a white window costs no pass over the pixels.
    if (static_cast<uint32_t>(window.windowColour) != kWhite) MultiplyArea(target, area, static_cast<uint32_t>(window.windowColour));
}

void CompositeTextLayer(const ScreenRect* area) {
    const TextWindow& window = TextWin();
    if (window.textMode == 0) return;
    ScreenRect r = WindowRect(window);
    // Only the overlap is laid: a window over columns 0 to 639 and an area over 600 to 700 leave
    // 600 to 639. Without an overlap the new picture stays as it is.
    if (area && !Intersect(r, *area)) return;
    LayWindowOver(Screens().newPicture, r);
}

void DrawTextCommand() {
    // Unlike CompositeTextLayer, this draws into the screen surface and does not look at textMode.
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
    // The layer must be empty before ComposeScreen runs, or the old letters could be blended into
    // the new picture again.
    ClearTextLayer();
    // For a window that is not shown, the reset of cursor, buttons, face and layer above is all
    // that happens.
    if (!Composition().textWindowShown) return;
    const ScreenRect area = ShownWindowArea(window);
    ComposeScreen(&area);
    RunTransition("", kEffectInstant, 0, &area);
    // Set again so that the window still counts as shown whatever composing and the transition did
    // to the flag.
    Composition().textWindowShown = true;
}

void HideTextWindow() {
    const TextWindow& window = TextWin();
    // Without the erase setting the window stays up and its flag stays set.
    if (!Composition().textWindowShown || !window.eraseWithEffect) return;
    Composition().textWindowShown = false;
    // The order of arguments is left, right, top, bottom, not that of ScreenRect.
    AddDirtyRect(window.windowLeft, window.windowRight, window.windowTop, window.windowBottom);
    // A copy taken from the dirty state rather than from the window rectangle, so composing and
    // the transition work on the same area even if the dirty state changes between them.
    const ScreenRect area = Dirty().area;
    ComposeScreen(&area);
    RunTransition(window.windowEffectImage, window.windowEffect, window.windowEffectTime, &area);
}

void ShowTextArea() { ShowScreenSurface(); }

}  // namespace zent
