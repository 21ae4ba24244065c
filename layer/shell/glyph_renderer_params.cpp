// The parameter text of the glyph renderer: width, height, face, style letters, text.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "layer/shell/glyph_renderer.h"
#include "platform/system/codepage.h"
#include "platform/system/sjis_text.h"
#include "platform/window/message_box.h"

namespace zent::morrow {
namespace {

// Longest face name, counted in bytes and not in characters.
constexpr std::size_t kFaceBytes = 32;

// Parameter errors are not the game's: they name no window and carry the caption "エラー".
void ParameterError(const std::string& cp932Text) { platform::ShowMessageBox(cp932Text, SJ("エラー")); }

std::string ParameterMessage(const char* utf8Detail) {
    return SJ("フォントのDLLのパラメータが不正です。") + SJ(utf8Detail);
}

// Reading position shared by reference among the field readers; each leaves it where the next must
// start. It only views the text, which has to outlive it.
struct Cursor {
    std::string_view text;
    std::size_t at = 0;

    bool AtEnd() const { return at >= text.size(); }
    char Peek() const { return AtEnd() ? '\0' : text[at]; }
    bool Take(char c) {
        // The AtEnd test matters because Peek gives '\0' at the end, which alone could pass for a
        // real character.
        if (Peek() != c || AtEnd()) return false;
        ++at;
        return true;
    }
    // The field up to the next comma (the comma consumed); nothing when the text ends first.
    std::optional<std::string_view> Field() {
        // When no comma is left the position does not move.
        const std::size_t comma = text.find(',', at);
        if (comma == std::string_view::npos) return std::nullopt;
        const std::string_view field = text.substr(at, comma - at);
        at = comma + 1;
        return field;
    }
    // A "%d": optional sign and digits; 0 when there are none.
    int32_t Integer() {
        const std::size_t start = at;
        if (Peek() == '-' || Peek() == '+') ++at;
        while (!AtEnd() && Peek() >= '0' && Peek() <= '9') ++at;
        const long value = std::strtol(std::string(text.substr(start, at - start)).c_str(), nullptr, 10);
        // long may be wider than 32 bits, so the value is clamped before the cast; an oversized
        // number becomes the int32_t limit instead of wrapping.
        return static_cast<int32_t>(
            std::clamp<long>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    }
};

// "#RRGGBB" after a letter, when there is one; false when the text ends inside the six digits.
bool OptionalColour(Cursor& cursor, GlyphRgb& colour) {
    // No "#" counts as success and leaves the colour as it was, so defaults survive.
    if (!cursor.Take('#')) return true;
    if (cursor.text.size() - cursor.at < 6) return false;
    const unsigned long value = std::strtoul(std::string(cursor.text.substr(cursor.at, 6)).c_str(), nullptr, 16);
    cursor.at += 6;
    colour = {static_cast<uint8_t>(value >> 16 & 0xFF), static_cast<uint8_t>(value >> 8 & 0xFF),
              static_cast<uint8_t>(value & 0xFF)};
    return true;
}

// Each part may be left out: plain "r" keeps the defaults set by ReadStyle, "r(12" changes only
// the width and "r(12,8)" both. The comma inside the brackets is consumed here, so it does not end
// the style field.
void RubyArguments(Cursor& cursor, GlyphStyle& style) {
    if (!cursor.Take('(')) return;
    style.rubyCharWidth = cursor.Integer();
    if (cursor.Take(',')) style.rubySize = cursor.Integer();
    cursor.Take(')');
}

enum class LetterResult { kRead, kBadColour };

LetterResult ReadStyleLetter(char letter, Cursor& cursor, GlyphStyle& style) {
    switch (letter) {
        case 'b': style.bold = true; break;
        case 'i': style.italic = true; break;
        case 's': style.strikeOut = true; break;
        case 'u': style.underline = true; break;
        case 'd': style.underline = style.dashedUnderline = true; break;
        case 'n': style.antialiased = false; break;
        case 'r':
            style.ruby = true;
            RubyArguments(cursor, style);
            break;
        case 'g':
            style.gradient = true;
            // The mode letters are capitals because small s and t are style letters of their own:
            // "gS" is a striped gradient, "gs" a smooth one plus strike-out.
            if (cursor.Take('S')) style.gradientMode = GradientMode::kStripe;
            else if (cursor.Take('T')) style.gradientMode = GradientMode::kTwoTone;
            // Looked at before OptionalColour consumes the "#". The flag is the only way to tell a
            // given white from the default white.
            if (cursor.Peek() == '#') style.gradientColourGiven = true;
            if (!OptionalColour(cursor, style.gradientColour)) return LetterResult::kBadColour;
            break;
        case 'e':
        case 'p':
            style.edge = true;
            // Once p has been seen the second form stays, so "pe" and "ep" give the same result.
            style.edgeSecondForm = style.edgeSecondForm || letter == 'p';
            if (!OptionalColour(cursor, style.edgeColour)) return LetterResult::kBadColour;
            break;
        case 'z':
            style.zPass = true;
            // A z directly after the first belongs to it: "zz#FF0000" is one letter with a double
            // edge and a red zColour.
            if (cursor.Take('z')) style.doubleEdge = true;
            if (!OptionalColour(cursor, style.zColour)) return LetterResult::kBadColour;
            break;
        case 'f': style.mirrored = true; break;
        case 'c': style.edgelessPictures = true; break;
        case 'U': style.utf8 = true; break;
        case 'l': style.linePitch = cursor.Integer(); break;
        case 't': style.placement = GlyphPlacement::kLineTop; break;
        case 'm':
            // t wins over m in either order.
            if (style.placement != GlyphPlacement::kLineTop) style.placement = GlyphPlacement::kHalfway;
            break;
        default: break;  // x (a plain rendering needs no size for it) and unknown letters
    }
    return LetterResult::kRead;
}

// The style field up to its comma; false after its message.
bool ReadStyle(Cursor& cursor, GlyphParameters& params) {
    GlyphStyle& style = params.style;
    // Defaults from the text size, set before the letters are read so that "r(...)" can replace
    // them. The division truncates: width 25 and height 25 both give 12.
    style.rubyCharWidth = static_cast<int32_t>(params.width * 0.5f);
    style.rubySize = params.height / 2;
    // An empty style is allowed, but its closing comma is required even when no text follows.
    while (!cursor.Take(',')) {
        if (cursor.AtEnd()) {
            ParameterError(ParameterMessage("フォントスタイル指定が異常です。"));
            return false;
        }
        const char letter = cursor.text[cursor.at++];
        if (ReadStyleLetter(letter, cursor, style) == LetterResult::kBadColour) {
            ParameterError(ParameterMessage("カラーコードが異常です。"));
            return false;
        }
    }
    // Without the letter r the size goes back to 0; rubyCharWidth keeps its default.
    if (!style.ruby) style.rubySize = 0;
    return true;
}

bool ReadFace(Cursor& cursor, GlyphParameters& params) {
    const std::string_view rest = cursor.text.substr(cursor.at);
    const std::size_t comma = rest.find(',');
    if (comma != std::string_view::npos && comma <= kFaceBytes) {
        params.face = std::string(rest.substr(0, comma));
        cursor.at += comma + 1;
        return true;
    }
    // A comma within so short a rest would have been accepted above, so there is none at all and
    // the style field is missing. With a longer rest, the name itself exceeds the limit.
    if (rest.size() <= kFaceBytes) {
        ParameterError(ParameterMessage("フォントスタイル指定が異常です。"));
        return false;
    }
    ParameterError(ParameterMessage("フォント名") + std::string(platform::SjisPrefix(rest, kFaceBytes + 1)) +
                   SJ("が異常です。"));
    return false;
}

}  // namespace

// Reads the fields strictly in order with one cursor: width, height, face, style, then everything
// left as the text, which may therefore contain commas. The first failure shows one message and
// ends the reading.
std::optional<GlyphParameters> ParseGlyphParameters(const char* text) {
    if (text == nullptr) {
        ParameterError(SJ("フォントのDLLにパラメータを渡していません。"));
        return std::nullopt;
    }
    Cursor cursor{text};
    GlyphParameters params;
    const std::optional<std::string_view> width = cursor.Field();
    if (!width) {
        ParameterError(ParameterMessage("1番目に幅を指定してください。"));
        return std::nullopt;
    }
    const std::optional<std::string_view> height = cursor.Field();
    if (!height) {
        ParameterError(ParameterMessage("2番目に高さを指定してください。"));
        return std::nullopt;
    }
    params.width = static_cast<float>(std::atof(std::string(*width).c_str()));
    params.height = std::atoi(std::string(*height).c_str());
    // A zero size is derived from the other one: "0,40" gives width 20 and "20,0" gives height 40.
    // Both zero stay zero. This has to come before ReadStyle, which takes the ruby defaults from
    // these values.
    if (params.width == 0) params.width = static_cast<float>(params.height) / 2;
    if (params.height == 0) params.height = static_cast<int32_t>(params.width * 2);
    if (!ReadFace(cursor, params) || !ReadStyle(cursor, params)) return std::nullopt;
    params.text = std::string(cursor.text.substr(cursor.at));
    return params;
}

EdgeThickness EdgeThicknessFor(float width, bool doubleEdge) {
    const float spread = (width * 14.634146f + 292.68292f) * (2.0f * width + 50.0f) * (1.0f / 74000.0f);
    // The whole part of the spread becomes thousandths plus 100. Width 50 gives a spread of about
    // 2.08, so 2100: 2 pixels and a fraction of 100.
    const int32_t v = static_cast<int32_t>(std::floor(spread)) * 1000 + 100;
    EdgeThickness edge;
    // At least 1100, so even small text gets a one-pixel edge. The double edge adds 800, which
    // raises the fraction from 100 to 900 but leaves the whole pixels alone.
    edge.thousandths = std::max(1100, v) + (doubleEdge ? 800 : 0);
    // Only the pixels are capped: width 100 gives 5100 thousandths, 4 pixels and still a fraction
    // of 100.
    edge.pixels = std::min(edge.thousandths / 1000, 4);
    edge.fraction = edge.thousandths % 1000;
    return edge;
}

int32_t GlyphMargin(const GlyphParameters& params) {
    const int32_t t = EdgeThicknessFor(params.width, params.style.doubleEdge).pixels;
    // The two edges add up: at width 50 each takes 2 pixels, so both together need 4. zPass
    // without doubleEdge adds no room.
    return (params.style.doubleEdge ? t : 0) + (params.style.edge ? t : 0);
}

GlyphRgb GradientPartner(GlyphRgb text) {
    // Each pair holds the text colour to compare with, then its gradient partner.
    static constexpr GlyphRgb kPairs[][2] = {
        {{255, 255, 255}, {255, 255, 255}}, {{57, 154, 247}, {247, 251, 255}}, {{24, 56, 140}, {132, 210, 255}},
        {{231, 121, 33}, {255, 235, 206}},  {{24, 28, 24}, {206, 203, 206}},   {{231, 178, 24}, {255, 255, 132}},
        {{181, 77, 74}, {231, 190, 189}},   {{123, 93, 222}, {239, 227, 255}},
    };
    auto distance = [&](const GlyphRgb& c) {
        // The bytes are promoted to int before subtracting, so negative differences are kept and
        // squared.
        const int32_t dr = c.r - text.r, dg = c.g - text.g, db = c.b - text.b;
        return dr * dr + dg * dg + db * db;
    };
    // On equal distance the earlier pair wins. For 200, 100, 40 the nearest is 231, 121, 33 at
    // 1451, ahead of 181, 77, 74 at 2046, so the partner is 255, 235, 206.
    const auto* best = std::min_element(std::begin(kPairs), std::end(kPairs),
                                        [&](const auto& a, const auto& b) { return distance(a[0]) < distance(b[0]); });
    return (*best)[1];
}

}  // namespace zent::morrow
