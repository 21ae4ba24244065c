/*
 * Cuts, joins and converts pictures while a game's images are prepared. Cutting and joining leave
 * BMP files behind, while ConvGif leaves its result in a static surface that ConversionPicture
 * hands out. ChainBmp loads through a helper that ends in ReportUnreadablePicture, which does not
 * return, so the surface can be used straight after the call. CopyAs24Bit gives the other picture
 * tools one pixel format to work on.
 */
#include "host/graphics/tools/bitmap_tools.h"

#include <optional>
#include <span>
#include <string>

#include "host/core/engine/fatal_error.h"
#include "host/graphics/surfaces/bmp_io.h"
#include "host/graphics/surfaces/image_decoders.h"
#include "host/graphics/surfaces/image_loader.h"
#include "platform/system/files.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

constexpr std::string_view kChainFile = "out.bmp";

struct BitmapToolState {
    DIBSurface conversion;
};

BitmapToolState& BitmapTools() {
    static BitmapToolState state;
    return state;
}

void LoadBmpOrReport(DIBSurface& surface, std::string_view fileName) {
    if (!SurfaceLoadBMPFile(surface, fileName)) ReportUnreadablePicture(fileName);
}

}  // namespace

bool CopyAs24Bit(const DIBSurface& source, DIBSurface& target) {
    if (!SurfaceIsLoaded(source) || !SurfaceCreateBlank(target, source.desc.width, source.desc.height)) return false;
    SurfaceBltFrom(target, 0, 0, source.desc.width, source.desc.height, source, 0, 0);
    return true;
}

void ReportUnreadablePicture(std::string_view fileName) {
    FatalScriptError(SJ("ロードエラー"), Format(SJ("ファイル%sを開けません。").c_str(), std::string(fileName).c_str()));
}

void BmpCut(std::string_view tag, int32_t columns, int32_t rows) {
    // Must come before the divisions below, which would otherwise divide by zero.
    if (columns < 1 || rows < 1) return;
    DIBSurface picture;
    LoadSurfaceImage(picture, tag);
    // The remainder is dropped: a picture 100 pixels wide in 3 columns gives cells of 33, and the
    // last pixel column is not written.
    const int cellWidth = picture.desc.width / columns;
    const int cellHeight = picture.desc.height / rows;
    // A picture with fewer pixels than cells, such as 5 pixels over 8 columns, gives a cell size
    // of 0 and is refused here.
    if (!SurfaceIsLoaded(picture) || cellWidth < 1 || cellHeight < 1) return;
    const std::string name(tag);
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t column = 0; column < columns; ++column) {
            DIBSurface cell;
            if (!SurfaceCreateBlank(cell, cellWidth, cellHeight)) return;
            SurfaceBltFrom(cell, 0, 0, cellWidth, cellHeight, picture, column * cellWidth, row * cellHeight);
            // Column comes before row: for tag "x", column 1 of row 0 becomes "_x10.bmp".
            WriteBMPFile(cell.desc, Format("_%s%d%d.bmp", name.c_str(), column, row));
        }
}

void ChainBmp(std::string_view fileName) {
    DIBSurface added;
    LoadBmpOrReport(added, fileName);
    // The added file is loaded before this test, so an unreadable one stops the tool before
    // "out.bmp" is created or rewritten.
    if (!platform::FileExists(kChainFile)) {
        WriteBMPFile(added.desc, kChainFile);
        return;
    }
    DIBSurface chain;
    LoadBmpOrReport(chain, kChainFile);
    DIBSurface joined;
    // A chain of 100x50 and an added file of 40x30 give a picture of 140x30, with the added part
    // starting at x = 100.
    if (!SurfaceCreateBlank(joined, chain.desc.width + added.desc.width, added.desc.height)) return;
    SurfaceBltFrom(joined, 0, 0, chain.desc.width, chain.desc.height, chain, 0, 0);
    SurfaceBltFrom(joined, chain.desc.width, 0, added.desc.width, added.desc.height, added, 0, 0);
    WriteBMPFile(joined.desc, kChainFile);
}

void ConvGif(std::string_view fileName) {
    // A failed read becomes an empty string, so the decoder is handed zero bytes instead of the
    // tool stopping here.
    const std::string bytes = platform::ReadWholeFile(fileName, platform::kLargestPictureFile).value_or(std::string());
    DIBSurface decoded;
    SurfaceLoadJPEG(decoded, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    // When nothing was decoded, CopyAs24Bit returns before it touches its target, so the earlier
    // conversion picture stays.
    CopyAs24Bit(decoded, BitmapTools().conversion);
}

// The reference is to the shared surface, so the next successful ConvGif changes what the holder
// sees.
const DIBSurface& ConversionPicture() { return BitmapTools().conversion; }

}  // namespace zent
