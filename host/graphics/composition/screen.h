#pragma once
#include <cstdint>

#include "host/graphics/surfaces/dib_surface.h"

namespace zent {

// A screen rectangle, inclusive on all four sides.
struct ScreenRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The full-screen 24-bit surfaces every picture change passes through.
struct ScreenSurfaces {
    DIBSurface background;  // the `bg` picture, placed by the `bgalia` area
    DIBSurface screen;      // what the window shows; text is drawn straight into it (destination)
    DIBSurface newPicture;  // what ComposeScreen builds and transitions bring in (source)
    DIBSurface work;        // scratch picture of the drawing commands
    DIBSurface effect;      // scratch picture of the fade and mosaic transitions
};

ScreenSurfaces& Screens();

// The one rectangle that grows by union until the next composition or transition clears it.
struct DirtyRect {
    ScreenRect area;  // all four zero: empty
    bool IsEmpty() const { return area.left == 0 && area.top == 0 && area.right == 0 && area.bottom == 0; }
};

DirtyRect& Dirty();

// Note the argument order (left, right, top, bottom), kept from the engine's drawing code.
void AddDirtyRect(int32_t left, int32_t right, int32_t top, int32_t bottom);
void InvalidateSprite(int n);
void InvalidateSprite2(int n);
// Rebuilds the new picture inside `area` (null: the whole screen).
void ComposeScreen(const ScreenRect* area);
// While it lives, a screen that shows the new picture goes on showing it as the picture is
// redrawn: for a transition that shows the redrawn picture at once, keeping the screen's old
// picture would be a copy thrown away.
class ScreenFollowsRedraw {
public:
    explicit ScreenFollowsRedraw(bool follow);
    ~ScreenFollowsRedraw();
    ScreenFollowsRedraw(const ScreenFollowsRedraw&) = delete;
    ScreenFollowsRedraw& operator=(const ScreenFollowsRedraw&) = delete;
};
// Multiplies every pixel of the new picture by the colour 0xRRGGBB.
void TintScreen(uint32_t rrggbb);

// (Re)creates the screen-sized surfaces and the text layer for the current screen size, all black.
void RecreateScreenSurfaces();
// A game reset's blank screen: every screen surface black, the text layer empty, shown.
void ClearScreenSurfaces();
// Shows the screen surface in the window (what a repaint does).
void ShowScreenSurface();

}  // namespace zent
