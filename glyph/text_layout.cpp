/*
 * Walks the marked-up text once with a byte index, drawing as it goes. Step handles line breaks
 * and wrapping, then passes the character to an escape, ruby or drawing method, which moves the
 * index past what it used. They share a state with the pen position, current font and cell sizes;
 * ruby changes the font-related part for a while and CloseRuby puts it back from the parameters.
 * Line widths are gathered on the way because the decorations are drawn only after the last
 * character.
 */
#include "glyph/text_layout.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "glyph/failure.h"

namespace glyph {
namespace {

// Sizes come straight from a script: pen arithmetic saturates instead of wrapping.
int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// y is the top of the whole line and yOffset the distance down to the band being drawn.
// extraAdvance is added after each character or sprite and is nonzero only while ruby is being
// spread.
struct TextLayoutState {
    int32_t x = 0;
    int32_t y = 0;
    Pen pen;
    int32_t cellWidth = 0;
    int32_t yOffset = 0;
    int32_t linePitch = 0;
    bool inRuby = false;
    int32_t rubyBaseStart = 0;
    int32_t rubyBaseEnd = 0;
    int32_t extraAdvance = 0;
    std::vector<int32_t> lineWidths;
};

// One call's text, its fonts and its canvas, walked byte by byte.
class Layout {
public:
    Layout(const Canvas& canvas, const FontParams& params, FontRecord& mainFont, FontRecord& rubyFont,
           TextEncoding encoding)
        : canvas_(canvas), params_(params), text_(params.text), main_(mainFont), ruby_(rubyFont), encoding_(encoding) {
        s_.pen.font = &main_;
        s_.pen.format = params.style.noAntialias ? platform::GlyphFormat::Mono : platform::GlyphFormat::Gray65;
        s_.pen.cellHeight = params.height;
        s_.cellWidth = params.width;
        s_.yOffset = params.rubyHeight;
        // Ruby height is reserved on every line: height 24 with ruby height 10 gives a pitch of
        // 34, and main text starts 10 rows down.
        s_.linePitch = Saturate(int64_t{params.height} + params.rubyHeight);
    }

    bool Run() {
        while (i_ < text_.size()) {
            if (!Step()) return false;
        }
        // The last line has no break to record it, so its width goes in here, even when it is
        // empty; it has to pair with the current y. The decorations of all lines use the colour in
        // force at the end.
        s_.lineWidths.push_back(s_.x);
        DrawLineDecorations(canvas_, {&s_.lineWidths, s_.y, s_.linePitch, s_.yOffset, params_.height, params_.style,
                                      s_.pen.colour});
        return true;
    }

private:
    [[noreturn]] void Fail(const char* utf8Message) const { throw GlyphFailure(LocalText(utf8Message, encoding_)); }

    void EndLine(int32_t width) {
        s_.lineWidths.push_back(width);
        s_.x = 0;
        s_.y = Saturate(int64_t{s_.y} + s_.linePitch);
    }

    bool Step() {
        const char c = text_[i_];
        // Tested before wrapping, so a newline right at the edge ends the line once, not twice.
        if (c == '\n') {
            EndLine(s_.x);
            ++i_;
            return true;
        }
        // The character that crossed the edge is already drawn, cut at the edge.
        if (s_.x >= canvas_.width && !s_.inRuby) EndLine(canvas_.width);
        if (c == '%') return Escape();
        if (c == '(' && params_.style.ruby && !s_.inRuby) {
            OpenRuby();
        } else if (c == '/' && s_.inRuby) {
            StartRubyText();
        } else if (c == ')' && s_.inRuby) {
            CloseRuby();
        } else {
            return DrawCharacter(ReadCharacter(text_, i_, encoding_));
        }
        return true;
    }

    bool Escape() {
        ++i_;
        const char d = text_[i_];  // the NUL when the text ends here
        switch (d) {
            case '%':
            case '(':
            case ')': return DrawCharacter({platform::CharCode::Cp932(static_cast<unsigned char>(d)), 1, 1});
            case '#': SetColour(); return true;
            case 'P':
            case 'p': DrawSprite(); return true;
            case '\0': Fail("終端に達しました。");
            default: Fail("不明な命令です。");
        }
    }

    void SetColour() {
        // i_ is on the # and six characters must follow. A non-hex one ends the number early, yet
        // all six are skipped: 12zzzz gives 0x000012.
        if (i_ + 6 >= text_.size()) Fail("色指定の途中で終端に達しました。");
        uint32_t value = 0;
        for (size_t k = 1; k <= 6; ++k) {
            const int digit = HexDigit(text_[i_ + k]);
            if (digit < 0) break;
            value = value << 4 | static_cast<uint32_t>(digit);
        }
        s_.pen.colour = {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
        i_ += 7;
    }

    static int HexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // The first byte is taken whatever it is, so a letter there fails the conversion.
    int32_t ReadNumber() {
        std::string digits(1, text_[i_++]);
        while (i_ < text_.size() && text_[i_] >= '0' && text_[i_] <= '9') digits += text_[i_++];
        return ParseInt32Strict(digits);
    }

    void DrawSprite() {
        ++i_;
        if (i_ >= text_.size()) Fail("スプライト指定の途中で終端に達しました。");
        const int32_t sprite = ReadNumber();
        int32_t cell = 0;
        // A dot that ends the text is not taken as a separator and is drawn as a character.
        if (i_ + 1 < text_.size() && text_[i_] == '.') {
            ++i_;
            cell = ReadNumber();
        }
        const int32_t drawWidth = s_.cellWidth != 0 ? Saturate(2 * int64_t{s_.cellWidth}) : s_.pen.cellHeight;
        DrawSpriteGlyph(canvas_, s_.pen.colour, encoding_, sprite, cell, s_.x, BandTop(), drawWidth, s_.pen.cellHeight);
        Advance(drawWidth);
    }

    bool DrawCharacter(const TextCharacter& character) {
        if (!DrawGlyph(canvas_, s_.pen, character.code, s_.x, BandTop())) return false;
        int64_t advance = int64_t{s_.cellWidth} * character.units;
        // A cell width of 0 derives the advance from the height: at 24, a narrow character takes
        // 12 and a wide one 24.
        if (advance == 0) advance = character.units == 1 ? s_.pen.cellHeight / 2 : s_.pen.cellHeight;
        Advance(advance);
        i_ += static_cast<size_t>(character.bytes);
        return true;
    }

    int32_t BandTop() const { return Saturate(int64_t{s_.y} + s_.yOffset); }

    void Advance(int64_t step) { s_.x = Saturate(s_.x + step + s_.extraAdvance); }

    void OpenRuby() {
        ++i_;
        s_.inRuby = true;
        s_.rubyBaseStart = s_.x;
    }

    void StartRubyText() {
        ++i_;
        // Noted before SpreadRuby moves x, since both the spread and CloseRuby need to know where
        // the base ended.
        s_.rubyBaseEnd = s_.x;
        const size_t close = text_.find(')', i_);
        if (close == std::string::npos || close == i_) return;
        const int64_t k = static_cast<int64_t>(close - i_);
        SwitchFont(ruby_, 0);
        // k counts bytes, each taken as one ruby cell: 8 bytes at width 6 need 48, so over a
        // 74-wide base slack is -26.
        const int64_t slack = k * params_.rubyWidth - (int64_t{s_.rubyBaseEnd} - s_.rubyBaseStart);
        SpreadRuby(k, slack);
        s_.cellWidth = params_.rubyWidth;
        s_.pen.cellHeight = params_.rubyHeight;
    }

    // Narrower ruby spreads its shortfall over the gaps between its characters, half the
    // remainder before the first; wider ruby is centred over its base.
    void SpreadRuby(int64_t k, int64_t slack) {
        s_.extraAdvance = 0;
        s_.x = s_.rubyBaseStart;
        if (slack > 0) {
            s_.x = Saturate(s_.rubyBaseStart - slack / 2);
            return;
        }
        if (slack == 0) return;
        const int64_t gaps = k / 2 - 1;
        // Two or three bytes of ruby leave no gap to spread over: centre them instead.
        if (gaps == 0) {
            s_.x = Saturate(s_.rubyBaseStart + -slack / 2);
            return;
        }
        // With 8 bytes and slack -26 there are 3 gaps: each gets 8, and half of the remaining 2
        // moves the start right by 1.
        s_.extraAdvance = Saturate(-slack / gaps);
        s_.x = Saturate(s_.rubyBaseStart + (-slack % gaps) / 2);
    }

    void CloseRuby() {
        ++i_;
        s_.inRuby = false;
        // Text after the group continues from the end of the base, however far the ruby reached.
        s_.x = s_.rubyBaseEnd;
        SwitchFont(main_, params_.rubyHeight);
        s_.cellWidth = params_.width;
        s_.pen.cellHeight = params_.height;
        s_.extraAdvance = 0;
    }

    // BlitGlyph places glyphs by the ascent, so the metrics have to follow the font.
    void SwitchFont(FontRecord& record, int32_t yOffset) {
        s_.pen.font = &record;
        s_.yOffset = yOffset;
        SelectFontRecord(record);
    }

    const Canvas& canvas_;
    const FontParams& params_;
    const std::string& text_;
    FontRecord& main_;
    FontRecord& ruby_;
    TextEncoding encoding_;
    TextLayoutState s_;
    size_t i_ = 0;
};

}  // namespace

bool LayOutText(const Canvas& canvas, const FontParams& params, FontRecord& mainFont, FontRecord& rubyFont,
                TextEncoding encoding) {
    return Layout(canvas, params, mainFont, rubyFont, encoding).Run();
}

}  // namespace glyph
