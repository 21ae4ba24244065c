/*
 * Renders text into sprite pictures made of colour cells, each an image with its mask beside it.
 * Both routes first gather glyph coverage in a colourless sheet: one sets a single line of cells,
 * the other lays text out with the window's lines, ruby and break rules. The shadow is cast once
 * all glyphs are stamped, then the sheet is coloured once per colour into the surface. Fonts,
 * shadow offsets and layout settings come from the shared text window, so its state at the time of
 * the call shapes the result.
 */
#include "host/graphics/text/string_sprite.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "host/core/engine/fatal_error.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/composition/text_layer.h"
#include "host/graphics/surfaces/alpha_table.h"
#include "host/graphics/surfaces/sprite_tables.h"
#include "host/graphics/text/glyph_raster.h"
#include "host/graphics/text/kinsoku.h"
#include "host/graphics/text/ruby.h"
#include "host/graphics/text/text_cells.h"
#include "host/graphics/text/text_drawing.h"
#include "host/graphics/text/text_layout.h"
#include "platform/system/clock.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int32_t kOutlineMargin = 2;
constexpr int32_t kSheetMargin = 2;
// In the mask this becomes 255 - 191 = 64, about a quarter of 255.
constexpr uint8_t kQuarteringDarkness = 191;  // what keeps a quarter of the picture

struct SpriteFont {
    std::string face;
    int32_t fontWidth = 0;
    int32_t fontHeight = 0;
    int32_t xPitch = 0;
    bool bold = false;
    bool shadow = false;
};

// The width field doubles as the "not set" mark: when it holds kNoStringSpriteFont, every setting
// comes from the window. Otherwise only an empty face falls back to the window's.
SpriteFont ConfiguredSpriteFont() {
    const TextWindow& window = TextWin();
    const StringSpriteFont& sp = window.stringSpriteFont;
    if (sp.fontWidth == kNoStringSpriteFont)
        return {std::string(CurrentFace(window)), window.fontWidth, window.fontHeight, window.xPitch, window.bold,
                window.shadow};
    return {sp.face.empty() ? std::string(CurrentFace(window)) : sp.face, sp.fontWidth, sp.fontHeight, sp.xPitch,
            sp.bold, sp.shadow};
}

[[noreturn]] void Refuse(const char* utf8Message) { FatalScriptError(SJ("エラー"), SJ(utf8Message)); }

// The letters (and what darkens the picture under them: shadow, outline) of a string
// sprite, before they are coloured.
struct CoverageSheet {
    int32_t width = 0;
    int32_t height = 0;
    // Both planes hold width * height bytes, row after row, from 0 for untouched to 255 for full
    // coverage.
    std::vector<uint8_t> letter;
    std::vector<uint8_t> dark;

    CoverageSheet(int32_t w, int32_t h)
        : width(w), height(h), letter(static_cast<size_t>(w) * h, 0), dark(static_cast<size_t>(w) * h, 0) {}
    bool Inside(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // Does no range check, so callers test Inside first or loop within the sheet. With width 10,
    // the point (3, 2) is byte 23.
    size_t Index(int64_t x, int64_t y) const { return static_cast<size_t>(x + y * width); }
};

// Keeps the larger value instead of adding, so overlapping glyphs neither wrap past 255 nor erase
// each other.
void Raise(std::vector<uint8_t>& plane, size_t index, uint8_t value) { plane[index] = std::max(plane[index], value); }

// Pixels outside the sheet are clipped, which lets ruby start above the first line or run past an
// edge. Positions are widened to 64 bits before the sum so that a far-off cell cannot overflow.
void StampCell(CoverageSheet& sheet, const GlyphCell& cell, int32_t x, int32_t y) {
    for (int32_t j = 0; j < cell.height; ++j)
        for (int32_t i = 0; i < cell.width; ++i) {
            const int64_t px = int64_t{x} + i, py = int64_t{y} + j;
            if (!sheet.Inside(px, py)) continue;
            Raise(sheet.letter, sheet.Index(px, py), cell.At(i, j));
            if (!cell.outline.empty()) Raise(sheet.dark, sheet.Index(px, py), cell.OutlineAt(i, j));
        }
}

// Works on the finished letter plane, so it has to run after the last StampCell; letters stamped
// later would cast no shadow.
void CastShadow(CoverageSheet& sheet, const TextShadow& shadow) {
    if (!shadow.on) return;
    const int64_t dx = shadow.OffsetX();
    const int64_t dy = shadow.OffsetY();
    const std::vector<uint8_t>& letters = sheet.letter;  // only the dark plane is written
    for (int32_t y = 0; y < sheet.height; ++y)
        for (int32_t x = 0; x < sheet.width; ++x) {
            const uint8_t c = letters[sheet.Index(x, y)];
            if (c && sheet.Inside(x + dx, y + dy)) Raise(sheet.dark, sheet.Index(x + dx, y + dy), c);
        }
}

// A copy of the surface's name and string-sprite mark survives the new picture.
bool ReplacePicture(DIBSurface& surface, int32_t width, int32_t height) {
    // The name is copied into its own string because the surface is rebuilt before the name is set
    // again. Name and mark are put back even when the new picture could not be made; the result
    // tells the caller whether there are pixels to fill.
    const std::string name(SurfaceName(surface));
    const int32_t isStringSprite = surface.isStringSprite;
    const bool made = SurfaceCreateBlank(surface, width, height);
    SetSurfaceName(surface, name);
    surface.isStringSprite = isStringSprite;
    return made;
}

void FillCell(DIBSurface& surface, const CoverageSheet& sheet, int32_t cellIndex, uint32_t rrggbb) {
    const auto& T = Alpha();
    // The low byte goes first to match the blue, green, red order of the pixels: 0xFF8000 becomes
    // 0x00, 0x80, 0xFF.
    const uint8_t colour[3] = {static_cast<uint8_t>(rrggbb), static_cast<uint8_t>(rrggbb >> 8),
                               static_cast<uint8_t>(rrggbb >> 16)};
    // Each cell takes two sheet widths, image then mask: with a 50-pixel sheet, cell 1 starts at
    // pixel 100 and its mask at pixel 150.
    const size_t imageLeft = static_cast<size_t>(2 * cellIndex) * sheet.width;
    for (int32_t y = 0; y < sheet.height; ++y) {
        uint8_t* row = WritableRow(surface, y);
        uint8_t* image = row + 3 * imageLeft;
        uint8_t* mask = image + 3 * static_cast<size_t>(sheet.width);
        for (int32_t x = 0; x < sheet.width; ++x, image += 3, mask += 3) {
            const uint8_t c = sheet.letter[sheet.Index(x, y)];
            // Darkness acts only on the share the letter leaves open, 255 - c, so the sum stays
            // within a byte. With T as a product scaled by 255, c = 0 and darkness 191 give 191
            // and a mask of 64, while c = 255 gives 255 and a mask of 0.
            const uint8_t covered = static_cast<uint8_t>(c + T[255 - c][sheet.dark[sheet.Index(x, y)]]);
            // The image is the colour scaled by letter coverage alone; shadow and outline stay
            // black here and show only through the mask.
            for (int k = 0; k < 3; ++k) image[k] = T[colour[k]][c];
            std::fill(mask, mask + 3, static_cast<uint8_t>(255 - covered));
        }
    }
}

void FillSprite(DIBSurface& surface, const CoverageSheet& sheet, std::span<const uint32_t> colours) {
    static constexpr uint32_t kDefaultColours[] = {kWhite};
    if (colours.empty()) colours = kDefaultColours;
    // Colours beyond kMaxStringSpriteColours are dropped without an error, and the width check
    // below counts only those that remain.
    colours = colours.first(std::min(colours.size(), kMaxStringSpriteColours));
    // Computed in 64 bits and checked before it is narrowed: a 50-pixel sheet with 3 colours needs
    // 50 * 3 * 2 = 300 pixels.
    const int64_t width = int64_t{sheet.width} * static_cast<int64_t>(colours.size()) * 2;
    if (width > kMaxSurfaceWidth || sheet.height > kMaxImageSide) Refuse("文字列スプライトが大きすぎます。");
    if (!ReplacePicture(surface, static_cast<int32_t>(width), sheet.height)) return;
    for (size_t j = 0; j < colours.size(); ++j) FillCell(surface, sheet, static_cast<int32_t>(j), colours[j]);
    // Set after the picture is replaced, and from the limited list, so the count matches the cells
    // actually filled.
    surface.cellCount = static_cast<int32_t>(colours.size());
}

// Offsets and form come from the window, but the font in use decides whether there is a shadow at
// all.
TextShadow SpriteShadow(bool on) {
    TextShadow shadow = WindowShadow(TextWin());
    shadow.on = on;
    return shadow;
}

// Room for the shadow on both sides an offset may point to.
struct ShadowRoom {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The size grows by the whole offset, while the origin moves only for a negative one. An offset of
// (-3, 2) gives left 3, top 0, width 3, height 2: letters start at x = 3 and their shadow at x =
// 0. Without the offset form, one extra column on the right is enough.
ShadowRoom RoomFor(const TextShadow& shadow) {
    if (!shadow.on) return {};
    if (!shadow.offsetForm) return {0, 0, 1, 0};
    return {std::max(0, -shadow.dx), std::max(0, -shadow.dy), std::abs(shadow.dx), std::abs(shadow.dy)};
}

void RenderLine(DIBSurface& surface, std::span<const uint32_t> colours, std::string_view text, const SpriteFont& font,
                int32_t mode) {
    if (text.empty()) Refuse("文字列スプライトの文字列が空です。");
    if (font.fontWidth < 1 || font.fontHeight < 1 || font.xPitch < 1)
        Refuse("文字列スプライトの文字の大きさが正しくありません。");
    // The cells below are views into this string, so it has to live until the last one is
    // rasterised.
    const std::string padded = PadEnglishText(text, TextWin().englishMode);
    // Half-width bytes share a cell two by two, as a fixed-pitch face sets them.
    const std::vector<std::string_view> cells = SplitCells(padded, true);
    const TextShadow shadow = SpriteShadow(font.shadow);
    const ShadowRoom room = RoomFor(shadow);
    const GlyphStyle style = GlyphStyleFor(mode);
    const int32_t margin = style == GlyphStyle::Outline ? kOutlineMargin : 0;
    // The last glyph may be wider than its pitch: 5 cells at pitch 20 with a 24-pixel font need
    // 100 + 4 = 104 pixels, plus shadow room and margin. A pitch wider than the font adds nothing.
    const int64_t width = static_cast<int64_t>(cells.size()) * font.xPitch + std::max(0, font.fontWidth - font.xPitch) +
                          room.width + margin;
    const int64_t height = int64_t{font.fontHeight} + room.height + margin;
    // Tested on the 64-bit sizes before they are narrowed, so long text or a huge pitch is refused
    // before the sheet is allocated.
    if (width > kMaxImageSide || height > kMaxImageSide) Refuse("文字列スプライトが大きすぎます。");
    CoverageSheet sheet(static_cast<int32_t>(width), static_cast<int32_t>(height));
    const GlyphFont glyphFont{font.face, font.fontWidth, font.fontHeight, font.bold, false, style};
    for (size_t k = 0; k < cells.size(); ++k)
        StampCell(sheet, RasteriseCell(glyphFont, cells[k]), room.left + static_cast<int32_t>(k) * font.xPitch, room.top);
    CastShadow(sheet, shadow);
    FillSprite(surface, sheet, colours);
}

// --- The window-like layout of the sprite commands ---

struct SheetLayout {
    // Window and sheet are held by reference and have to outlive the layout; column and line are
    // the only members that change as text is laid.
    const TextWindow& window;
    CoverageSheet& sheet;
    GlyphFont font;
    bool vertical = false;
    bool rubyOn = false;
    int32_t left = 0;
    int32_t top = 0;
    int32_t column = 0;
    int32_t line = 0;

    // Callers test this before laying a cell, so text past the last line is dropped here, whereas
    // the text window itself raises a script error.
    bool PageFull() const { return line >= LinesPerPage(window, vertical); }
    CellPoint Here() const { return CellPosition(window, column, line, vertical, rubyOn, left, top); }
    void NewLine() {
        ++line;
        column = 0;
    }
};

void StampRuby(SheetLayout& layout, std::string_view reading, const RubyPlace& place) {
    // Ruby darkening goes into the dark plane as a fixed value one pixel right of strong letter
    // pixels, apart from the window-style shadow that CastShadow adds later.
    const GlyphFont rubyFont = RubyFont(layout.window, layout.vertical);
    CoverageSheet& sheet = layout.sheet;
    ForEachRubyGlyph(layout.window, reading, place, [&](std::string_view character, int32_t x, int32_t y) {
        const GlyphCell& cell = RasteriseCell(rubyFont, character);
        StampCell(sheet, cell, x, y);
        if (!layout.window.shadow) return;
        for (int32_t j = 0; j < cell.height; ++j)
            for (int32_t i = 0; i < cell.width; ++i) {
                const int64_t px = int64_t{x} + i + 1, py = int64_t{y} + j;
                if (cell.At(i, j) > kRubyShadowThreshold && sheet.Inside(px, py))
                    Raise(sheet.dark, sheet.Index(px, py), kQuarteringDarkness);
            }
    });
}

// Lays one cell and breaks the line where the prohibited-character rule asks for it.
void LayCell(SheetLayout& layout, std::string_view text, size_t next, std::string_view cell) {
    // Taken before the column moves on, as it is the place of this cell and not of the next.
    const CellPoint at = layout.Here();
    StampCell(layout.sheet, RasteriseCell(layout.font, cell), at.x, at.y);
    ++layout.column;
    const TextWindow& window = layout.window;
    const std::string ahead = LookAhead(text, next, layout.rubyOn);
    const int32_t run =
        window.kinsokuOff ? 0 : ProhibitedRunBytes(ahead, window.lineStartProhibited, window.lineEndProhibited);
    // The distance used once this cell is laid: after 3 cells at pitch 20 it is 60. The break is
    // therefore made ahead of the next cell, with that cell's prohibited run counted in.
    const int64_t along = int64_t{PitchAlong(window, layout.vertical)} * layout.column;
    if (!RunFitsOnLine(window, layout.vertical, run, along)) layout.NewLine();
}

struct RubyGroup {
    std::string_view base;
    std::string_view reading;
    size_t end = 0;  // the byte after ')'
};

// For "(AB/cd)" with open at 0, the slash is at 3 and the close at 6: base "AB", reading "cd", end
// 7. A plain byte search is enough because '/' and ')' are below 0x40, where no second byte of a
// Shift-JIS character lies. A missing mark gives no group, and the caller then lays '(' as an
// ordinary character.
std::optional<RubyGroup> ReadRubyGroup(std::string_view text, size_t open) {
    const size_t slash = text.find('/', open + 1);
    if (slash == std::string_view::npos) return std::nullopt;
    const size_t close = text.find(')', slash + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return RubyGroup{text.substr(open + 1, slash - open - 1), text.substr(slash + 1, close - slash - 1), close + 1};
}

void LayRubyGroup(SheetLayout& layout, std::string_view text, const RubyGroup& group) {
    const TextWindow& window = layout.window;
    const std::vector<std::string_view> baseCells = SplitCells(group.base, false);
    const int32_t pitch = PitchAlong(window, layout.vertical);
    const int64_t baseSpan = static_cast<int64_t>(baseCells.size()) * pitch;
    const RubySize size = RubySizeOf(window);
    const int64_t readingSpan = static_cast<int64_t>(SplitCells(group.reading, false).size()) *
                                (layout.vertical ? size.height : size.width);
    // Saved before the base is laid, since LayCell moves the column and may start a new line; the
    // reading belongs where the base began.
    const CellPoint start = layout.Here();
    // Each base cell looks ahead from the end of the group, so the reading and the remaining base
    // characters are not taken for following text.
    for (size_t k = 0; k < baseCells.size() && !layout.PageFull(); ++k)
        LayCell(layout, text, group.end, baseCells[k]);
    // The longer of the two sets the span: 2 base cells at pitch 24 make 48 pixels, but 6 reading
    // characters 12 wide need 72, so 72 is used.
    const RubyPlace place{start.x, start.y, static_cast<int32_t>(std::max(baseSpan, readingSpan)), layout.vertical};
    StampRuby(layout, group.reading, place);
}

void LayText(SheetLayout& layout, std::string_view text) {
    for (size_t i = 0; i < text.size() && !layout.PageFull();) {
        const char c = text[i];
        // A backslash breaks the line like a line feed. Breaks at the very start are dropped so
        // that no blank line opens the sprite; once anything is laid or a line is begun, empty
        // lines are kept.
        if (c == '\n' || c == '\\') {
            if (layout.column != 0 || layout.line != 0) layout.NewLine();
            ++i;
            continue;
        }
        if (c == '(' && layout.rubyOn) {
            if (std::optional<RubyGroup> group = ReadRubyGroup(text, i)) {
                LayRubyGroup(layout, text, *group);
                i = group->end;
                continue;
            }
        }
        // In English mode two single bytes can share a cell, so the index moves on by what the
        // cell took and not by one character.
        const size_t bytes = CellBytesAt(text, i, layout.window.englishMode);
        LayCell(layout, text, i + bytes, text.substr(i, bytes));
        i += bytes;
    }
}

// The sheet covers the window's whole box, however short the text. With 20 characters at pitch 24
// and a 26-pixel font, the width is 480 + 2 plus the shadow room and the margin of 2. The size
// checks come first, so a zero or negative setting never reaches the allocation.
CoverageSheet WindowSheet(const TextWindow& window, const TextShadow& shadow) {
    if (window.fontWidth < 1 || window.fontHeight < 1 || window.xPitch < 1 || window.yPitch < 1 ||
        window.charsPerLine < 1 || window.lines < 1) {
        Refuse("文字列スプライトの文字の大きさが正しくありません。");
    }
    const ShadowRoom room = RoomFor(shadow);
    const int64_t width = int64_t{window.charsPerLine} * window.xPitch + std::max(0, window.fontWidth - window.xPitch) +
                          room.width + kSheetMargin;
    const int64_t height = int64_t{window.lines} * window.yPitch + std::max(0, window.fontHeight - window.yPitch) +
                           room.height + kSheetMargin;
    if (width > kMaxImageSide || height > kMaxImageSide) Refuse("文字列スプライトが大きすぎます。");
    return CoverageSheet(static_cast<int32_t>(width), static_cast<int32_t>(height));
}

void MarkStringSprite(DIBSurface& surface, size_t colourCount) {
    // The reset comes first so that it cannot undo the fields set below.
    SurfaceReset(surface);
    surface.isStringSprite = 1;
    surface.transMode = kTransMaskBeside;
    surface.cellCount = static_cast<int32_t>(std::max<size_t>(colourCount, 1));
    surface.cellDelay = kStringSpriteCellDelay;
    surface.animMode = kAnimStill;
    surface.animStart = platform::TickCount();
}

}  // namespace

void StringSprite(DIBSurface& surface, std::span<const uint32_t> colours, std::string_view text, int32_t fontWidth,
                  int32_t fontHeight, int32_t xPitch, int32_t mode) {
    // Only the three sizes are replaced by the arguments; face, weight and shadow stay as
    // configured.
    SpriteFont font = ConfiguredSpriteFont();
    font.fontWidth = fontWidth;
    font.fontHeight = fontHeight;
    font.xPitch = xPitch;
    RenderLine(surface, colours, text, font, mode);
}

void StringSpriteDefault(DIBSurface& surface, std::span<const uint32_t> colours, std::string_view text, int32_t mode) {
    RenderLine(surface, colours, text, ConfiguredSpriteFont(), mode);
}

void RenderStringSpriteTag(DIBSurface& surface, const StringSpriteTag& tag) {
    // A tag without its own mode follows the window's current mojitype.
    const int32_t mode = tag.extra.value_or(TextWin().mojitype);
    if (tag.sized) StringSprite(surface, tag.colours, tag.text, tag.fontWidth, tag.fontHeight, tag.xPitch, mode);
    else StringSpriteDefault(surface, tag.colours, tag.text, mode);
}

void ParseStringSpriteText(std::string_view text, int spriteNumber, std::span<const uint32_t> colours) {
    // Checked before anything is drawn, as the number later indexes the sprite surfaces directly.
    if (!IsSpriteNumber(spriteNumber)) Refuse("スプライト番号が範囲外です。");
    const TextWindow& window = TextWin();
    const TextShadow shadow = WindowShadow(window);
    CoverageSheet sheet = WindowSheet(window, shadow);
    const ShadowRoom room = RoomFor(shadow);
    const bool vertical = window.verticalNow;
    const GlyphFont font{std::string(CurrentFace(window)), window.fontWidth, window.fontHeight, window.bold, vertical,
                         GlyphStyle::Smooth};
    // Letters start at the shadow room's left and top, so a shadow pointing left or up still falls
    // inside the sheet.
    SheetLayout layout{window, sheet, font, vertical, RubyIsOn(window, text), room.left, room.top, 0, 0};
    LayText(layout, text);
    CastShadow(sheet, shadow);
    DIBSurface& surface = Sprites().surfaces[static_cast<size_t>(spriteNumber)];
    // Has to come before FillSprite, which carries the string-sprite mark over to the new picture;
    // resetting afterwards would act on the finished one.
    MarkStringSprite(surface, colours.size());
    FillSprite(surface, sheet, colours);
    InvalidateSprite(spriteNumber);
}

}  // namespace zent
