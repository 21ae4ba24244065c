#include "host/graphics/picture_state.h"

#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/overlays.h"
#include "host/graphics/surfaces/sprite_tables.h"

namespace zent {
namespace {

void ClearSprites() {
    SpriteTable& sprites = Sprites();
    // Tags are cleared only where set: the table is large and mostly never written.
    for (size_t n = 0; n < kSpriteCount; ++n) {
        if (Scene().spriteTags[n][0] != '\0') Scene().spriteTags[n][0] = '\0';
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

}  // namespace zent
