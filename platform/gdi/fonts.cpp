/*
 * Finds and opens scalable fonts through FreeType, then measures, renders and draws single glyphs
 * or code page 932 text with them. Creation resolves the face name to an installed font, opens or
 * reuses its face, computes the metrics and makes FreeType sizes owned by that font alone. Every
 * glyph then takes one path: the character code is resolved to a code point, its outline is loaded
 * and styled in the face's slot, and the slot is rendered and copied out. Fonts made from the same
 * font file share the face and its slot, so one lock covers each load until its result has been
 * read, and the right size is activated before each load.
 */
#include "platform/gdi/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/gdi/font_mapping.h"
#include "platform/gdi/installed_fonts.h"
#include "platform/gdi/vertical_forms.h"
#include "platform/system/codepage.h"

namespace platform {
namespace {

// Cell height used when a request gives height 0.
constexpr int32_t kDefaultCellHeight = 16;
// Sizes come from scripts; past this a single glyph bitmap would be tens of megabytes.
constexpr int32_t kMaxFontPixels = 2048;
// Serves both as the weight from which a request counts as bold and as the weight from which a
// face already is bold.
constexpr int32_t kBoldWeight = 600;
constexpr FT_Fixed kOne = 0x10000;

// One open font file, shared by every font made from it for the rest of the run.
struct FaceRecord {
    FT_Face face = nullptr;
    // No value means the table has not been read yet; an empty map means it was read and gave no
    // vertical forms.
    std::optional<std::unordered_map<uint16_t, uint16_t>> verticalForms;  // read on first vertical use
};

struct FontSystem {
    FontSystem() {
        // A failed start leaves the pointer null, which Font::Create checks before it uses any
        // face.
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
    std::mutex lock;  // FreeType's library, faces and sizes are not safe to share between threads
    FT_Library library = nullptr;
    // Keyed by font file and face index. Entries are not removed, and the records sit behind
    // pointers, so the raw FaceRecord pointer in a font's state stays valid as the map grows.
    std::map<std::pair<std::string, int>, std::unique_ptr<FaceRecord>> faces;
    std::map<std::string, InstalledFont> resolved;  // by face, pitch and style asked for
};

// Never destroyed: a font held in a static may be released after static destruction.
FontSystem& Fonts() {
    static FontSystem* system = new FontSystem();
    return *system;
}

// Rounds halves up for a numerator of zero or more and a positive denominator: 7 / 2 gives (7 + 1)
// / 2 = 4. The 64-bit arguments leave room for font units multiplied by pixels.
int32_t RoundedDivision(int64_t numerator, int64_t denominator) {
    return static_cast<int32_t>((numerator + denominator / 2) / denominator);
}

// The lower bound of 1 keeps a tiny request from rounding down to a zero pixel size.
int32_t ClampPixels(int64_t pixels) { return static_cast<int32_t>(std::clamp<int64_t>(pixels, 1, kMaxFontPixels)); }

FT_Pos PixelsToUnits26(int32_t pixels) { return static_cast<FT_Pos>(pixels) * 64; }

// From 26.6 fixed point to whole pixels, halves upward: 96 is 1.5 pixels and gives (96 + 32) >> 6
// = 2.
int32_t Round26(FT_Pos value) { return static_cast<int32_t>((value + 32) >> 6); }

// Ascent and descent in font units. The line metrics are preferred to the Windows clipping
// metrics: the IPA faces put their em box there, so a cell of height h gets an em of h, as
// the faces they stand in for do.
struct VerticalExtent {
    int64_t ascent;
    // Counted downward from the baseline as a positive number, unlike the signed descender of the
    // hhea table.
    int64_t descent;
};

// Tries hhea, then OS/2, then a fixed 88 to 12 split of the em. An Ascender of 880 and a Descender
// of -120 give {880, 120}. A table whose sum is not positive is passed over, because ScaleFor
// divides by that sum. FreeType marks a missing OS/2 table with version 0xFFFF.
VerticalExtent FaceExtent(FT_Face face) {
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    if (hhea && hhea->Ascender - hhea->Descender > 0) return {hhea->Ascender, -hhea->Descender};
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        return {os2->usWinAscent, os2->usWinDescent};
    }
    return {face->units_per_EM * 88 / 100, face->units_per_EM * 12 / 100};
}

// The average width LOGFONT's width means: half the em in a Japanese fixed-pitch face.
int64_t AverageWidthUnits(FT_Face face) {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0) return os2->xAvgCharWidth;
    return face->units_per_EM / 2;
}

int64_t MaxAdvanceUnits(FT_Face face) {
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    return hhea && hhea->advance_Width_Max > 0 ? hhea->advance_Width_Max : face->max_advance_width;
}

// Either sign is enough, so a heavy face without the style flag is not emboldened a second time by
// Font::Create.
bool FaceIsBold(FT_Face face) {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (face->style_flags & FT_STYLE_FLAG_BOLD) return true;
    return os2 && os2->version != 0xFFFF && os2->usWeightClass >= kBoldWeight;
}

// A negative gap counts as none, which keeps the external leading from going below zero.
int64_t LineGapUnits(FT_Face face) {
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    return hhea ? std::max<int64_t>(0, hhea->Line_Gap) : 0;
}

// Pixel sizes and text metrics for a request, before any FreeType size exists.
struct Scale {
    int32_t xPpem = 0;
    int32_t yPpem = 0;
    TextMetrics metrics;
};

// A negative height asks for an em size, a positive one for the whole cell. With an em of 1000,
// ascent 1000 and descent 250, height -16 gives 16 pixels per em, ascent 16, descent 4 and cell
// 20; height 20 gives the same numbers from the other side. OpenFace has already refused faces
// with a zero em, by which this divides.
Scale ScaleFor(FT_Face face, const FontRequest& request) {
    const int64_t em = face->units_per_EM;
    const VerticalExtent extent = FaceExtent(face);
    Scale scale;
    TextMetrics& m = scale.metrics;
    if (request.height < 0) {
        // Widened before the sign is changed, since the lowest 32-bit value has no positive
        // counterpart.
        scale.yPpem = ClampPixels(-static_cast<int64_t>(request.height));
        m.ascent = RoundedDivision(extent.ascent * scale.yPpem, em);
        m.descent = RoundedDivision(extent.descent * scale.yPpem, em);
        m.height = m.ascent + m.descent;
    } else {
        m.height = ClampPixels(request.height == 0 ? kDefaultCellHeight : request.height);
        scale.yPpem = ClampPixels(RoundedDivision(m.height * em, extent.ascent + extent.descent));
        m.ascent = RoundedDivision(m.height * extent.ascent, extent.ascent + extent.descent);
        // Taken as the remainder, not rounded by itself, so ascent and descent add up exactly to
        // the cell height.
        m.descent = m.height - m.ascent;
    }
    const int64_t averageUnits = AverageWidthUnits(face);
    // A width stretches the face sideways on its own, and its sign is ignored. With an average of
    // 500 units in an em of 1000, width 8 gives 16 horizontal pixels per em whatever the height.
    // Width 0 keeps the natural proportions.
    if (request.width != 0) {
        const int64_t width = std::abs(static_cast<int64_t>(request.width));
        scale.xPpem = ClampPixels(RoundedDivision(width * em, averageUnits));
        m.averageCharWidth = static_cast<int32_t>(std::min<int64_t>(width, kMaxFontPixels));
    } else {
        scale.xPpem = scale.yPpem;
        m.averageCharWidth = RoundedDivision(averageUnits * scale.xPpem, em);
    }
    m.internalLeading = m.height - scale.yPpem;
    m.externalLeading = RoundedDivision(LineGapUnits(face) * scale.yPpem, em);
    m.maxCharWidth = RoundedDivision(MaxAdvanceUnits(face) * scale.xPpem, em);
    m.weight = request.weight == 0 ? kFontWeightNormal : request.weight;
    m.italic = request.italic;
    return scale;
}

// Characters that are full-width without a two-byte code page 932 form.
bool InWideRange(char32_t c) {
    static constexpr std::pair<char32_t, char32_t> kWide[] = {
        {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
        {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
        {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
        {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
    };
    return std::any_of(std::begin(kWide), std::end(kWide),
                       [c](auto range) { return c >= range.first && c <= range.second; });
}

// U+3042, for instance, becomes E3 81 82. Surrogates and values above 0x10FFFF are not checked
// here; Resolve turns them away before they can reach this.
std::string EncodeUtf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Full-width characters are the ones a vertical face stands upright.
bool IsFullWidth(char32_t c) {
    if (c < 0x80) return false;
    return Utf8ToCp932(EncodeUtf8(c)).size() == 2 || InWideRange(c);
}

struct ResolvedChar {
    char32_t codePoint = 0;
    bool fullWidth = false;
};

// Accepts one whole character: 0x82A0 becomes the bytes 82 A0 and gives U+3042, full-width because
// it took two bytes. A lead byte alone, a bad trail byte or a conversion to anything but one code
// point gives nothing.
std::optional<ResolvedChar> ResolveCp932(uint32_t code) {
    std::string bytes;
    if (code <= 0xFF) {
        if (IsSjisLeadByte(static_cast<unsigned char>(code))) return std::nullopt;
        bytes += static_cast<char>(code);
    } else {
        if (code > 0xFFFF || !IsSjisLeadByte(static_cast<unsigned char>(code >> 8)) || !IsSjisTrailByte(static_cast<unsigned char>(code & 0xFF))) {
            return std::nullopt;
        }
        bytes += static_cast<char>(code >> 8);
        bytes += static_cast<char>(code & 0xFF);
    }
    std::u32string converted = Cp932ToUtf32(bytes);
    if (converted.size() != 1) return std::nullopt;
    return ResolvedChar{converted[0], bytes.size() == 2};
}

// For Unicode input the width is worked out only on request, as it costs a code page conversion.
// Without needWidth a false fullWidth says nothing about the character, which does no harm because
// LoadOutline looks at it only for vertical fonts.
std::optional<ResolvedChar> Resolve(CharCode code, bool needWidth) {
    if (!code.unicode) return ResolveCp932(code.value);
    if (code.value > 0x10FFFF || (code.value >= 0xD800 && code.value <= 0xDFFF)) return std::nullopt;
    return ResolvedChar{code.value, needWidth && IsFullWidth(code.value)};
}

// Positive angles turn counter-clockwise with y up: 900 takes the point (1, 0) to (0, 1). The C++
// remainder keeps the sign, so the second step brings -900 to 2700 and lets the exact cases match
// negative angles too.
FT_Matrix Rotation(int32_t tenthsOfDegree) {
    int32_t turn = ((tenthsOfDegree % 3600) + 3600) % 3600;
    // Quarter turns stay exact so glyphs keep their hinted pixel grid.
    switch (turn) {
        case 0: return {kOne, 0, 0, kOne};
        case 900: return {0, -kOne, kOne, 0};
        case 1800: return {-kOne, 0, 0, -kOne};
        case 2700: return {0, kOne, -kOne, 0};
        default: break;
    }
    double radians = turn * 3.14159265358979323846 / 1800.0;
    auto fixed = [](double v) { return static_cast<FT_Fixed>(std::lround(v * kOne)); };
    return {fixed(std::cos(radians)), fixed(-std::sin(radians)), fixed(std::sin(radians)), fixed(std::cos(radians))};
}

// Row 0 is the top row for either sign of the pitch. With a negative pitch the rows are taken as
// stored bottom up, so in a bitmap of 3 rows the top one starts two row lengths into the buffer.
const uint8_t* BitmapRow(const FT_Bitmap& bitmap, unsigned row) {
    if (bitmap.pitch >= 0) return bitmap.buffer + static_cast<size_t>(row) * bitmap.pitch;
    return bitmap.buffer + static_cast<size_t>(bitmap.rows - 1 - row) * -bitmap.pitch;
}

// A rendered FreeType pixel as 0..255 coverage.
uint8_t CoverageAt(const FT_Bitmap& bitmap, unsigned row, unsigned column) {
    const uint8_t* line = BitmapRow(bitmap, row);
    // Eight pixels share a byte, leftmost in the highest bit: column 10 is read from byte 1 with
    // mask 0x20.
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) return (line[column >> 3] & (0x80 >> (column & 7))) ? 255 : 0;
    return line[column];
}

// Copies the slot's bitmap into rows that run from the top down and are padded to four bytes. The
// slot must have been rendered in the mode that matches the format, since mono rows are copied as
// packed bits.
GlyphBitmap ConvertBitmap(const FT_GlyphSlot slot, GlyphFormat format) {
    const FT_Bitmap& bitmap = slot->bitmap;
    GlyphBitmap out;
    out.format = format;
    out.metrics.blackBoxWidth = static_cast<int32_t>(bitmap.width);
    out.metrics.blackBoxHeight = static_cast<int32_t>(bitmap.rows);
    // A blank such as a space has no pixels; it returns a zero box and no bits, and Render still
    // fills in its advance.
    if (bitmap.width == 0 || bitmap.rows == 0) {
        out.metrics.blackBoxWidth = out.metrics.blackBoxHeight = 0;
        return out;
    }
    out.metrics.originX = slot->bitmap_left;
    out.metrics.originY = slot->bitmap_top;
    // Mono rows round up to 32 pixels, gray rows to 4: a width of 33 takes 8 bytes in mono, a
    // width of 5 takes 8 in gray.
    out.rowBytes = format == GlyphFormat::Mono ? static_cast<int32_t>((bitmap.width + 31) / 32 * 4)
                                               : static_cast<int32_t>((bitmap.width + 3) & ~3u);
    out.bits.assign(static_cast<size_t>(out.rowBytes) * bitmap.rows, 0);
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        uint8_t* target = out.bits.data() + static_cast<size_t>(row) * out.rowBytes;
        if (format == GlyphFormat::Mono) {
            std::copy_n(BitmapRow(bitmap, row), (bitmap.width + 7) / 8, target);
            continue;
        }
        // 255 becomes 64 and 128 becomes 32: the 65 levels of a gray glyph outline.
        for (unsigned column = 0; column < bitmap.width; ++column) {
            target[column] = static_cast<uint8_t>((CoverageAt(bitmap, row, column) * 64 + 127) / 255);
        }
    }
    return out;
}

}  // namespace

// The face record is borrowed from the font system, while the two sizes belong to this font and
// have to be freed through ReleaseSizes.
struct Font::State {
    FaceRecord* face = nullptr;
    FT_Size size = nullptr;
    FT_Size turnedSize = nullptr;  // x and y swapped, for glyphs a vertical face stands upright
    TextMetrics metrics;
    std::string family;
    bool vertical = false;
    bool emboldened = false;
    bool slanted = false;
    bool antialiased = true;
    int32_t escapement = 0;
    FT_Pos turnedAscent = 0;   // 26.6, the upright glyph's ascent on the pen's axis
    FT_Pos turnedAdvance = 0;  // 26.6, the vertical step of an upright glyph
};

namespace {

// Call with the font lock held, as freeing a size changes the shared face. The pointers are
// cleared so that a second call finds nothing to free.
void ReleaseSizes(Font::State& state) {
    if (state.size) FT_Done_Size(state.size);
    if (state.turnedSize) FT_Done_Size(state.turnedSize);
    state.size = state.turnedSize = nullptr;
}

// The new size must be made active first, because FT_Set_Pixel_Sizes acts on the face's active
// size. If a later step fails, size still holds the new object and the caller has to release it.
bool MakeSize(FT_Face face, int32_t xPpem, int32_t yPpem, FT_Size& size) {
    if (FT_New_Size(face, &size) != 0) {
        size = nullptr;
        return false;
    }
    return FT_Activate_Size(size) == 0 && FT_Set_Pixel_Sizes(face, xPpem, yPpem) == 0;
}

// Returns the face already open for this font file and index, or opens it. Bitmap-only faces are
// refused because the glyph path works on outlines, and a zero em because the metrics divide by
// it. Failures are not remembered, so a later request tries again.
FaceRecord* OpenFace(FontSystem& system, const InstalledFont& font) {
    auto key = std::make_pair(font.file, font.index);
    auto found = system.faces.find(key);
    if (found != system.faces.end()) return found->second.get();
    auto record = std::make_unique<FaceRecord>();
    if (FT_New_Face(system.library, font.file.c_str(), font.index, &record->face) != 0) return nullptr;
    if (!FT_IS_SCALABLE(record->face) || record->face->units_per_EM == 0) {
        FT_Done_Face(record->face);
        return nullptr;
    }
    return system.faces.emplace(key, std::move(record)).first->second.get();
}

std::optional<InstalledFont> FindFont(FontSystem& system, const std::string& utf8Face, uint8_t pitchAndFamily,
                                      bool bold, bool italic) {
    // Holds just what can change the answer: the face, the two pitch bits and the style. "MS
    // Gothic" in bold with pitch bits 1 becomes "MS Gothic", a line break and "1b".
    std::string key = utf8Face + '\n' + std::to_string(pitchAndFamily & 3) + (bold ? "b" : "") + (italic ? "i" : "");
    auto cached = system.resolved.find(key);
    if (cached != system.resolved.end()) return cached->second;
    std::optional<InstalledFont> found;
    // The candidates come best first, so the search stops at the first one installed. Any Japanese
    // font is the last resort, and that answer is cached under the requested name as well.
    for (const std::string& family : CandidateFamilies(utf8Face, pitchAndFamily)) {
        if ((found = FindInstalledFont(family, bold, italic))) break;
    }
    if (!found) found = FindAnyJapaneseFont(bold, italic);
    if (found) system.resolved.emplace(key, *found);
    return found;
}

// The table is asked for twice: once without a buffer to learn its length, then for its bytes. A
// missing or unreadable table is passed on as empty, and the result is kept either way, so each
// face is read once. Call with the font lock held.
const std::unordered_map<uint16_t, uint16_t>& VerticalForms(FaceRecord& record) {
    if (!record.verticalForms) {
        FT_ULong length = 0;
        std::vector<uint8_t> table;
        if (FT_Load_Sfnt_Table(record.face, TTAG_GSUB, 0, nullptr, &length) == 0 && length > 0) {
            table.resize(length);
            if (FT_Load_Sfnt_Table(record.face, TTAG_GSUB, 0, table.data(), &length) != 0) table.clear();
        }
        record.verticalForms = ReadVerticalSubstitutions(table);
    }
    return *record.verticalForms;
}

// Turns the outline a quarter to the left so that, in a line turned a quarter to the right,
// it stands upright, centred across the line and hanging from the pen.
void StandUpright(const Font::State& state, FT_GlyphSlot slot) {
    FT_Matrix quarterLeft = Rotation(900);
    FT_Outline_Transform(&slot->outline, &quarterLeft);
    const FT_Pos ascent = PixelsToUnits26(state.metrics.ascent);
    const FT_Pos descent = PixelsToUnits26(state.metrics.descent);
    FT_Outline_Translate(&slot->outline, state.turnedAscent, (ascent - descent - slot->advance.x) / 2);
}

// Loads the glyph into the face's slot as an outline in the font's own frame (pen at the
// origin, y up) with every synthesised style applied; gives the advance along the baseline.
std::optional<FT_Pos> LoadOutline(Font::State& state, const ResolvedChar& c, bool mono) {
    FT_Face face = state.face->face;
    const bool upright = state.vertical && c.fullWidth;
    // A character the face lacks gives glyph 0, so the face's missing-character shape is loaded
    // instead of failing.
    FT_UInt glyph = FT_Get_Char_Index(face, c.codePoint);
    if (upright) {
        const auto& forms = VerticalForms(*state.face);
        auto form = forms.find(static_cast<uint16_t>(glyph));
        // A substitute beyond the face's glyph count is ignored and the ordinary glyph stays.
        if (form != forms.end() && form->second < face->num_glyphs) glyph = form->second;
    }
    // Needed for every glyph: another font on the same face may have activated its own size since
    // the last load.
    if (FT_Activate_Size(upright ? state.turnedSize : state.size) != 0) return std::nullopt;
    // Embedded bitmaps are excluded because turning, shifting and slanting work on outlines.
    const FT_Int32 flags = FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Glyph(face, glyph, flags) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return std::nullopt;
    FT_GlyphSlot slot = face->glyph;
    // Emboldening also widens the slot's advance, so it has to come before the advance is read.
    if (state.emboldened) FT_GlyphSlot_Embolden(slot);
    FT_Pos advance = slot->advance.x;
    if (upright) {
        StandUpright(state, slot);
        advance = state.turnedAdvance;
    }
    // Done last, so an upright glyph is slanted as it lies in the line and not before its quarter
    // turn. The advance is unaffected.
    if (state.slanted) FT_GlyphSlot_Oblique(slot);
    return advance;
}

std::optional<GlyphBitmap> Render(Font::State& state, CharCode code, GlyphFormat format) {
    auto c = Resolve(code, state.vertical);
    if (!c) return std::nullopt;
    const bool mono = format == GlyphFormat::Mono;
    // Held until ConvertBitmap has copied the pixels, since the slot's bitmap lasts only until the
    // next load from this face.
    std::lock_guard<std::mutex> guard(Fonts().lock);
    auto advance = LoadOutline(state, *c, mono);
    if (!advance) return std::nullopt;
    FT_GlyphSlot slot = state.face->face->glyph;
    if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return std::nullopt;
    GlyphBitmap glyph = ConvertBitmap(slot, format);
    glyph.metrics.advanceX = Round26(*advance);
    return glyph;
}

// Keeps the larger of old and new coverage, so overlapping glyphs do not add up or erase each
// other: 100 drawn over 255 leaves 255. Pixels off the canvas are skipped one by one, and the
// 64-bit positions let text start far outside it.
void BlendMax(const FT_Bitmap& bitmap, const CoverageCanvas& canvas, int64_t left, int64_t top) {
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const int64_t y = top + row;
        if (y < 0 || y >= canvas.height) continue;
        uint8_t* line = canvas.topRow + y * canvas.rowStep;
        for (unsigned column = 0; column < bitmap.width; ++column) {
            const int64_t x = left + column;
            if (x < 0 || x >= canvas.width) continue;
            line[x] = std::max(line[x], CoverageAt(bitmap, row, column));
        }
    }
}

// The characters of code page 932 text, a lead byte kept with its trail byte.
std::vector<uint32_t> SplitCp932(std::string_view text) {
    std::vector<uint32_t> codes;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (IsSjisLeadByte(lead) && i + 1 < text.size()) {
            codes.push_back(static_cast<uint32_t>(lead) << 8 | static_cast<unsigned char>(text[++i]));
        } else {
            codes.push_back(lead);
        }
    }
    return codes;
}

}  // namespace

// Returns null when FreeType did not start, no font was found, or the face or a size could not be
// made.
std::unique_ptr<Font> Font::Create(const FontRequest& request) {
    FontSystem& system = Fonts();
    auto state = std::make_unique<State>();
    std::string_view face = request.face;
    state->vertical = !face.empty() && face.front() == '@';
    // The '@' asks for vertical writing and is no part of the installed name, so the lookup goes
    // without it.
    if (state->vertical) face.remove_prefix(1);
    const bool bold = request.weight >= kBoldWeight;

    std::lock_guard<std::mutex> guard(system.lock);
    if (!system.library) return nullptr;
    auto installed = FindFont(system, Cp932ToUtf8(face), request.pitchAndFamily, bold, request.italic);
    if (!installed) return nullptr;
    state->face = OpenFace(system, *installed);
    if (!state->face) return nullptr;
    FT_Face ftFace = state->face->face;

    const Scale scale = ScaleFor(ftFace, request);
    state->metrics = scale.metrics;
    state->metrics.fixedPitch = installed->fixedPitch || FT_IS_FIXED_WIDTH(ftFace);
    state->family = ftFace->family_name ? ftFace->family_name : "";
    // Styles are synthesised only where the chosen face lacks them; a face that is already bold or
    // italic is used as it is.
    state->emboldened = bold && !FaceIsBold(ftFace);
    state->slanted = request.italic && !(ftFace->style_flags & FT_STYLE_FLAG_ITALIC);
    state->antialiased = request.antialiased;
    state->escapement = request.escapement;
    bool sized = MakeSize(ftFace, scale.xPpem, scale.yPpem, state->size);
    if (sized && state->vertical) {
        const VerticalExtent extent = FaceExtent(ftFace);
        const int64_t em = ftFace->units_per_EM;
        // An upright glyph's height runs along the line, so it scales with the horizontal size.
        // With extent 880 and 120 in an em of 1000 and 12 horizontal pixels, the ascent is 11
        // pixels (704 in 26.6) and the step 12 (768).
        const int32_t ascent = RoundedDivision(extent.ascent * scale.xPpem, em);
        state->turnedAscent = PixelsToUnits26(ascent);
        state->turnedAdvance = PixelsToUnits26(RoundedDivision((extent.ascent + extent.descent) * scale.xPpem, em));
        sized = MakeSize(ftFace, scale.yPpem, scale.xPpem, state->turnedSize);
    }
    if (!sized) {
        // No Font exists yet whose destructor would free them, and one of the two sizes may
        // already have been made.
        ReleaseSizes(*state);
        return nullptr;
    }
    return std::unique_ptr<Font>(new Font(std::move(state)));
}

Font::Font(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Takes the font lock, which is not recursive, so a font must not be destroyed by code that
// already holds it.
Font::~Font() {
    std::lock_guard<std::mutex> guard(Fonts().lock);
    ReleaseSizes(*state_);
}

const TextMetrics& Font::Metrics() const { return state_->metrics; }

bool Font::Vertical() const { return state_->vertical; }

const std::string& Font::InstalledFamily() const { return state_->family; }

// Renders the glyph in gray and drops the pixels, so the box is that of the antialiased shape and
// may differ from a mono rendering.
std::optional<GlyphMetrics> Font::MeasureGlyph(CharCode code) const {
    auto glyph = Render(*state_, code, GlyphFormat::Gray65);
    if (!glyph) return std::nullopt;
    return glyph->metrics;
}

std::optional<GlyphBitmap> Font::RenderGlyph(CharCode code, GlyphFormat format) const {
    return Render(*state_, code, format);
}

// The three parts add up to the advance: origin 2, box 10 and advance 11 give a = 2, b = 10, c =
// -1, where the ink reaches one pixel past the advance.
std::optional<AbcWidths> Font::CharAbcWidths(CharCode code) const {
    auto metrics = MeasureGlyph(code);
    if (!metrics) return std::nullopt;
    AbcWidths widths;
    widths.a = metrics->originX;
    widths.b = metrics->blackBoxWidth;
    widths.c = metrics->advanceX - widths.a - widths.b;
    return widths;
}

// The point (x, y) is the top-left corner of the first cell, not the baseline. The result is the
// length along the baseline in pixels, the same whatever the escapement.
int32_t Font::DrawText(std::string_view cp932Text, const CoverageCanvas& canvas, int32_t x, int32_t y) const {
    State& state = *state_;
    const FT_Matrix turn = Rotation(state.escapement);
    const bool turned = turn.xx != kOne || turn.xy != 0 || turn.yx != 0 || turn.yy != kOne;
    const FT_Pos ascent = PixelsToUnits26(state.metrics.ascent);
    // Kept in 26.6 units and rounded once at the end, so fractions of a pixel do not build up into
    // an error over a long text.
    FT_Pos pen = 0;
    for (uint32_t code : SplitCp932(cp932Text)) {
        auto c = Resolve(CharCode::Cp932(code), state.vertical);
        // A code that does not resolve is skipped and leaves no gap, as the pen does not move.
        if (!c) continue;
        // Taken anew for each character, so other threads can use the fonts in between;
        // LoadOutline activates the size again each time.
        std::lock_guard<std::mutex> guard(Fonts().lock);
        auto advance = LoadOutline(state, *c, !state.antialiased);
        if (!advance) continue;
        FT_GlyphSlot slot = state.face->face->glyph;
        // Relative to the cell's top-left corner, y up, then turned about that corner.
        FT_Outline_Translate(&slot->outline, pen, -ascent);
        if (turned) FT_Outline_Transform(&slot->outline, &turn);
        // Moved before rendering, so a glyph that fails to render still takes up its space.
        pen += *advance;
        if (FT_Render_Glyph(slot, state.antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) continue;
        // The slot counts its top upward and the canvas counts rows downward, hence the
        // subtraction: with y = 10 and a bitmap top 5 below the cell's corner, bitmap_top is -5
        // and the first row is 15.
        BlendMax(slot->bitmap, canvas, int64_t{x} + slot->bitmap_left, int64_t{y} - slot->bitmap_top);
    }
    return Round26(pen);
}

// Gives names in code page 932. A family is listed under its Windows name if one of its installed
// names has an alias, otherwise under its own display name.
std::vector<std::string> ListFixedPitchJapaneseFaces() {
    std::vector<std::string> faces;
    for (const ListedFamily& family : ListJapaneseFixedPitchFamilies()) {
        std::string name = family.displayName;
        for (const std::string& installedName : family.names) {
            if (auto windowsFace = WindowsFaceForFamily(installedName)) {
                name = *windowsFace;
                break;
            }
        }
        std::string cp932 = Utf8ToCp932(name);
        if (Cp932ToUtf8(cp932) != name) continue;  // a menu could not show or pass it back
        faces.push_back(std::move(cp932));
    }
    // Different families can end up under one name. Sorting, here by byte value, puts equal names
    // side by side, which std::unique needs to drop the repeats.
    std::sort(faces.begin(), faces.end());
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    return faces;
}

}  // namespace platform
