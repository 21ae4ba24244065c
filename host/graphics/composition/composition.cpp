/*
 * Rebuilds a rectangle of the newPicture surface from the scene: background, sprites in two passes
 * split at `humanz`, standing images between them, and then filters, Sprite2 table, text window
 * and overlays in an order set by `windowBack`. ComposeScreen clips the rectangle once, and the
 * steps work from that area or from its `handedOn` edges, except the Sprite2 pass, which takes no
 * rectangle. The background is skipped only when a picture hides it completely, so that check and
 * the drawing steps must agree on what is shown.
 */
#include <algorithm>
#include <optional>
#include <string_view>

#include "host/core/dispatch/dll_cache.h"
#include "host/core/engine/app_context.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/overlays.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/composition/sprite_blit.h"
#include "host/graphics/layer_plugins.h"
#include "host/graphics/surfaces/alpha_table.h"
#include "host/graphics/surfaces/sprite_tables.h"

namespace zent {
namespace {

constexpr int kBriaSpriteCount = 10;  // sprites 0..9 leave the picture with the hidden window

// The pixels rebuilt, and the rectangle the drawing steps clip to (inclusive edges, one
// pixel wider than the dirty rectangle on the right and at the bottom).
struct ComposeArea {
    int x = 0, y = 0, width = 0, height = 0;
    ScreenRect handedOn;
};

ComposeArea AreaOf(const ScreenRect* rect) {
    const int screenWidth = Screen().width, screenHeight = Screen().height;
    // No rectangle means the whole screen. The handed-on edges keep the extra pixel here too: a
    // width of 640 gives right = 640, one past the last column.
    if (!rect) return {0, 0, screenWidth, screenHeight, {0, 0, screenWidth, screenHeight}};
    ComposeArea area;
    area.x = std::max(rect->left, 0);
    area.y = std::max(rect->top, 0);
    // Inclusive edges need + 1 for the count, and one more for the extra column: left 10 and right
    // 99 give 91 pixels, 10..100. The 64-bit sum keeps a right edge near INT32_MAX from
    // overflowing. A rectangle off the screen gives a width of zero or less, which ComposeScreen
    // rejects.
    area.width = static_cast<int>(std::min<int64_t>(int64_t{rect->right} - area.x + 2, screenWidth - area.x));
    area.height = static_cast<int>(std::min<int64_t>(int64_t{rect->bottom} - area.y + 2, screenHeight - area.y));
    // These edges are not cut to the screen, only kept from overflowing.
    area.handedOn = {area.x, area.y, static_cast<int32_t>(std::min<int64_t>(int64_t{rect->right} + 1, INT32_MAX)),
                     static_cast<int32_t>(std::min<int64_t>(int64_t{rect->bottom} + 1, INT32_MAX))};
    return area;
}

bool HasTag(const char* tag) { return tag[0] != '\0'; }

// The system menu's hide-window compose of the `mode_bria` games leaves out sprites 0..9 and
// the bars and numbers.
bool IsBriaWindowHidden() { return Composition().modeBria && Composition().windowHiddenCompose; }

bool IsBriaHidden(int n) { return n < kBriaSpriteCount && IsBriaWindowHidden(); }

// Which sprites the passes take at all. A pass asks of every sprite in the table, so the
// tables are looked up once for it; most of the table is unused, so the visibility flag goes
// first.
struct ShownSprites {
    const SpriteTable& sprites = Sprites();
    const SceneState& scene = Scene();
    const CompositionState& state = Composition();

    bool Has(int n) const {
        // The hidden range includes both ends; with hiddenFirst above hiddenLast it hides nothing.
        return sprites.visible[n] && HasTag(scene.spriteTags[n].data()) && !state.allSpritesHidden &&
               !(n >= state.hiddenFirst && n <= state.hiddenLast);
    }
};

// `notEraseMan` keeps the standing images on screen while all sprites are hidden.
bool AreStandingImagesShown() { return !Composition().allSpritesHidden || Composition().notEraseMan; }

// The standing images in drawing order, the last one on top; -1 for a letter that names none.
std::array<int, kStandingImageCount> StandingOrder() {
    const std::string& order = Composition().humanOrder;
    if (order.empty()) return {kStandingLeft, kStandingCentre, kStandingRight};
    std::array<int, kStandingImageCount> images{};
    for (int i = 0; i < kStandingImageCount; ++i) {
        // The string names the topmost image first, so it is read from its end: "LCR" gives right,
        // centre, left, and the left image is drawn last. A short string leaves the lowest places
        // at -1.
        const size_t letter = static_cast<size_t>(kStandingImageCount - 1 - i);
        switch (letter < order.size() ? order[letter] : '\0') {
        case 'L': case 'l': images[i] = kStandingLeft; break;
        case 'C': case 'c': images[i] = kStandingCentre; break;
        case 'R': case 'r': images[i] = kStandingRight; break;
        default: images[i] = -1; break;
        }
    }
    return images;
}

// Only one cell is drawn, so its width counts: a picture 1280 wide with 2 cells covers a screen of
// 640. The test for cellCount >= 1 must stay ahead of the division.
bool CoversScreen(const DIBSurface& surface, int x, int y) {
    return SurfaceIsLoaded(surface) && surface.transMode == kTransOpaque && surface.cellCount >= 1 && surface.cell >= 0 &&
           surface.cell < surface.cellCount && x <= 0 && y <= 0 &&
           int64_t{x} + surface.desc.width / surface.cellCount >= Screen().width &&
           int64_t{y} + surface.desc.height >= Screen().height;
}

// The background may be left out only under a picture that will really be drawn opaque over
// the whole screen: a hidden sprite or standing image, or one drawn with an alpha, covers
// nothing.
bool IsScreenCoveredOpaquely() {
    const ShownSprites shown;
    const SpriteTable& sprites = shown.sprites;
    for (int n = 0; n < kSpriteCount; ++n) {
        const DIBSurface& surface = sprites.surfaces[n];
        // A sprite needs an alpha of exactly 255 to count as covering; for standing images below,
        // -1 is full strength as well.
        if (shown.Has(n) && !IsBriaHidden(n) && surface.alpha == 255 && CoversScreen(surface, sprites.x[n], sprites.y[n])) return true;
    }
    if (!AreStandingImagesShown()) return false;
    for (int i : StandingOrder()) {
        if (i < 0) continue;
        const StandingImage& image = Scene().standing[i];
        const bool fullStrength = image.surface.alpha == -1 || image.surface.alpha == 255;
        if (HasTag(image.tag) && fullStrength && CoversScreen(image.surface, image.x, image.y)) return true;
    }
    return false;
}

void DrawBackground(const ComposeArea& area) {
    ScreenSurfaces& screens = Screens();
    const BackgroundArea& place = Composition().backgroundArea;
    // An x of -1 means the background is not placed: it is copied with screen and source
    // coordinates equal.
    if (place.x == -1) {
        SurfaceBltFrom(screens.newPicture, area.x, area.y, area.width, area.height, screens.background, area.x, area.y);
        return;
    }
    // A placed background may leave part of the area bare, so the area is filled first and old
    // pixels do not remain around it.
    SurfaceFillRect(screens.newPicture, 0, area.x, area.y, area.x + area.width, area.y + area.height);
    // Screen positions become positions in the placed picture: area.x = 120 with place.x = 100
    // starts at source column 20, and with place.width = 200 at most 180 columns remain.
    const int64_t sourceX = int64_t{area.x} - place.x, sourceY = int64_t{area.y} - place.y;
    const int64_t width = std::min<int64_t>(area.width, place.width - sourceX);
    const int64_t height = std::min<int64_t>(area.height, place.height - sourceY);
    // The area lies wholly right of or below the background, so the fill is all it gets.
    if (width <= 0 || height <= 0) return;
    SurfaceBltFrom(screens.newPicture, area.x, area.y, static_cast<int>(width), static_cast<int>(height),
                   screens.background, static_cast<int>(sourceX), static_cast<int>(sourceY));
}

// A layer sprite is drawn by its slot's Draw hook, which a plug-in may ask to be left out
// while a transition runs.
void DrawLayerSprite(std::string_view tag, const ScreenRect& handedOn) {
    const std::optional<int> slot = LayerSlotOfTag(tag);
    if (!slot) return;
    const LayerPluginRecord& layer = LayerPlugins()[*slot];
    // `drawSuppress` matters only while a transition runs; at other times the hook is called
    // regardless of it.
    if (!layer.draw || (Composition().transitionRunning && layer.drawSuppress)) return;
    LayerDrawArea area{handedOn.left, handedOn.top, handedOn.right, handedOn.bottom};
    // The hook receives the picture's own pixels, so what it writes lands directly over the
    // sprites drawn before it.
    CallPlugin(layer.draw, WritableBits(Screens().newPicture.desc), &area);
}

void DrawSprite(int n, const ScreenRect& handedOn) {
    const std::string_view tag = Scene().spriteTags[n].data();
    // Reading the first character relies on a tag that is not empty, which ShownSprites::Has has
    // checked. Layer sprites go first, so the hidden-window rule for sprites 0..9 does not apply
    // to them.
    if (tag[0] == '*')
        DrawLayerSprite(tag, handedOn);
    else if (!IsBriaHidden(n))
        BlitSpriteCell(&handedOn, Sprites().surfaces[n], Sprites().x[n], Sprites().y[n], Screens().newPicture);
}

// Sprites `from` down to `to`, the lower numbers on top.
void DrawSpritePass(int from, int to, const ScreenRect& handedOn) {
    const ShownSprites shown;
    for (int n = from; n >= to; --n)
        if (shown.Has(n)) DrawSprite(n, handedOn);
}

void DrawFirstSpritePass(const ScreenRect& handedOn) {
    // With humanz = 20 this pass ends at sprite 21 and the second runs from 20 to 0. The clamp
    // allows both extremes: -1 puts all sprites behind the standing images, kSpriteCount - 1 puts
    // them all in front.
    DrawSpritePass(kSpriteCount - 1, std::clamp(Composition().humanz, -1, kSpriteCount - 1) + 1, handedOn);
}

void DrawSecondSpritePass(const ScreenRect& handedOn) {
    DrawSpritePass(std::clamp(Composition().humanz, -1, kSpriteCount - 1), 0, handedOn);
}

void DrawStandingImages(const ScreenRect& handedOn) {
    if (!AreStandingImagesShown()) return;
    for (int i : StandingOrder()) {
        if (i < 0) continue;
        StandingImage& image = Scene().standing[i];
        if (HasTag(image.tag)) BlitSpriteCell(&handedOn, image.surface, image.x, image.y, Screens().newPicture);
    }
}

// Passes `change` a pointer to the three bytes of each pixel, blue first. There is no bounds
// check, so the area must already be clipped to the picture.
template <typename PixelChange>
void ChangeAreaPixels(const ComposeArea& area, PixelChange change) {
    DIBSurface& picture = Screens().newPicture;
    for (int y = area.y; y < area.y + area.height; ++y) {
        // The pointer is fetched anew for each row, because rows may be padded and need not follow
        // one another directly.
        uint8_t* p = WritablePixel(picture, area.x, y);
        for (int x = 0; x < area.width; ++x, p += 3) change(p);
    }
}

void Invert(uint8_t* p) {
    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(255 - p[c]);
}

void DrawColourFilters(const ComposeArea& area) {
    const CompositionState& state = Composition();
    // The order shows once a tint is set: grey 200 with tint 128 gives 27 when inverted first, but
    // 155 when inverted last.
    if (state.nega == kNegaBeforeMonochrome) ChangeAreaPixels(area, Invert);
    if (state.monochrome) {
        const auto& T = Alpha();
        ChangeAreaPixels(area, [&](uint8_t* p) {
            // A plain truncated mean, taken before the bytes are overwritten: 10, 20 and 31 give
            // 20.
            const int grey = (p[0] + p[1] + p[2]) / 3;
            p[0] = T[grey][state.tintBlue];
            p[1] = T[grey][state.tintGreen];
            p[2] = T[grey][state.tintRed];
        });
    }
    if (state.nega == kNegaAfterMonochrome) ChangeAreaPixels(area, Invert);
}

void DrawSprite2Pass() {
    const CompositionState& state = Composition();
    if (state.allSprite2Hidden) return;
    auto& table = Sprite2Table();
    for (int n = kSprite2Count - 1; n >= 0; --n) {
        const Sprite2& sprite = table[n];
        if (!HasTag(sprite.name) || !sprite.visible) continue;
        const bool knownOp = sprite.blendOp >= kBlendNormal && sprite.blendOp <= kBlendSubtract;
        // An operation outside the known range falls back to a default that depends on the window
        // order.
        const int op = knownOp ? sprite.blendOp : state.windowBack ? kBlendSubtract : kBlendNormal;
        DrawSpriteRotated(sprite.rotation, sprite.surface, Screens().newPicture, sprite.centreX, sprite.centreY,
                          sprite.scaleX, sprite.scaleY, op);
    }
}

void DrawTextWindow(const ScreenRect& handedOn) {
    const CompositionState& state = Composition();
    if (state.textWindowShown && state.compositeTextLayer) state.compositeTextLayer(handedOn);
}

void DrawOverlays(const ScreenRect& handedOn) {
    if (IsBriaWindowHidden()) return;
    DrawBars(handedOn);
    DrawNumbers(handedOn);
}

// The pixel loops write three bytes a pixel up to the screen's edges, so another depth or size
// would put them outside the picture.
bool IsComposable() {
    const DIBDescriptor& d = Screens().newPicture.desc;
    return d.bits && d.infoHeader.bitCount == 24 && d.width == Screen().width && d.height == Screen().height;
}

}  // namespace

void ComposeScreen(const ScreenRect* rect) {
    if (!IsComposable()) return;
    const ComposeArea area = AreaOf(rect);
    if (area.width <= 0 || area.height <= 0) return;
    // Must come first, as everything after it draws over what is there.
    if (!IsScreenCoveredOpaquely()) DrawBackground(area);
    DrawFirstSpritePass(area.handedOn);
    DrawStandingImages(area.handedOn);
    if (Composition().windowBack) {
        // In this order the filters recolour only the background, the first sprite pass and the
        // standing images; Sprite2, the text window and the nearer sprites keep their colours.
        DrawColourFilters(area);
        DrawSprite2Pass();
        DrawTextWindow(area.handedOn);
        DrawSecondSpritePass(area.handedOn);
        DrawOverlays(area.handedOn);
    } else {
        DrawSecondSpritePass(area.handedOn);
        DrawSprite2Pass();
        // Here the filters come after all sprites, and just the overlays and the text window,
        // drawn on top, stay unfiltered.
        DrawColourFilters(area);
        DrawOverlays(area.handedOn);
        DrawTextWindow(area.handedOn);
    }
}

void TintScreen(uint32_t rrggbb) {
    if (!IsComposable()) return;
    const auto& T = Alpha();
    const uint8_t red = static_cast<uint8_t>(rrggbb >> 16), green = static_cast<uint8_t>(rrggbb >> 8),
                  blue = static_cast<uint8_t>(rrggbb);
    ChangeAreaPixels(AreaOf(nullptr), [&](uint8_t* p) {
        // Each channel is scaled by its part of the colour: 0x80 turns 200 into 100, and 0xFF
        // changes nothing. The picture is altered in place, so a second call without a new compose
        // darkens it again.
        p[0] = T[blue][p[0]];
        p[1] = T[green][p[1]];
        p[2] = T[red][p[2]];
    });
    // Set only once the pixels have really been changed; the early return leaves the flag alone.
    Composition().tinted = true;
}

}  // namespace zent
