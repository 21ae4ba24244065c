/*
 * Turns characters into coverage cells and keeps them for reuse. RasteriseCell finds or makes the
 * entry for the font, then looks for the character in it; on a miss, Render draws through the font
 * library if one is set and can take the text, and otherwise with the installed font in the chosen
 * style. Fonts, cells and the library entry share one cache, which drops old fonts and cells at
 * fixed limits. A returned cell reference therefore lasts only until its font is dropped or the
 * cells are cleared.
 */
#include "host/graphics/text/glyph_raster.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "host/core/engine/fatal_error.h"
#include "platform/gdi/fonts.h"

namespace zent {
namespace {

// Cells are drawn at up to three times this size; scripts may ask for anything.
constexpr int32_t kMaxGlyphSide = 1024;
constexpr size_t kMaxKeptFonts = 32;
constexpr size_t kMaxKeptCells = 16384;
constexpr int32_t kVerticalEscapement = -900;
// One pixel on each side, since the letter is drawn at (1, 1) and its ring reaches one pixel
// further in each direction.
constexpr int32_t kOutlineMargin = 2;

// `font` may be null when no face could be made; the entry is kept all the same, so the search for
// a face is not repeated for each character.
struct KeptFont {
    GlyphFont key;
    std::unique_ptr<platform::Font> font;
    std::unordered_map<uint32_t, GlyphCell> cells;
};

struct GlyphCache {
    std::vector<std::unique_ptr<KeptFont>> fonts;  // most recently used last
    // Must equal the number of cells in all kept fonts together, so each path that drops cells has
    // to adjust it.
    size_t cellCount = 0;
    FontLibraryEntry library = nullptr;
};

GlyphCache& Cache() {
    static GlyphCache cache;
    return cache;
}

int32_t Scale(const GlyphFont& font) { return font.style == GlyphStyle::Smooth ? 3 : 1; }

// The request a cell's font is made from; vertical faces take the swapped sizes.
platform::FontRequest RequestFor(const GlyphFont& font) {
    const int32_t scale = Scale(font);
    const int32_t across = font.vertical ? font.height : font.width;
    const int32_t along = font.vertical ? font.width : font.height;
    platform::FontRequest request;
    request.face = font.vertical ? "@" + font.face : font.face;
    request.height = scale * along;
    // Half the cell width, because a single-byte letter fills half of a two-byte cell. A smooth 24
    // x 24 cell asks for height 72 and width 36.
    request.width = scale * across / 2;
    request.escapement = font.vertical ? kVerticalEscapement : 0;
    request.weight = font.bold ? platform::kFontWeightBold : 0;
    request.antialiased = font.style == GlyphStyle::Smooth;
    request.pitchAndFamily = platform::kFixedPitch;
    return request;
}

// Returns the entry for this font and moves it to the back of the list, so the front is the one
// unused for longest. The list holds pointers, so entries keep their address when it is reordered.
KeptFont& FontEntry(const GlyphFont& key) {
    GlyphCache& cache = Cache();
    // Successive characters mostly share a font, which this finds without a search.
    if (!cache.fonts.empty() && cache.fonts.back()->key == key) return *cache.fonts.back();
    auto found = std::find_if(cache.fonts.begin(), cache.fonts.end(), [&](const auto& f) { return f->key == key; });
    if (found != cache.fonts.end()) {
        std::rotate(found, found + 1, cache.fonts.end());
        return *cache.fonts.back();
    }
    if (cache.fonts.size() >= kMaxKeptFonts) {
        // The cells go with their font, so they are taken off the count while the entry still
        // exists.
        cache.cellCount -= cache.fonts.front()->cells.size();
        cache.fonts.erase(cache.fonts.begin());
    }
    auto entry = std::make_unique<KeptFont>();
    entry->key = key;
    entry->font = platform::Font::Create(RequestFor(key));
    cache.fonts.push_back(std::move(entry));
    return *cache.fonts.back();
}

// The length is part of the key, so a single byte 0x41 gives 0x14100 and the pair 0x41 0x00 gives
// 0x24100.
uint32_t CellKey(std::string_view bytes) {
    uint32_t key = static_cast<uint32_t>(bytes.size()) << 16;
    if (!bytes.empty()) key |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[0])) << 8;
    if (bytes.size() > 1) key |= static_cast<unsigned char>(bytes[1]);
    return key;
}

void Draw(const platform::Font& font, std::string_view text, std::vector<uint8_t>& plane, int32_t width,
          int32_t height, int32_t x, int32_t y) {
    // The planes have no padding between rows, so the stride equals the width.
    platform::CoverageCanvas canvas{plane.data(), width, height, width};
    font.DrawText(text, canvas, x, y);
}

// A vertical cell turns about its top-right corner, so its pen starts one cell width in.
int32_t PenX(const GlyphFont& font, int32_t cellWidth) { return font.vertical ? cellWidth : 0; }

void RenderSmooth(const GlyphFont& key, const platform::Font& font, std::string_view text, GlyphCell& cell) {
    const int32_t w = 3 * key.width;
    const int32_t h = 3 * key.height;
    // Render admits sides up to 1024 only, which limits this buffer to 3072 x 3072 bytes.
    std::vector<uint8_t> work(static_cast<size_t>(w) * h, 0);
    Draw(font, text, work, w, h, PenX(key, w), 0);
    // Bold letters are drawn a second time one work pixel to the right, a third of a final pixel,
    // in addition to the bold weight of the font.
    if (key.bold) Draw(font, text, work, w, h, PenX(key, w) + 1, 0);
    ReduceThreeToOne(work.data(), key.width, key.height, cell.coverage.data());
}

void RenderPlain(const GlyphFont& key, const platform::Font& font, std::string_view text, GlyphCell& cell) {
    Draw(font, text, cell.coverage, cell.width, cell.height, PenX(key, key.width), 0);
}

void RenderOutline(const GlyphFont& key, const platform::Font& font, std::string_view text, GlyphCell& cell) {
    // The four direct neighbours of (1, 1), where the letter itself is drawn. The ring goes into
    // its own plane, so the letter's coverage stays separate from it.
    static constexpr int32_t kRing[4][2] = {{1, 0}, {0, 1}, {2, 1}, {1, 2}};
    const int32_t pen = PenX(key, key.width);
    for (const auto& offset : kRing) Draw(font, text, cell.outline, cell.width, cell.height, pen + offset[0], offset[1]);
    Draw(font, text, cell.coverage, cell.width, cell.height, pen + 1, 1);
}

// The library's parameter string splits on every comma, so a comma cell stays with the
// installed fonts.
bool LibraryDraws(std::string_view text) { return Cache().library && text.find(',') == std::string_view::npos; }

// The coverage a font library leaves in the alpha of a transparent picture of the font's size.
std::vector<uint8_t> LibraryCoverage(const GlyphFont& key, std::string_view text) {
    const size_t pixels = static_cast<size_t>(key.width) * static_cast<size_t>(key.height);
    // Starts with zero alpha, so pixels the library does not touch count as uncovered.
    std::vector<uint8_t> picture(4 * pixels, 0);
    const std::string params = Format("%d,%d,%s,%s,%s", key.width / 2, key.height, key.face.c_str(),
                                      key.bold ? "b" : "", std::string(text).c_str());
    Cache().library(picture.data(), key.width, key.height, params.c_str());
    std::vector<uint8_t> coverage(pixels);
    // Alpha is the fourth byte of each pixel.
    for (size_t i = 0; i < pixels; ++i) coverage[i] = picture[4 * i + 3];
    return coverage;
}

// Lays a font-sized coverage into a cell plane at an offset, keeping the larger value.
void Stamp(const std::vector<uint8_t>& coverage, const GlyphFont& key, std::vector<uint8_t>& plane, int32_t planeWidth,
           int32_t dx, int32_t dy) {
    for (int32_t y = 0; y < key.height; ++y)
        for (int32_t x = 0; x < key.width; ++x) {
            // Offsets are at most 2 and an outline plane is 2 larger than the font each way, so
            // the index stays inside the plane.
            uint8_t& out = plane[static_cast<size_t>(y + dy) * static_cast<size_t>(planeWidth) + static_cast<size_t>(x + dx)];
            out = std::max(out, coverage[static_cast<size_t>(y) * static_cast<size_t>(key.width) + static_cast<size_t>(x)]);
        }
}

void RenderThroughLibrary(const GlyphFont& key, std::string_view text, GlyphCell& cell) {
    const std::vector<uint8_t> coverage = LibraryCoverage(key, text);
    // Smooth and plain cells are the same here: the library draws at the final size and nothing is
    // reduced.
    if (key.style != GlyphStyle::Outline) {
        Stamp(coverage, key, cell.coverage, cell.width, 0, 0);
        return;
    }
    static constexpr int32_t kRing[4][2] = {{1, 0}, {0, 1}, {2, 1}, {1, 2}};
    for (const auto& offset : kRing) Stamp(coverage, key, cell.outline, cell.width, offset[0], offset[1]);
    Stamp(coverage, key, cell.coverage, cell.width, 1, 1);
}

GlyphCell Render(const GlyphFont& key, const platform::Font* font, std::string_view text) {
    GlyphCell cell;
    const int32_t margin = key.style == GlyphStyle::Outline ? kOutlineMargin : 0;
    // Clamped before the planes are allocated, so a negative or huge size from a script cannot ask
    // for an impossible amount of memory.
    cell.width = std::clamp(key.width, 0, kMaxGlyphSide) + margin;
    cell.height = std::clamp(key.height, 0, kMaxGlyphSide) + margin;
    cell.coverage.assign(static_cast<size_t>(cell.width) * cell.height, 0);
    if (key.style == GlyphStyle::Outline) cell.outline.assign(cell.coverage.size(), 0);
    const bool sized = key.width > 0 && key.height > 0 && key.width <= kMaxGlyphSide && key.height <= kMaxGlyphSide;
    // Tried before the installed font is tested, so the library can draw even where `font` is
    // null.
    if (sized && LibraryDraws(text)) {
        RenderThroughLibrary(key, text, cell);
        return cell;
    }
    // The planes are already zero, so the cell comes back blank.
    if (!sized || !font) return cell;
    switch (key.style) {
        case GlyphStyle::Smooth: RenderSmooth(key, *font, text, cell); break;
        case GlyphStyle::Plain: RenderPlain(key, *font, text, cell); break;
        case GlyphStyle::Outline: RenderOutline(key, *font, text, cell); break;
    }
    return cell;
}

}  // namespace

GlyphStyle GlyphStyleFor(int32_t mojitype) {
    if (mojitype == 1) return GlyphStyle::Plain;
    if (mojitype == 2) return GlyphStyle::Outline;
    return GlyphStyle::Smooth;
}

const GlyphCell& RasteriseCell(const GlyphFont& font, std::string_view cellBytes) {
    // CellKey looks at two bytes only, so longer text must not reach it.
    cellBytes = cellBytes.substr(0, 2);
    KeptFont& entry = FontEntry(font);
    const uint32_t key = CellKey(cellBytes);
    auto found = entry.cells.find(key);
    if (found != entry.cells.end()) return found->second;
    GlyphCache& cache = Cache();
    if (cache.cellCount >= kMaxKeptCells) {
        // Only the cells go. The fonts stay, which keeps `entry` valid for the insertion below.
        for (auto& kept : cache.fonts) kept->cells.clear();
        cache.cellCount = 0;
    }
    ++cache.cellCount;
    // Blank cells are kept as well, so a character that cannot be drawn is tried just once while
    // it stays in the cache.
    return entry.cells.emplace(key, Render(font, entry.font.get(), cellBytes)).first->second;
}

// The weights add up to 16, so full coverage stays 255: (4 * 255 + 2 * 1020 + 1020) / 16. A lone
// centre sample of 255 gives 63, as the division rounds down.
void ReduceThreeToOne(const uint8_t* work, int32_t width, int32_t height, uint8_t* out) {
    const size_t stride = static_cast<size_t>(3 * width);
    for (int32_t j = 0; j < height; ++j) {
        const uint8_t* above = work + static_cast<size_t>(3 * j) * stride;
        const uint8_t* middle = above + stride;
        const uint8_t* below = middle + stride;
        for (int32_t i = 0; i < width; ++i) {
            const size_t x = static_cast<size_t>(3 * i);
            const uint32_t corners = above[x] + above[x + 2] + below[x] + below[x + 2];
            const uint32_t edges = above[x + 1] + below[x + 1] + middle[x] + middle[x + 2];
            *out++ = static_cast<uint8_t>((4u * middle[x + 1] + 2u * edges + corners) / 16u);
        }
    }
}

void UseFontLibrary(FontLibraryEntry entry) {
    // Cells drawn the old way would otherwise still be found and returned.
    ClearGlyphCache();
    Cache().library = entry;
}

void ClearGlyphCache() {
    // The fresh cache below has no library, so the current one is carried across; only
    // UseFontLibrary changes it.
    const FontLibraryEntry library = Cache().library;
    Cache() = GlyphCache{};
    Cache().library = library;
}

}  // namespace zent
