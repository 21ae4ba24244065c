#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "host/graphics/surfaces/dib_surface.h"
#include "include/zent/ztpng.h"

namespace zent {

// The entries of the outside PNG decoder, bound on first use from "dll\ztpng.dll", else
// "ztpng.dll"; null entries when neither is there.
struct PngLibrary {
    PngGetInfoProc getInfo = nullptr;
    PngLoadProc load = nullptr;
    PngGetInfoFromMemProc getInfoFromMem = nullptr;
    PngLoadFromMemProc loadFromMem = nullptr;
    PngGetInfo32Proc getInfo32 = nullptr;
    PngLoad32Proc load32 = nullptr;
};
const PngLibrary& PngDecoder();

// Each decodes a whole file image into the surface, releasing its previous picture and
// leaving it with a context. False, with no picture, when the bytes do not decode.

// With `alphaBeside` (transparency mode 1) the PNG's alpha becomes the mask beside each of
// `cellCount` cells. A missing decoder library ends the script with the engine's message.
bool SurfaceLoadPNG(DIBSurface& surface, std::span<const uint8_t> file, int cellCount, bool alphaBeside);
// A JPEG that does not decode ends the script with the engine's message.
bool SurfaceLoadJPEG(DIBSurface& surface, std::span<const uint8_t> file);
// A plane-coded ("spb") picture.
bool SurfaceLoadSPB(DIBSurface& surface, std::span<const uint8_t> file);
// Through the `GetPicture` entry of an image plug-in.
bool SurfaceLoadPlugin(DIBSurface& surface, std::span<const uint8_t> file, std::string_view pluginDll);

}  // namespace zent
