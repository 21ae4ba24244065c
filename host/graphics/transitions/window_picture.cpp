/*
 * Holds the picture that transition frames are built in, together with a flag telling whether the
 * window shows it, and hands finished pictures to the window. A transition fills the frame from
 * the screen surface, keeps a WindowFrameScope alive while it draws, and presents the result.
 */
#include "host/graphics/transitions/window_picture.h"

#include "host/graphics/composition/screen.h"
#include "host/graphics/transitions/picture_ops.h"
#include "platform/window/window.h"

namespace zent {
namespace {

struct WindowPictureState {
    DIBSurface frame;
    bool frameShown = false;
    FramePresentedObserver observer = nullptr;
};

WindowPictureState& WindowPicture() {
    static WindowPictureState state;
    return state;
}

}  // namespace

DIBSurface& WindowFrame() { return WindowPicture().frame; }

DIBSurface& WindowFrameFromScreen() {
    DIBSurface& frame = WindowFrame();
    // The frame is made anew only when it no longer passes as a screen picture; otherwise its
    // surface is reused.
    if (!IsScreenPicture(frame)) SurfaceCreateBlank(frame, ScreenWidth(), ScreenHeight());
    PlaceWhole(frame, Screens().screen, 0, 0);
    return frame;
}

WindowFrameScope::WindowFrameScope(bool framesInWindow) : previous_(WindowPicture().frameShown) {
    // Scopes nest: an inner scope given false keeps the outer true, and the destructor restores
    // what was found.
    WindowPicture().frameShown = previous_ || framesInWindow;
}

WindowFrameScope::~WindowFrameScope() { WindowPicture().frameShown = previous_; }

bool WindowShowsFrame() { return WindowPicture().frameShown; }

void PresentPicture(const DIBSurface& picture) {
    const DIBDescriptor& d = picture.desc;
    platform::PresentFrame(d.bits, d.width, d.height, DibStride(24, d.width));
    if (WindowPicture().observer) WindowPicture().observer(picture);
}

void SetFramePresentedObserver(FramePresentedObserver observer) { WindowPicture().observer = observer; }

}  // namespace zent
