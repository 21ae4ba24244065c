// The plug-in's own text renderer: one parameter text (size, face, style letters, then the text
// with inline markup) drawn into a B, G, R, A buffer with edges, ruby, colour changes and
// picture glyphs. The `font` effect and ZTZTdrawfont draw through it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gdi/fonts.h"

namespace zent::morrow {

struct GlyphRgb {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
    bool operator==(const GlyphRgb&) const = default;
};

enum class GradientMode { kSmooth, kStripe, kTwoTone };
enum class GlyphPlacement { kBaseline, kLineTop, kHalfway };

// The style letters of the parameter text.
struct GlyphStyle {
    bool bold = false;
    bool italic = false;
    bool strikeOut = false;
    bool underline = false;
    bool dashedUnderline = false;
    bool antialiased = true;
    bool ruby = false;
    int32_t rubyCharWidth = 0;
    int32_t rubySize = 0;
    bool gradient = false;
    GradientMode gradientMode = GradientMode::kSmooth;
    bool gradientColourGiven = false;
    GlyphRgb gradientColour;
    bool edge = false;
    bool edgeSecondForm = false;  // the letter p: a lower coverage raises the edge
    GlyphRgb edgeColour{0, 0, 0};
    bool zPass = false;
    bool doubleEdge = false;
    GlyphRgb zColour{0, 0, 0};
    bool mirrored = false;          // f
    bool edgelessPictures = false;  // c
    bool utf8 = false;
    int32_t linePitch = 100;
    GlyphPlacement placement = GlyphPlacement::kBaseline;
};

struct GlyphParameters {
    float width = 0;
    int32_t height = 0;
    std::string face;
    GlyphStyle style;
    std::string text;
};

// Reads the parameter text; a malformed one shows its message (caption "エラー") and gives
// nothing.
std::optional<GlyphParameters> ParseGlyphParameters(const char* params);

struct EdgeThickness {
    int32_t thousandths = 0;
    int32_t pixels = 0;    // at most 4
    int32_t fraction = 0;  // thousandths beyond the whole pixels
};
EdgeThickness EdgeThicknessFor(float width, bool doubleEdge);

// Room left of and above the text for the edges.
int32_t GlyphMargin(const GlyphParameters& params);

// The gradient colour that goes with a text colour: the partner of the nearest listed colour.
GlyphRgb GradientPartner(GlyphRgb text);

enum class GlyphTokenKind {
    kCharacter,
    kLineBreak,
    kTextColour,
    kEdgeColour,
    kGradientColour,
    kPicture,
    kMoveOnce,   // %W
    kMoveEach,   // %Wg
    kMoveEnd,    // %We
    kRubyOpen,   // "(" with ruby on
    kRubyText,   // "/" inside a ruby group
    kRubyClose,  // ")" inside a ruby group
};

struct GlyphToken {
    GlyphTokenKind kind = GlyphTokenKind::kCharacter;
    platform::CharCode code;
    bool halfWidth = false;  // counts once toward a ruby's width, a full-width character twice
    bool combining = false;  // drawn over the previous character without advancing
    GlyphRgb colour;
    bool memoryPicture = false;  // %G: "@EMOJI" + number; %P: host sprite
    int32_t picture = 0;
    int32_t cell = 0;
    double across = 0;  // %W: pen and line moves in widths and heights
    double down = 0;
    int32_t rubyUnits = 0;  // kRubyText: the ruby text's width in half-width units
    int32_t rubyCharacters = 0;
};

struct GlyphMarkup {
    std::vector<GlyphToken> tokens;
    std::string error;  // code page 932; set when the text ends inside a code
};
GlyphMarkup ParseGlyphMarkup(std::string_view text, bool utf8, bool ruby);

// Draws into width x height pixels of B, G, R, A (top row first, rows 4 x width bytes), which
// the caller has cleared; returns the margin at which the pen started, left and top.
std::pair<int32_t, int32_t> DrawGlyphText(uint8_t* buffer, int32_t width, int32_t height, const char* params);

// Puts a drawn buffer into host sprite `sprite` with its top-left at (x, y): over a masked
// sprite by the merge rule, onto an unmasked one as it is.
void DrawGlyphBufferIntoSprite(int32_t sprite, int32_t x, int32_t y, const uint8_t* buffer, int32_t width,
                               int32_t height);

}  // namespace zent::morrow
