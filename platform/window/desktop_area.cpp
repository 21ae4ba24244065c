/*
 * Reports the size, usable area and scale of the display holding the main window. Each call asks
 * SDL afresh through WindowedDisplay, so the answers follow the window to another display. When
 * there is no window or a query fails, fixed values stand in: 1920 by 1080, 1920 by 1040 and 100
 * percent.
 */
#include "platform/window/desktop_area.h"

#include <SDL.h>

#include <cmath>

#include "platform/window/window_hooks.h"

namespace platform {
namespace {

constexpr AreaSize kHeadlessDesktop{1920, 1080};
constexpr int kHeadlessPanelHeight = 40;
constexpr float kLogicalDpi = 96.0f;

bool WindowedDisplay(int& displayIndex) {
    SDL_Window* window = MainSdlWindow();
    if (!window) return false;
    displayIndex = SDL_GetWindowDisplayIndex(window);
    return displayIndex >= 0;
}

}  // namespace

AreaSize DesktopSize() {
    int display = 0;
    SDL_Rect bounds;
    if (!WindowedDisplay(display) || SDL_GetDisplayBounds(display, &bounds) != 0) return kHeadlessDesktop;
    return {bounds.w, bounds.h};
}

AreaSize UsableDesktopArea() {
    int display = 0;
    SDL_Rect bounds;
    if (!WindowedDisplay(display) || SDL_GetDisplayUsableBounds(display, &bounds) != 0)
        return {kHeadlessDesktop.width, kHeadlessDesktop.height - kHeadlessPanelHeight};
    return {bounds.w, bounds.h};
}

int MonitorScalePercent() {
    int display = 0;
    float horizontalDpi = 0.0f;
    if (!WindowedDisplay(display) || SDL_GetDisplayDPI(display, nullptr, &horizontalDpi, nullptr) != 0 ||
        horizontalDpi <= 0.0f)
        return 100;
    // Rounded to the nearest percent: 144 dots per inch give 150.
    return static_cast<int>(std::lround(horizontalDpi * 100.0f / kLogicalDpi));
}

}  // namespace platform
