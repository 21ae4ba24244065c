#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Pitch-and-family bits as LOGFONT carries them: the low two bits give the pitch.
constexpr uint8_t kDefaultPitch = 0;
constexpr uint8_t kFixedPitch = 1;
constexpr uint8_t kVariablePitch = 2;

constexpr int32_t kFontWeightNormal = 400;
constexpr int32_t kFontWeightBold = 700;

// What a font is asked for, in the Windows meaning of each number.
struct FontRequest {
    std::string face;         // code page 932; a leading '@' asks for the vertical face
    int32_t height = 0;       // > 0 cell height (ascent + descent), < 0 character (em) height, 0 default
    int32_t width = 0;        // average (half-width) character width; 0 keeps the face's proportions
    int32_t escapement = 0;   // tenths of a degree counter-clockwise; turns the lines DrawText writes
    int32_t weight = 0;       // 0 = normal; 600 and above is bold, synthesised where the font has none
    bool italic = false;      // synthesised by slanting where the font has no italic
    bool antialiased = true;  // false: DrawText writes whole pixels only
    uint8_t pitchAndFamily = kDefaultPitch;
};

struct TextMetrics {
    int32_t height = 0;  // ascent + descent
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t internalLeading = 0;  // height - em height
    int32_t externalLeading = 0;
    int32_t averageCharWidth = 0;
    int32_t maxCharWidth = 0;
    int32_t weight = kFontWeightNormal;
    bool italic = false;
    bool fixedPitch = false;
};

// Pixels, y counted upward from the baseline, x rightward from the pen, in the font's own
// orientation (escapement does not turn them). An empty glyph such as a space has a 0 x 0
// black box.
struct GlyphMetrics {
    int32_t blackBoxWidth = 0;
    int32_t blackBoxHeight = 0;
    int32_t originX = 0;  // left edge of the black box
    int32_t originY = 0;  // top edge of the black box
    int32_t advanceX = 0;
    int32_t advanceY = 0;
};

// a + b + c is the advance: a before the black box, b its width, c after it.
struct AbcWidths {
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
};

enum class GlyphFormat {
    Gray65,  // one byte a pixel, 0..64, rows padded to 4 bytes
    Mono,    // one bit a pixel, first pixel in bit 7, rows padded to 4 bytes
};

// Black-box pixels, top row first, `rowBytes` apart.
struct GlyphBitmap {
    GlyphMetrics metrics;
    GlyphFormat format = GlyphFormat::Gray65;
    int32_t rowBytes = 0;
    std::vector<uint8_t> bits;
};

// A character as the engine names it: a code page 932 code (one byte, or lead byte << 8 |
// trail byte) or a Unicode code point.
struct CharCode {
    static constexpr CharCode Cp932(uint32_t code) { return {code, false}; }
    static constexpr CharCode Unicode(char32_t codePoint) { return {codePoint, true}; }
    uint32_t value = 0;
    bool unicode = false;
};

// An 8-bit coverage picture DrawText writes into. `topRow` is the first byte of the top row
// and `rowStep` the distance to the row below it (negative for bottom-up storage).
struct CoverageCanvas {
    uint8_t* topRow = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    ptrdiff_t rowStep = 0;
};

// A font ready for glyph queries, owned by whoever created it. Any thread may use any font:
// all glyph work is serialised inside the layer.
class Font {
public:
    // Nothing only when no usable font is installed at all: an unknown face falls back.
    static std::unique_ptr<Font> Create(const FontRequest& request);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const TextMetrics& Metrics() const;
    bool Vertical() const;
    // The installed family (UTF-8) that stands in for the requested face.
    const std::string& InstalledFamily() const;

    // Nothing when the code names no character (a lone lead byte, a broken pair).
    std::optional<GlyphMetrics> MeasureGlyph(CharCode code) const;
    std::optional<GlyphBitmap> RenderGlyph(CharCode code, GlyphFormat format) const;
    std::optional<AbcWidths> CharAbcWidths(CharCode code) const;

    // Writes code page 932 text with the top-left of its first cell at (x, y), turned by the
    // escapement about that point, like a white TextOut on black: each pixel keeps the larger
    // of its old and the new coverage (0..255). Returns the advance in pixels.
    int32_t DrawText(std::string_view cp932Text, const CoverageCanvas& canvas, int32_t x, int32_t y) const;

    struct State;

private:
    explicit Font(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Face names (code page 932) of the installed fixed-pitch Japanese fonts for a font menu,
// under the Windows face each stands in for where it stands in for one; no vertical faces.
std::vector<std::string> ListFixedPitchJapaneseFaces();

}  // namespace platform
