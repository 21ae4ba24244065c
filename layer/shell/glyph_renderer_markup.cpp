// The inline markup of the glyph renderer's text, read into a list of tokens before anything is
// drawn, so that a ruby's width is known when its base has been drawn.
#include <cstdlib>

#include "layer/shell/glyph_renderer.h"
#include "platform/system/ascii_text.h"
#include "platform/system/sjis_text.h"

namespace zent::morrow {
namespace {

// Half-width katakana, 0xA1 to 0xDF, lie between the two ranges and so are read as single bytes.
bool IsCp932Lead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF); }

bool IsHexDigit(char c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Walks the text once with a byte position. ReadOne picks a reader by the next character, and the
// reader moves past what it takes and appends tokens. The ruby phase decides whether "(", "/" and
// ")" are markup or plain characters. One reader serves one text, since Read moves the result out.
class MarkupReader {
public:
    MarkupReader(std::string_view text, bool utf8, bool ruby) : text_(text), utf8_(utf8), ruby_(ruby) {}

    // Stops at the first error; the tokens read before it stay in the result beside the message.
    GlyphMarkup Read() {
        while (!AtEnd() && markup_.error.empty()) ReadOne();
        return std::move(markup_);
    }

private:
    enum class RubyPhase { kNone, kBase, kRubyText };

    bool AtEnd() const { return at_ >= text_.size(); }
    // Past the end this gives '\0', so the readers can look ahead without a length check. A zero
    // byte in the text looks the same, which is why AtEnd is asked where the end itself matters.
    char Peek(std::size_t ahead = 0) const { return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0'; }
    uint8_t Byte(std::size_t ahead = 0) const { return static_cast<uint8_t>(Peek(ahead)); }

    void ReadOne() {
        const char c = Peek();
        // A backslash can also be the second byte of a code page 932 character, as in 0x83 0x5C.
        // ReadCharacter takes both bytes together, so such a byte does not reach this test.
        if (c == '\\' && Peek(1) == 'n') {
            at_ += 2;
            Push(GlyphTokenKind::kLineBreak);
        } else if (c == '%') {
            ++at_;
            ReadPercent();
        } else if (ruby_ && c == '(' && phase_ == RubyPhase::kNone) {
            ++at_;
            phase_ = RubyPhase::kBase;
            Push(GlyphTokenKind::kRubyOpen);
        } else if (c == '/' && phase_ == RubyPhase::kBase) {
            ++at_;
            phase_ = RubyPhase::kRubyText;
            // Taken before Push, so it is the index the new token will get. PushCharacter adds up
            // the ruby width there; an index stays valid when the vector grows, a pointer would
            // not.
            rubyText_ = markup_.tokens.size();
            Push(GlyphTokenKind::kRubyText);
        } else if (c == ')' && phase_ != RubyPhase::kNone) {
            ++at_;
            phase_ = RubyPhase::kNone;
            Push(GlyphTokenKind::kRubyClose);
        } else {
            ReadCharacter();
        }
    }

    void Push(GlyphTokenKind kind) {
        GlyphToken token;
        token.kind = kind;
        markup_.tokens.push_back(token);
    }

    void PushCharacter(platform::CharCode code, bool halfWidth, bool combining = false) {
        GlyphToken token;
        token.code = code;
        token.halfWidth = halfWidth;
        token.combining = combining;
        markup_.tokens.push_back(token);
        // Inside ruby text the character also counts toward the kRubyText token before it: three
        // full-width characters make rubyUnits 6 and rubyCharacters 3.
        if (phase_ != RubyPhase::kRubyText) return;
        GlyphToken& ruby = markup_.tokens[rubyText_];
        ruby.rubyUnits += halfWidth ? 1 : 2;
        ruby.rubyCharacters += 1;
    }

    void ReadCharacter() {
        if (utf8_) {
            ReadUtf8Character();
            return;
        }
        const uint8_t lead = Byte();
        // A lead byte that is the last byte of the text has no partner and falls through to the
        // single-byte case.
        if (IsCp932Lead(lead) && at_ + 1 < text_.size()) {
            PushCharacter(platform::CharCode::Cp932(static_cast<uint32_t>(lead) << 8 | Byte(1)), false);
            at_ += 2;
            return;
        }
        PushCharacter(platform::CharCode::Cp932(lead), true);
        ++at_;
    }

    // A sequence cut off by the end of the text is dropped.
    void ReadUtf8Character() {
        const uint8_t lead = Byte();
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (at_ + length > text_.size()) {
            at_ = text_.size();
            return;
        }
        char32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        // Each further byte adds six bits: 0xE3 0x81 0x82 starts as 3, becomes 0xC1 and ends as
        // 0x3042.
        for (std::size_t i = 1; i < length; ++i) code = code << 6 | (Byte(i) & 0x3F);
        at_ += length;
        PushUnicode(code);
    }

    void PushUnicode(char32_t code) {
        // ASCII and the half-width forms U+FF61 to U+FF9F are half width. U+3099 and U+309A, the
        // combining voiced sound marks, are flagged to be drawn over the character before.
        const bool halfWidth = code < 0x80 || (code >= 0xFF61 && code <= 0xFF9F);
        PushCharacter(platform::CharCode::Unicode(code), halfWidth, code == 0x3099 || code == 0x309A);
    }

    // The one character after a "%" that stands for itself.
    void ReadLiteral(char c) {
        if (c == 'S' || c == 's') {
            ++at_;
            PushCharacter(platform::CharCode::Cp932(';'), true);
        } else if (c == 'C' || c == 'c') {
            ++at_;
            PushCharacter(platform::CharCode::Cp932(','), true);
        } else {
            // Going straight to ReadCharacter skips the markup tests in ReadOne, so "%%" gives a
            // percent sign and "%(" a bracket that opens no ruby.
            ReadCharacter();
        }
    }

    void ReadPercent() {
        const char c = Peek();
        // A lone "%" at the end of the text yields no token and no error.
        if (AtEnd()) return;
        if (c == '#') {
            ++at_;
            ReadColourCode();
        } else if (c == 'P' || c == 'p' || c == 'G' || c == 'g') {
            ++at_;
            ReadPicture(c == 'G' || c == 'g');
        } else if (c == 'W' || c == 'w') {
            ++at_;
            ReadMove();
        } else {
            ReadLiteral(c);
        }
    }

    bool SixHexDigits(GlyphRgb& colour) {
        if (text_.size() - at_ < 6) {
            markup_.error = SJ("カラーコード指定の途中で終端に達しました。");
            return false;
        }
        // All six characters are consumed whatever they are. FF8000 gives 255, 128, 0.
        const unsigned long value = std::strtoul(std::string(text_.substr(at_, 6)).c_str(), nullptr, 16);
        at_ += 6;
        colour = {static_cast<uint8_t>(value >> 16 & 0xFF), static_cast<uint8_t>(value >> 8 & 0xFF),
                  static_cast<uint8_t>(value & 0xFF)};
        return true;
    }

    void ReadColourCode() {
        GlyphToken token;
        const char c = Peek();
        if (c == 'u') {
            ++at_;
            const std::size_t start = at_;
            while (!AtEnd() && IsHexDigit(Peek())) ++at_;
            const unsigned long code = std::strtoul(std::string(text_.substr(start, at_ - start)).c_str(), nullptr, 16);
            // The ";" is optional, but it is needed when the next character of the text is itself
            // a hex digit.
            if (Peek() == ';') ++at_;
            if (code <= 0x10FFFF) PushUnicode(static_cast<char32_t>(code));
            return;
        }
        // Without x or n the digits follow the "#" directly and set the text colour.
        token.kind = c == 'x'   ? GlyphTokenKind::kEdgeColour
                     : c == 'n' ? GlyphTokenKind::kGradientColour
                                : GlyphTokenKind::kTextColour;
        if (c == 'x' || c == 'n') ++at_;
        if (SixHexDigits(token.colour)) markup_.tokens.push_back(token);
    }

    int32_t Digits() {
        int32_t value = 0;
        while (IsAsciiDigit(Peek())) {
            // Stops growing once above 99999999, so the largest result is 999999999 and int32_t
            // cannot overflow. The remaining digits are still consumed.
            value = value > 99999999 ? value : value * 10 + (Peek() - '0');
            ++at_;
        }
        return value;
    }

    // A number, a "." and a cell, and an ending ":", all optional; the text must not end inside.
    void ReadPicture(bool memory) {
        GlyphToken token;
        token.kind = GlyphTokenKind::kPicture;
        token.memoryPicture = memory;
        if (AtEnd()) {
            markup_.error = SJ("スプライト指定の途中で終端に達しました。");
            return;
        }
        token.picture = Digits();
        if (Peek() == '.') {
            ++at_;
            if (AtEnd()) {
                markup_.error = SJ("スプライト指定の途中で終端に達しました。");
                return;
            }
            token.cell = Digits();
        }
        // The ":" separates the number from text that starts with a digit: "%P12:3" is picture 12
        // followed by the character 3.
        if (Peek() == ':') ++at_;
        markup_.tokens.push_back(token);
    }

    double Decimal() {
        const std::size_t start = at_;
        if (Peek() == '-' || Peek() == '+') ++at_;
        while (IsAsciiDigit(Peek()) || Peek() == '.') ++at_;
        // The loop takes any run of digits and dots, while atof stops at a second dot: "1.2.3" is
        // consumed whole and gives 1.2. An empty run gives 0.
        return std::atof(std::string(text_.substr(start, at_ - start)).c_str());
    }

    void ReadMove() {
        GlyphToken token;
        token.kind = GlyphTokenKind::kMoveOnce;
        if (Peek() == 'e') {
            ++at_;
            Push(GlyphTokenKind::kMoveEnd);
            return;
        }
        if (Peek() == 'g') {
            ++at_;
            token.kind = GlyphTokenKind::kMoveEach;
        }
        token.across = Decimal();
        // A comma right after the first number is read as the separator. Text that should show a
        // comma there can write it as "%C".
        if (Peek() == ',') {
            ++at_;
            token.down = Decimal();
        }
        markup_.tokens.push_back(token);
    }

    std::string_view text_;
    bool utf8_;
    bool ruby_;
    std::size_t at_ = 0;
    RubyPhase phase_ = RubyPhase::kNone;
    std::size_t rubyText_ = 0;
    GlyphMarkup markup_;
};

}  // namespace

GlyphMarkup ParseGlyphMarkup(std::string_view text, bool utf8, bool ruby) {
    return MarkupReader(text, utf8, ruby).Read();
}

}  // namespace zent::morrow
