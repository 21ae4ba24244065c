/*
 * Turns the bytes of a whole image file into the pixels of a surface, for PNG, JPEG, plane-coded
 * and plug-in pictures. The public loaders first drop the old picture through StartFresh, then
 * check the size, create a DIB of that size and fill it through WritableBits. PNG work goes
 * through a table of library entries bound once and kept, while plug-in entries are looked up at
 * each load. A failed load leaves the surface without an image.
 */
#include "host/graphics/surfaces/image_decoders.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "host/core/dispatch/dll_cache.h"
#include "host/core/engine/fatal_error.h"
#include "host/storage/archives/plane_image.h"
#include "include/zent/image_plugin.h"
#include "platform/gdi/jpeg_decoder.h"
#include "platform/system/dynamic_library.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

template <typename Proc>
Proc Entry(std::string_view dll, const char* name) {
    return reinterpret_cast<Proc>(GetDllProc(dll, name));
}

// Without a library the table comes back with null entries; DecodePng reports that once a PNG is
// really asked for.
PngLibrary BindPngLibrary() {
    PngLibrary png;
    std::string_view dll = platform::FindLibrary("dll\\ztpng.dll") ? "dll\\ztpng.dll" : "ztpng.dll";
    if (!platform::FindLibrary(dll)) return png;
    png.getInfo = Entry<PngGetInfoProc>(dll, "PngGetInfo");
    png.load = Entry<PngLoadProc>(dll, "PngLoad");
    png.getInfoFromMem = Entry<PngGetInfoFromMemProc>(dll, "PngGetInfoFromMem");
    png.loadFromMem = Entry<PngLoadFromMemProc>(dll, "PngLoadFromMem");
    png.getInfo32 = Entry<PngGetInfo32Proc>(dll, "PngGetInfo32");
    png.load32 = Entry<PngLoad32Proc>(dll, "PngLoad32");
    return png;
}

// Checks the visible picture, before any mask is added: with the mask beside it, a picture of the
// largest width still fits kMaxSurfaceWidth.
bool FitsImageLimits(int width, int height) {
    return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide;
}

void StartFresh(DIBSurface& surface) {
    SurfaceReleaseDIB(surface);
    SurfaceMakeContext(surface);
}

// Reads in two steps: getInfoFromMem gives the size and leaves a read pending, which loadFromMem
// then finishes into the surface's memory. Each exit after a successful first step must call
// loadFromMem, or the read stays open.
bool DecodePng(DIBSurface& surface, std::span<const uint8_t> file, int cellCount, bool alphaBeside) {
    const PngLibrary& png = PngDecoder();
    if (!png.getInfoFromMem || !png.loadFromMem)
        FatalScriptError(SJ("ロードエラー"), SJ("ztpng.dllが存在しないか、最新版ではありません。"));
    if (file.size() > INT_MAX) return false;
    int width = 0, height = 0;
    if (!png.getInfoFromMem(&width, &height, file.data(), static_cast<int>(file.size()), alphaBeside ? 1 : 0, cellCount))
        return false;
    // The mask takes as many columns again: a 100-pixel-wide PNG with alphaBeside needs a surface
    // 200 wide.
    if (!FitsImageLimits(width, height) || !CreateDIB24(surface.desc, alphaBeside ? 2 * width : width, height)) {
        png.loadFromMem(nullptr);  // ends the pending read
        return false;
    }
    return png.loadFromMem(WritableBits(surface.desc)) != 0;
}

bool DecodeJpeg(DIBSurface& surface, std::span<const uint8_t> file) {
    platform::JpegDecoder jpeg(file);
    if (!jpeg.HeaderRead() || !FitsImageLimits(jpeg.Width(), jpeg.Height())) return false;
    if (!CreateDIB24(surface.desc, jpeg.Width(), jpeg.Height())) return false;
    return jpeg.DecodeBottomUpBgr(WritableBits(surface.desc), static_cast<size_t>(DibStride(24, jpeg.Width())));
}

// Blocks handed back by a plug-in belong to the host and are released with std::free, not delete.
struct FreeBlock {
    void operator()(void* block) const { std::free(block); }
};
using PluginBlock = std::unique_ptr<void, FreeBlock>;

bool CopyPluginPicture(DIBDescriptor& desc, const uint8_t* info, const uint8_t* bits) {
    BitmapInfoHeader header;
    std::memcpy(&header, info, sizeof header);
    const uint32_t defaultEntries = static_cast<uint32_t>(DefaultPaletteEntries(header.bitCount));
    // A clrUsed of 0, or one above the depth's palette, means the full palette: at 8 bits, 16
    // copies 64 bytes of entries, while 0 or 300 copies 1024.
    const uint32_t entries = header.clrUsed && header.clrUsed < defaultEntries ? header.clrUsed : defaultEntries;
    // This also turns down negative heights, which mark top-down bitmaps, before the palette and
    // pixels are read.
    if (!FitsImageLimits(header.width, header.height)) return false;
    if (!CreateDIB(desc, header, std::span(info + kBitmapInfoHeaderSize, 4 * entries))) return false;
    std::memcpy(WritableBits(desc), bits, static_cast<size_t>(desc.imageBytes));
    return true;
}

}  // namespace

// The binding runs at the first call and its result is kept, so a library added later in the run
// is not noticed.
const PngLibrary& PngDecoder() {
    static const PngLibrary png = BindPngLibrary();
    return png;
}

bool SurfaceLoadPNG(DIBSurface& surface, std::span<const uint8_t> file, int cellCount, bool alphaBeside) {
    StartFresh(surface);
    if (DecodePng(surface, file, cellCount, alphaBeside)) return true;
    ReleaseDIB(surface.desc);
    return false;
}

bool SurfaceLoadJPEG(DIBSurface& surface, std::span<const uint8_t> file) {
    StartFresh(surface);
    if (DecodeJpeg(surface, file)) return true;
    // Released before the error is raised, because control does not come back from it.
    ReleaseDIB(surface.desc);
    FatalScriptError(SJ("エラー"), SJ("JPEGのロードに失敗しました。"));
}

bool SurfaceLoadSPB(DIBSurface& surface, std::span<const uint8_t> file) {
    StartFresh(surface);
    std::optional<PlaneImage> image = DecodePlaneImage(file);
    // The order matters: imageBytes is known only once CreateDIB24 has run, and the last test
    // keeps the copy below from reading past the decoded pixels.
    if (!image || !FitsImageLimits(image->width, image->height) ||
        !CreateDIB24(surface.desc, image->width, image->height) ||
        image->bits.size() < static_cast<size_t>(surface.desc.imageBytes)) {
        ReleaseDIB(surface.desc);
        return false;
    }
    std::memcpy(WritableBits(surface.desc), image->bits.data(), static_cast<size_t>(surface.desc.imageBytes));
    return true;
}

bool SurfaceLoadPlugin(DIBSurface& surface, std::span<const uint8_t> file, std::string_view pluginDll) {
    StartFresh(surface);
    auto getPicture = Entry<GetPictureProc>(pluginDll, "GetPicture");
    if (!getPicture || file.size() > INT32_MAX) return false;
    void* info = nullptr;
    void* bits = nullptr;
    int result = getPicture(reinterpret_cast<const char*>(file.data()), static_cast<int32_t>(file.size()), 1, &info,
                            &bits, nullptr, 0);
    // Both blocks are taken over before the result is looked at, so they are freed on the failing
    // paths too.
    PluginBlock infoBlock(info), bitsBlock(bits);
    if (result != 0 || !info || !bits) return false;
    return CopyPluginPicture(surface.desc, static_cast<const uint8_t*>(info), static_cast<const uint8_t*>(bits));
}

}  // namespace zent
