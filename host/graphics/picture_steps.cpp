/*
 * Small steps shared by picture commands: tests on sprite slots and tags, alpha and position
 * conversions, redraw marking and hiding the text window. Slot numbers are used as indexes
 * unchecked, so callers must have ruled out -1 and numbers past the tables.
 */
#include "host/graphics/picture_steps.h"

#include <algorithm>

#include "host/core/engine/app_context.h"
#include "host/graphics/text/text_drawing.h"

namespace zent {

bool SpriteInUse(int n) { return Scene().spriteTags[static_cast<size_t>(n)][0] != '\0'; }
bool Sprite2InUse(int n) { return Sprite2Table()[static_cast<size_t>(n)].name[0] != '\0'; }
bool IsLayerTag(std::string_view tag) { return !tag.empty() && tag[0] == '*'; }

int StandingIndexOf(char letter) {
    switch (letter) {
    case 'l': return kStandingLeft;
    case 'c': return kStandingCentre;
    case 'r': return kStandingRight;
    // Any other letter, capitals included, gives -1, which must not be used as an index.
    default: return -1;
    }
}

int32_t ClampAlpha(int32_t alpha) { return std::clamp(alpha, 0, 255); }

int32_t AlphaOrFull(int32_t alpha) { return alpha == -1 ? 255 : alpha; }

void MarkWholeScreen() { AddDirtyRect(0, Screen().width, 0, Screen().height); }

void MarkSprite(int n) {
    // A '*' tag marks the whole screen instead of the sprite's own area.
    if (IsLayerTag(Scene().spriteTags[static_cast<size_t>(n)].data())) MarkWholeScreen();
    else InvalidateSprite(n);
}

void MarkStandingImage(const StandingImage& image) {
    const int64_t right = int64_t{image.x} + SurfaceCellWidth(image.surface) + 1;
    const int64_t bottom = int64_t{image.y} + image.surface.desc.height + 1;
    // Edges past INT32_MAX are cut to it before narrowing, as a wrapped value would put right or
    // bottom below the image's origin.
    AddDirtyRect(image.x, static_cast<int32_t>(std::min<int64_t>(right, INT32_MAX)), image.y,
                 static_cast<int32_t>(std::min<int64_t>(bottom, INT32_MAX)));
}

void TakeTextWindowDown() { HideTextWindow(); }

void TakeTextWindowDownUnlessKept() {
    if (!TextWin().keepErased) HideTextWindow();
}

void ForceTextWindowDown() {
    TextWindow& window = TextWin();
    const bool erase = window.eraseWithEffect;
    window.eraseWithEffect = true;
    HideTextWindow();
    window.eraseWithEffect = erase;
}

}  // namespace zent
