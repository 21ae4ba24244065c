#pragma once
#include <string>
#include <vector>

// Drawing entries the host exports for plug-ins, found by name in the executable. A device
// context is an opaque handle: the surface that owns it (`DIBSurface::dc`). Main thread only.
extern "C" {

// Copies the background picture, screen-sized, to (0, 0) of the surface `dc`.
void BltBGTo(void* dc);
// Copies sprite `sprite`'s whole picture, all cells, to (0, 0) of the surface `dc`.
void BltSpriteTo(void* dc, int sprite);
// The new picture that composition builds, and the screen surface the window shows.
void* ZentGetSrcDC();
void* ZentGetDestDC();
// Shows the screen surface in the window.
void ZentRefreshWindow();
// Composes the whole new picture.
void ZentUpdateSrcDC();
// Copies the text font's face into `faceOut` (32 bytes with the NUL at most); when the face is
// in the installed-font list, writes its index to `indexOut`, else leaves it alone.
void ZentGetFontType(char* faceOut, int* indexOut);
}

namespace zent {

// The font names that ZentGetFontType reports: the text window keeps the current face, the
// start-up pass fills the list of installed faces in its font menu's order.
struct FontNames {
    std::string currentFace;
    std::vector<std::string> installedFaces;
};

FontNames& HostFontNames();

}  // namespace zent
