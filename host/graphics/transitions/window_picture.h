#pragma once
#include "host/graphics/surfaces/dib_surface.h"

namespace zent {

// The window shows the screen surface except while a transition or effect draws its frames
// straight into the window; those frames are built in this picture.
DIBSurface& WindowFrame();
// The window frame, sized to the screen, holding the screen surface: what the window shows.
DIBSurface& WindowFrameFromScreen();

// Marks the window frame as what the window shows while a transition builds its frames there,
// so that a refresh nested in it (the animation step between frames) lands in the frame too.
class WindowFrameScope {
public:
    explicit WindowFrameScope(bool framesInWindow);
    ~WindowFrameScope();
    WindowFrameScope(const WindowFrameScope&) = delete;
    WindowFrameScope& operator=(const WindowFrameScope&) = delete;

private:
    bool previous_;
};
bool WindowShowsFrame();

// Shows a whole screen-sized picture in the window.
void PresentPicture(const DIBSurface& picture);

// Test seam: the transition and media tool tests (transition_fixture.h,
// media_tool_images_test.cpp) take each frame shown here, to check every step of a transition
// and not only the picture it ends on.
using FramePresentedObserver = void (*)(const DIBSurface& picture);
void SetFramePresentedObserver(FramePresentedObserver observer);

}  // namespace zent
