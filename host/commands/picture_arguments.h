#pragma once
#include <optional>

#include "host/graphics/effect_args.h"

namespace zent {

// Argument pieces that the background, sprite, drawing and button commands read the same way.

constexpr int kAllSlots = -1;        // `csp -1`, `csp2 -1`
constexpr int kTextWindowSlot = -1;  // `spreload -1`, `sp_rgb_gradation -1`

// Sprite and Sprite2 numbers are checked before they index a table: a number outside it is
// the range error naming the number.
int ReadSpriteNumber();
int ReadSprite2Number();
// The same, also taking -1 (kAllSlots or kTextWindowSlot by the command).
int ReadSpriteNumberOrMinusOne();
int ReadSprite2NumberOrMinusOne();

// The one-letter position argument of `ld`, `tal` and `cl`, lower-cased; any character is
// taken, and nothing at the end of the statement.
char ReadPositionLetter();

// The effect argument read, then the whole screen composed and brought on with it; 0.
int ApplyEffectArg();
// ", effect..." at the end of a command: the same behind the comma.
int ShowWithEffectArgument();

}  // namespace zent
