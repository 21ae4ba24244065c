#include "host/graphics/picture_state.h"

#include "host/core/engine/app_context.h"
#include "host/core/script/readers.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/overlays.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/surfaces/dib_surface.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/graphics/surfaces/sprite_tables.h"

namespace zent {
namespace {

void ClearSprites() {
    SpriteTable& sprites = Sprites();
    // Tags are cleared only where set: the table is large and mostly never written.
    for (size_t n = 0; n < kSpriteCount; ++n) {
        if (Scene().spriteTags[n][0] != '\0') Scene().spriteTags.Set(n, "");
        SurfaceReset(sprites.surfaces[n]);
        sprites.visible[n] = 0;
        sprites.x[n] = 0;
        sprites.y[n] = 0;
    }
    for (Sprite2& sprite : Sprite2Table()) {
        sprite.name[0] = '\0';
        sprite.visible = 0;
        sprite.centreX = sprite.centreY = 0;
        sprite.scaleX = sprite.scaleY = 0;
        sprite.rotation = 0;
        sprite.blendOp = 0;
        SurfaceReset(sprite.surface);
    }
}

// A game that starts again shows none of the last game's characters, and saves none.
void ClearStandingImages() {
    for (StandingImage& image : Scene().standing) {
        image.tag[0] = '\0';
        image.x = image.y = 0;
        SurfaceReset(image.surface);
    }
}

void FreeOverlaySlots() {
    for (BarSlot& bar : Overlays().bars) bar.x = kFreeOverlaySlot;
    for (NumberSlot& number : Overlays().numbers) number.x = kFreeOverlaySlot;
}

void ClearFilters() {
    CompositionState& c = Composition();
    c.monochrome = false;
    c.nega = kNegaOff;
    c.textWindowShown = false;
}

}  // namespace

PictureCommandState& Picture() {
    static PictureCommandState state;
    return state;
}

void ClearPictureState() {
    Picture().backgroundName = "black";
    ClearSprites();
    ClearStandingImages();
    FreeOverlaySlots();
    ClearFilters();
}

namespace {

// Backgrounds are drawn as they are, whatever transparency `transmode` gives other images.
void LoadOpaqueImage(DIBSurface& surface, std::string_view tag) {
    ImageLoaderSettings& loader = ImageLoader();
    const int32_t defaultMode = loader.defaultTransMode;
    loader.defaultTransMode = kTransOpaque;
    LoadSurfaceImage(surface, tag);
    loader.defaultTransMode = defaultMode;
}

// A picture of another size than the screen is shown centred on black (and cut when larger).
void CentreBackgroundOnScreen() {
    ScreenSurfaces& s = Screens();
    const int width = Screen().width, height = Screen().height;
    const int imageWidth = s.background.desc.width, imageHeight = s.background.desc.height;
    if (imageWidth == width && imageHeight == height) return;
    SurfaceCreateBlank(s.work, width, height);
    SurfaceBltFrom(s.work, (width - imageWidth) / 2, (height - imageHeight) / 2, imageWidth, imageHeight,
                   s.background, 0, 0);
    SurfaceCreateBlank(s.background, width, height);
    SurfaceBltFrom(s.background, 0, 0, width, height, s.work, 0, 0);
}

void LoadBackgroundImage(const std::string& tag) {
    LoadOpaqueImage(Screens().background, tag);
    // A picture the loader was told to leave out gives a black screen, not the last one.
    if (!SurfaceIsLoaded(Screens().background)) SurfaceCreateBlank(Screens().background, Screen().width, Screen().height);
    CentreBackgroundOnScreen();
    Picture().backgroundName = tag;
}

bool EqualsIgnoringCase(std::string_view text, std::string_view lowerWord) {
    if (text.size() != lowerWord.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != lowerWord[i]) return false;
    }
    return true;
}

}  // namespace

// A background of its own size when `bgalia` placed it, else of the screen's.
void MakeBlankBackground() {
    const BackgroundArea& area = Composition().backgroundArea;
    const bool placed = area.x != -1 && area.width > 0 && area.height > 0;
    SurfaceCreateBlank(Screens().background, placed ? area.width : Screen().width,
                       placed ? area.height : Screen().height);
}

void FillBackground(uint32_t rrggbb, std::string_view name) {
    DIBSurface& background = Screens().background;
    MakeBlankBackground();
    SurfaceFillRect(background, ColorRefFromRgb(rrggbb), 0, 0, background.desc.width, background.desc.height);
    Picture().backgroundName = name;
}

void SetBackgroundFromText(const std::string& value) {
    if (EqualsIgnoringCase(value, "black")) FillBackground(kBlack, "#000000");
    else if (EqualsIgnoringCase(value, "white")) FillBackground(kWhite, "#FFFFFF");
    else if (!value.empty() && value[0] == '#') FillBackground(ParseHexColour(value.c_str() + 1), value.substr(0, 7));
    else LoadBackgroundImage(value);
}

// The name stays as the game gave it ("black" is not "#000000" to `getbgname` and the next save).
void RestoreBackground(const std::string& name) {
    if (name.empty()) {
        SetBackgroundFromText("black");
        return;
    }
    SetBackgroundFromText(name);
    Picture().backgroundName = name;
}

}  // namespace zent
