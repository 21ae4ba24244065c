/*
 * Lets plug-ins draw sprites or the background into a surface, rebuild the new picture, show the
 * screen surface and read the text font. A handle passed in is turned straight back into the
 * surface behind it. Rebuilding works on the new picture while refreshing presents the screen
 * surface, so the two are separate steps.
 */
#include "host/graphics/composition/host_drawing_exports.h"

#include <algorithm>
#include <span>

#include "host/core/engine/app_context.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/surfaces/sprite_tables.h"

namespace zent {
namespace {

constexpr size_t kFaceNameSize = 32;  // a face name with its NUL, as font records hold it

// A plain cast without a check: the handle must be the `dc` of a DIBSurface. Null passes through,
// and the callers test for it.
DIBSurface* SurfaceOfDC(void* dc) { return static_cast<DIBSurface*>(dc); }

}  // namespace

FontNames& HostFontNames() {
    static FontNames names;
    return names;
}

}  // namespace zent

extern "C" void BltBGTo(void* dc) {
    zent::DIBSurface* target = zent::SurfaceOfDC(dc);
    if (!target) return;
    const zent::ScreenGeometry& screen = zent::Screen();
    zent::SurfaceBltFrom(*target, 0, 0, screen.width, screen.height, zent::Screens().background, 0, 0);
}

extern "C" void BltSpriteTo(void* dc, int sprite) {
    zent::DIBSurface* target = zent::SurfaceOfDC(dc);
    if (!target || !zent::IsSpriteNumber(sprite)) return;
    const zent::DIBSurface& source = zent::Sprites().surfaces[sprite];
    zent::SurfaceBltFrom(*target, 0, 0, source.desc.width, source.desc.height, source, 0, 0);
}

extern "C" void* ZentGetSrcDC() { return zent::Screens().newPicture.dc; }

extern "C" void* ZentGetDestDC() { return zent::Screens().screen.dc; }

extern "C" void ZentRefreshWindow() { zent::ShowScreenSurface(); }

extern "C" void ZentUpdateSrcDC() { zent::ComposeScreen(nullptr); }

extern "C" void ZentGetFontType(char* faceOut, int* indexOut) {
    const zent::FontNames& names = zent::HostFontNames();
    // The span is 32 bytes whatever the face's length, so the caller's buffer must have that much
    // room.
    if (faceOut) zent::CopyTextBounded(std::span<char>(faceOut, zent::kFaceNameSize), names.currentFace);
    const auto& faces = names.installedFaces;
    // The first match counts: with faces A, B, B and current face B the index is 1.
    const auto found = std::find(faces.begin(), faces.end(), names.currentFace);
    if (indexOut && found != faces.end()) *indexOut = static_cast<int>(found - faces.begin());
}
