#pragma once
#include <cstdint>
#include <string_view>

#include "host/graphics/composition/composition_state.h"

namespace zent {

// Screen steps that the background, sprite and drawing commands share.

bool SpriteInUse(int n);   // its tag text is not empty
bool Sprite2InUse(int n);
bool IsLayerTag(std::string_view tag);  // "*n": drawn by layer plug-in n

// The standing image of the letter l, c or r; -1 for any other letter.
int StandingIndexOf(char letter);

int32_t ClampAlpha(int32_t alpha);  // 0..255
// A surface alpha never set (-1) counts as full strength when a delta is added to it.
int32_t AlphaOrFull(int32_t alpha);

// AddDirtyRect over the whole screen.
void MarkWholeScreen();
// The rectangle of a sprite, the whole screen for a layer sprite.
void MarkSprite(int n);
// The rectangle of a standing image, one pixel wider and higher as the sprites'.
void MarkStandingImage(const StandingImage& image);

// The erase step: takes the text window down first when its erase setting asks for it.
void TakeTextWindowDown();
// The same, kept back after `erasetextwindow 2`.
void TakeTextWindowDownUnlessKept();
// The same with the erase setting forced on for this one step (`textoff`, `setwindow`).
void ForceTextWindowDown();

}  // namespace zent
