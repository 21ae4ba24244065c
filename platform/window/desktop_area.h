#pragma once

namespace platform {

struct AreaSize {
    int width = 0;
    int height = 0;
};

// The display the main window is on, and the part of it windows may use (without panels and
// taskbars). Headless, and before there is a window: a 1920 × 1080 desktop with a 40-pixel
// panel, so that automated runs lay windows out the same everywhere.
AreaSize DesktopSize();
AreaSize UsableDesktopArea();
// The display's scale in percent of the logical 96 dots per inch, from the DPI the desktop
// reports for it; 100 headless and where the desktop reports none.
int MonitorScalePercent();

}  // namespace platform
