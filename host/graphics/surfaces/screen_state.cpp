/*
 * Copies the back buffer and text coverage into one shared capture and later writes them back;
 * each save replaces the last capture.
 */
#include "host/graphics/surfaces/screen_state.h"

#include <algorithm>

namespace zent {

ScreenCapture& SavedScreen() {
    static ScreenCapture capture;
    return capture;
}

void SaveScreenState(const DIBSurface& backBuffer, std::span<const uint8_t> coverage) {
    ScreenCapture& saved = SavedScreen();
    SurfaceReleaseDIB(saved.picture);
    // A flag left from the previous capture would make the next restore do nothing.
    saved.restored = false;
    saved.coverage.assign(coverage.begin(), coverage.end());
    const DIBDescriptor& source = backBuffer.desc;
    if (!SurfaceCreateBlank(saved.picture, source.width, source.height)) return;
    SurfaceBltFrom(saved.picture, 0, 0, source.width, source.height, backBuffer, 0, 0);
}

void RestoreScreenState(DIBSurface& backBuffer, std::span<uint8_t> coverage) {
    ScreenCapture& saved = SavedScreen();
    if (saved.restored) return;
    const DIBDescriptor& picture = saved.picture.desc;
    SurfaceBltFrom(backBuffer, 0, 0, picture.width, picture.height, saved.picture, 0, 0);
    // The shorter length bounds the copy, in case the two maps differ in size.
    std::copy_n(saved.coverage.begin(), std::min(saved.coverage.size(), coverage.size()), coverage.begin());
}

}  // namespace zent
