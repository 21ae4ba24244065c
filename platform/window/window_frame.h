#pragma once
// The frame the layer draws around a further window itself, so that every area of it can have
// its own cursor and the frame works the same with or without a desktop window manager: a
// caption strip with the title and the minimise, maximise and close boxes, and a border that
// sizes the window, or a thin one that does not. Points are relative to the client area's
// top-left corner: the frame's own points are negative or lie beyond the client size.
#include <string_view>

struct SDL_Renderer;

namespace platform {

struct FrameInsets {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct FrameShape {
    bool shown = true;   // false in full screen: the client area is the whole window
    bool sizing = true;  // false: a thin border that does not size
};

FrameInsets FrameInsetsOf(FrameShape shape);
// The area (ht::) under a point; 0 when the point lies outside the window.
int HitTestFrame(FrameShape shape, int clientWidth, int clientHeight, int x, int y);
// The sizing edge (1 left .. 8 bottom-right) a border area drags; 0 for other areas.
int SizingEdgeOf(int area);
// Draws the frame into a target whose origin is the window's top-left corner; the client
// area inside it is left as it is.
void DrawFrame(SDL_Renderer* renderer, FrameShape shape, int clientWidth, int clientHeight,
               std::string_view cp932Title);

}  // namespace platform
