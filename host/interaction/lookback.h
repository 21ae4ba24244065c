#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "host/graphics/surfaces/dib_surface.h"

namespace zent {

constexpr uint32_t kDefaultLookbackColour = 0xFFFF40;

// The four looks of the image page buttons, in the order `lookbackbutton` loads them.
enum LookbackButtonImage : size_t {
    kOlderButtonHovered = 0,
    kOlderButtonNormal = 1,
    kNewerButtonHovered = 2,
    kNewerButtonNormal = 3,
    kLookbackButtonImageCount = 4,
};

// What the definition block sets for the lookback view.
struct LookbackSettings {
    bool spriteButtons = false;  // `lookbacksp`: the page buttons are these two sprites
    int32_t olderSprite = 0;     // cell 0 normal, cell 1 hovered
    int32_t newerSprite = 0;
    std::array<DIBSurface, kLookbackButtonImageCount> buttonImages;  // used without sprite buttons
    uint32_t colour = kDefaultLookbackColour;  // `lookbackcolor`, 0xRRGGBB
    std::string pageTurnSound;                 // `lookbackvoice`, empty: none
};

LookbackSettings& Lookback();
// Unless the definition block gave `lookbackbutton`: the page buttons "uoncur.bmp",
// "uoffcur.bmp", "doncur.bmp" and "doffcur.bmp", when the game ships them.
void LoadDefaultLookbackButtons();

// Pages back through the text history inside the text window until the player leaves: 1 when
// the player left the view, 0 when the history was empty or the program is ending.
int32_t LookbackView();

}  // namespace zent
