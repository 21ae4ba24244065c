/*
 * Derives an alpha mask by comparing a picture drawn over black with the same picture over white.
 * ConvertPair runs the whole path: load both at the size of the over-black picture, turn the
 * over-white one into the mask, optionally measure clear borders, then write colours and mask side
 * by side. The colours in the result come from the over-black picture. Load failures end in
 * ReportUnreadablePicture, which does not return, so later steps can rely on both surfaces.
 */
#include "host/graphics/tools/mask_conversion.h"

#include <string>

#include "host/graphics/surfaces/bmp_io.h"
#include "host/graphics/tools/bitmap_tools.h"
#include "platform/system/files.h"

namespace zent {
namespace {

constexpr uint8_t kClear = 255;
constexpr uint32_t kWhite = 0xFFFFFF;

void LoadOverBlack(std::string_view fileName, DIBSurface& target) {
    DIBSurface file;
    // The copy is tried only after a successful load, and a failure of either is reported under
    // the same file name.
    if (!SurfaceLoadBMPFile(file, fileName) || !CopyAs24Bit(file, target)) ReportUnreadablePicture(fileName);
}

// White everywhere the file has no pixel, so inputs of different sizes are never read past
// their ends.
void LoadOverWhite(std::string_view fileName, WhiteInput white, const DIBSurface& overBlack, DIBSurface& target) {
    const int width = overBlack.desc.width, height = overBlack.desc.height;
    if (!SurfaceCreateBlank(target, width, height)) ReportUnreadablePicture(fileName);
    SurfaceFillRect(target, kWhite, 0, 0, width, height);
    // For plain white the file is never opened; its name serves only the error report above.
    if (white == WhiteInput::PlainWhite) return;
    DIBSurface file;
    if (!SurfaceLoadBMPFile(file, fileName)) ReportUnreadablePicture(fileName);
    SurfaceBltFrom(target, 0, 0, width, height, file, 0, 0);
}

// One channel is enough to test, because MakeMaskFromPair writes the same value to all three.
bool ColumnClear(const DIBSurface& mask, int x) {
    for (int y = 0; y < mask.desc.height; ++y)
        if (PixelAt(mask, x, y)[0] != kClear) return false;
    return true;
}

bool RowClear(const DIBSurface& mask, int y) {
    for (int x = 0; x < mask.desc.width; ++x)
        if (PixelAt(mask, x, y)[0] != kClear) return false;
    return true;
}

// The picture and its mask side by side, both taken from the area left after the crop.
void WriteBeside(const DIBSurface& picture, const DIBSurface& mask, MaskCrop crop, const std::string& outputName) {
    // The side crop is taken off twice, left and right: 640 columns with a side of 20 leave 600,
    // and the joined picture is 1200 wide.
    const int width = picture.desc.width - 2 * crop.side;
    const int height = picture.desc.height - crop.top;
    DIBSurface joined;
    // A completely clear mask is cropped down to no rows at all, so it ends here, before the
    // folder or a file is made.
    if (width < 1 || height < 1 || !SurfaceCreateBlank(joined, 2 * width, height)) return;
    SurfaceBltFrom(joined, 0, 0, width, height, picture, crop.side, crop.top);
    SurfaceBltFrom(joined, width, 0, width, height, mask, crop.side, crop.top);
    platform::CreateFolders("out");
    WriteBMPFile(joined.desc, "out\\" + outputName);
}

void ConvertPair(const std::string& blackName, const std::string& whiteName, WhiteInput white, bool crop,
                 const std::string& outputName) {
    DIBSurface overBlack, overWhite;
    LoadOverBlack(blackName, overBlack);
    LoadOverWhite(whiteName, white, overBlack, overWhite);
    // From here on overWhite holds the mask, which is what ClearBorders and WriteBeside expect, so
    // this must run before them.
    MakeMaskFromPair(overBlack, overWhite);
    WriteBeside(overBlack, overWhite, crop ? ClearBorders(overWhite) : MaskCrop{}, outputName);
}

}  // namespace

void MakeMaskFromPair(const DIBSurface& overBlack, DIBSurface& overWhite) {
    for (int y = 0; y < overWhite.desc.height; ++y)
        for (int x = 0; x < overWhite.desc.width; ++x) {
            const uint8_t* k = PixelAt(overBlack, x, y);
            uint8_t* w = WritablePixel(overWhite, x, y);
            // The background shows through by as much as the pixel is clear. Black against white
            // gives 765 / 3 = 255, fully clear; (100, 50, 0) against (227, 177, 127) gives 381 / 3
            // = 127, about half.
            const int difference = (w[0] + w[1] + w[2]) - (k[0] + k[1] + k[2]);
            const bool same = k[0] == w[0] && k[1] == w[1] && k[2] == w[2];
            const auto m = static_cast<uint8_t>(same ? 0 : difference / 3);  // low 8 bits, as kept
            w[0] = w[1] = w[2] = m;
        }
}

MaskCrop ClearBorders(const DIBSurface& mask) {
    const int width = mask.desc.width;
    MaskCrop crop;
    // The narrower clear border decides: 10 clear columns on the left and 4 on the right give a
    // side of 4. The limit of half the width keeps the two edges from crossing.
    while (crop.side < width / 2 && ColumnClear(mask, crop.side) && ColumnClear(mask, width - 1 - crop.side))
        ++crop.side;
    while (crop.top < mask.desc.height && RowClear(mask, crop.top)) ++crop.top;
    return crop;
}

void Bw2a(std::string_view base, WhiteInput white) {
    const std::string name(base);
    ConvertPair(name + "_b.bmp", name + "_w.bmp", white, true, name + ".bmp");
}

void Bw2a3(std::string_view name) {
    const std::string file(name);
    // The name is used with its extension as given, for both inputs and the output, whereas Bw2a
    // builds its names from a base.
    ConvertPair("b\\" + file, "w\\" + file, WhiteInput::File, false, file);
}

}  // namespace zent
