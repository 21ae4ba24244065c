/*
 * Stretches an X11 window over its whole display when no window manager is found to do it. On
 * other video systems, or when a manager answers, the window is left alone.
 */
#include "platform/window/bare_display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform {
namespace {

// A window manager that follows the desktop conventions names its own window on the root.
bool RunsWindowManager(Display* display) {
    // True looks the atom up without creating it; None means nobody has ever named it on this
    // server.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool named = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success &&
                       data && count == 1;
    // Xlib allocated the data, so it is freed even when the check failed.
    if (data) XFree(data);
    return named;
}

}  // namespace

void CoverDisplayWithoutWindowManager(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads this version to know the structure's layout, so it must be set before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    SDL_Rect bounds{};
    if (RunsWindowManager(display) || SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) != 0) return;
    XMoveResizeWindow(display, info.info.x11.window, bounds.x, bounds.y, static_cast<unsigned>(bounds.w),
                      static_cast<unsigned>(bounds.h));
    XSync(display, False);
}

}  // namespace platform
