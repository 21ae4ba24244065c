/*
 * Three picture commands that share no state with each other. The gradation edits a loaded 24-bit
 * sprite or the text window's picture in place: one pass finds the rows holding the key colour, a
 * second recolours them. The other two build a new picture: a blank surface sets the size, a
 * `CoveragePlane` of that size collects the letters, and its coverage then becomes the pixels that
 * are written as a BMP. When a surface, a key pixel or the sheet's font is lacking, the command
 * returns without a message and without output.
 */
#include "host/graphics/transitions/picture_tools.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "host/graphics/surfaces/bmp_io.h"
#include "host/graphics/surfaces/sprite_tables.h"
#include "host/graphics/text/text_drawing.h"
#include "platform/gdi/fonts.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

constexpr int32_t kTextWindowPicture = -1;
// The order is the sheet's layout: character i fills the cell at i x cell width, so 'A', at index
// 11, starts at x = 176 with cells 16 wide.
constexpr std::string_view kFontSheetCharacters = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ'.?!+-=*/<>[]^\\%&$\":";
static_assert(kFontSheetCharacters.size() == 57);
constexpr int32_t kFontSheetWeight = 100;
// `createdummy` stands in for a missing picture: its own name on a white screen.
constexpr int32_t kDummyWidth = 640;
constexpr int32_t kDummyHeight = 480;
constexpr int32_t kDummyTextTop = 180;
constexpr int32_t kDummyLetterWidth = 50;
constexpr int32_t kDummyLetterHeight = 100;

// Both ends are inclusive, so a single key row has first equal to last.
struct KeyRows {
    int first;
    int last;
};

DIBSurface* GradationTarget(int32_t sprite) {
    if (sprite == kTextWindowPicture) return &TextWindowPicture();
    return IsSpriteNumber(sprite) ? &Sprites().surfaces[static_cast<size_t>(sprite)] : nullptr;
}

// Pixels lie in memory as blue, green, red, so the low byte of the key is compared first: 0xFF8000
// matches the bytes 00 80 FF. The key's top byte is ignored.
bool IsKey(const uint8_t* pixel, uint32_t key) {
    return pixel[0] == (key & 0xFF) && pixel[1] == (key >> 8 & 0xFF) && pixel[2] == (key >> 16 & 0xFF);
}

// The first and last picture rows, from the top, with a key pixel among the first `width` columns.
std::optional<KeyRows> RowsWithKey(const DIBSurface& surface, int width, uint32_t key) {
    std::optional<KeyRows> rows;
    for (int y = 0; y < surface.desc.height; ++y) {
        const uint8_t* row = RowPixels(surface, y);
        for (int x = 0; x < width; ++x) {
            if (!IsKey(row + 3 * x, key)) continue;
            // The first hit sets both ends, later ones move only `last`: keys in rows 3, 5 and 9
            // give 3 to 9.
            rows = KeyRows{rows ? rows->first : y, y};
            break;
        }
    }
    return rows;
}

// ((span - k) x start + k x end) / span of one channel; a single row takes the start colour.
uint8_t GradedChannel(uint32_t start, uint32_t end, int shift, int k, int span) {
    // Also keeps the division below from dividing by zero.
    if (span == 0) return static_cast<uint8_t>(start >> shift);
    const int from = static_cast<int>(start >> shift & 0xFF), to = static_cast<int>(end >> shift & 0xFF);
    // The weights add up to `span`, so the result stays between the two ends and fits a byte. The
    // division truncates: from 0 to 255 with span 2, the middle row gets 127.
    return static_cast<uint8_t>(((span - k) * from + k * to) / span);
}

// Letters drawn with a plain text call: coverage first, then black letters on opaque white.
class CoveragePlane {
public:
    explicit CoveragePlane(const DIBSurface& picture)
        : width_(picture.desc.width), height_(picture.desc.height),
          coverage_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0) {}

    void Draw(const platform::Font& font, std::string_view cp932Text, int32_t x, int32_t y) {
        const platform::CoverageCanvas canvas{coverage_.data(), width_, height_, static_cast<ptrdiff_t>(width_)};
        font.DrawText(cp932Text, canvas, x, y);
    }

    // Overwrites every pixel, so the picture needs no clearing first: coverage 0 gives 255, 64
    // gives 191, 255 gives 0. The picture must be at least as large as the one the plane was built
    // from.
    void PaintBlackOnWhite(DIBSurface& picture) const {
        for (int32_t y = 0; y < height_; ++y) {
            uint8_t* row = WritableRow(picture, y);
            const uint8_t* cover = coverage_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
            for (int32_t x = 0; x < width_; ++x) std::fill_n(row + 3 * x, 3, static_cast<uint8_t>(255 - cover[x]));
        }
    }

private:
    // Width and height must stay declared before `coverage_`, whose initialiser multiplies them.
    int32_t width_;
    int32_t height_;
    std::vector<uint8_t> coverage_;
};

platform::FontRequest LetterFont(std::string_view cp932Face, int32_t width, int32_t height, int32_t weight) {
    platform::FontRequest request;
    request.face = std::string(cp932Face);
    request.height = height;
    request.width = width;
    request.weight = weight;
    request.pitchAndFamily = platform::kFixedPitch;
    return request;
}

}  // namespace

void SpriteRgbGradation(int32_t sprite, const GradationColours& colours, int32_t maskValue) {
    DIBSurface* surface = GradationTarget(sprite);
    if (!surface || !SurfaceIsLoaded(*surface) || surface->desc.infoHeader.bitCount != 24) return;
    // The search stops at the cell's edge, so mask pixels that happen to equal the key neither
    // stretch the gradation nor get recoloured.
    const int visible = SurfaceCellWidth(*surface);
    // Has to come before any recolouring, which removes the key pixels that mark the range.
    const std::optional<KeyRows> rows = RowsWithKey(*surface, visible, colours.key);
    if (!rows) return;
    // Only a picture in the mask-beside layout has a mask half to write into.
    const bool hasMask = surface->transMode == kTransMaskBeside;
    const auto mask = static_cast<uint8_t>(std::clamp(maskValue, 0, 255));
    // Counted between key rows, not over the picture's height: with keys from row 10 to 30, row 20
    // is halfway.
    const int span = rows->last - rows->first;
    for (int y = rows->first; y <= rows->last; ++y) {
        const int k = y - rows->first;
        const uint8_t graded[3] = {GradedChannel(colours.start, colours.end, 0, k, span),
                                   GradedChannel(colours.start, colours.end, 8, k, span),
                                   GradedChannel(colours.start, colours.end, 16, k, span)};
        uint8_t* row = WritableRow(*surface, y);
        for (int x = 0; x < visible; ++x) {
            if (!IsKey(row + 3 * x, colours.key)) continue;
            std::copy_n(graded, 3, row + 3 * x);
            if (hasMask) std::fill_n(row + 3 * (x + visible), 3, mask);
        }
    }
}

void Font2Bmp(std::string_view cp932Face, int32_t cellWidth, int32_t cellHeight) {
    // Multiplied in 64 bits, so that a huge cell width reaches the limit check below instead of
    // overflowing.
    const int64_t width = int64_t{cellWidth} * static_cast<int64_t>(kFontSheetCharacters.size());
    DIBSurface sheet;
    if (cellWidth < 1 || cellHeight < 1 || width > kMaxImageSide) return;
    if (!SurfaceCreateBlank(sheet, static_cast<int>(width), cellHeight)) return;
    const std::unique_ptr<platform::Font> font =
        platform::Font::Create(LetterFont(cp932Face, cellWidth, cellHeight, kFontSheetWeight));
    if (!font) return;
    CoveragePlane plane(sheet);
    // Drawing one character per call pins each to its cell, whatever advance the face has.
    for (size_t i = 0; i < kFontSheetCharacters.size(); ++i)
        plane.Draw(*font, kFontSheetCharacters.substr(i, 1), static_cast<int32_t>(i) * cellWidth, 0);
    plane.PaintBlackOnWhite(sheet);
    WriteBMPFile(sheet.desc, "testfont.bmp");
}

void CreateDummyPicture(std::string_view cp932Name) {
    DIBSurface picture;
    if (!SurfaceCreateBlank(picture, kDummyWidth, kDummyHeight)) return;
    CoveragePlane plane(picture);
    const std::unique_ptr<platform::Font> font =
        platform::Font::Create(LetterFont(SJ("ＭＳ ゴシック"), kDummyLetterWidth, kDummyLetterHeight, 0));
    // Without the font the picture is still written, plain white.
    if (font) plane.Draw(*font, cp932Name, 0, kDummyTextTop);
    plane.PaintBlackOnWhite(picture);
    WriteBMPFile(picture.desc, cp932Name);
}

}  // namespace zent
