#pragma once
#include <cstdint>

namespace zent {

// Whole-screen effects of the screen commands. Each animates the window for the given time
// in steps it sleeps out, then returns; none of them goes through RunTransition.

struct Tint {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// The new picture in square blocks of its average colours, drawn into the screen surface:
// MosaicIn shrinks the blocks from `largestBlock` over `steps` steps, MosaicOut grows them to it.
void MosaicIn(int32_t ms, int32_t largestBlock, int32_t steps);
void MosaicOut(int32_t ms, int32_t largestBlock, int32_t steps);
// The same through a grey tinted by `tint`: in from it to the composed picture, out from the
// picture to it; MosaicOutMonochrome leaves the tint to the monochrome filter.
void MosaicInMonochrome(int32_t largestBlock, int32_t ms, int32_t steps, Tint tint);
void MosaicOutMonochrome(int32_t ms, int32_t largestBlock, int32_t steps, Tint tint);

// Shakes the screen surface in the window with a swing that dies down (QuakeX, QuakeY) or at
// random offsets (Quake), the uncovered strips black.
void QuakeY(int32_t amplitude, int32_t ms);
void QuakeX(int32_t amplitude, int32_t ms);
void Quake(int32_t amplitude, int32_t ms);

// Zooms into the centre of the screen while it fades to white, over the new-picture surface.
void FlushOut(int32_t ms);
// Composes the screen and shows it bulged towards the left and right edges; one frame.
void PanoramaTest();

}  // namespace zent
