/*
 * Turns the text of an image tag into an ImageTag without loading a picture. One TagCursor is
 * handed by reference from reader to reader, and each leaves it on the first character it did not
 * use, so the readers must run in the order of the tag: options block, transparency part with its
 * cells, then the file name. A file name that starts with '>' is read a second time as colour
 * bands. Malformed input goes to the error helpers, which do not return, so a reader carries on
 * only with values that passed its checks.
 */
#include "host/graphics/surfaces/image_tag.h"

#include <algorithm>
#include <limits>

#include "host/core/engine/fatal_error.h"
#include "host/core/script/readers.h"
#include "host/core/script/variables.h"
#include "host/graphics/surfaces/dib_surface.h"
#include "platform/system/ascii_text.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

[[noreturn]] void TagError() { FatalScriptError(SJ("タグエラー"), SJ("タグの指定がおかしいです。")); }
[[noreturn]] void BandsError() { FatalScriptError(SJ("エラー"), SJ("グラフィックファイルのタグ指定>が間違っています。")); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Reads the tag left to right; '\0' stands for the end.
struct TagCursor {
    std::string_view text;
    size_t pos = 0;

    char Peek(size_t ahead = 0) const { return pos + ahead < text.size() ? text[pos + ahead] : '\0'; }
    bool Eat(char c) {
        if (Peek() != c) return false;
        ++pos;
        return true;
    }
    // HexColour can move `pos` past the end of a short tag, and substr would throw there without
    // this clamp.
    std::string_view Rest() const { return text.substr(std::min(pos, text.size())); }

    // A decimal number, saturated to 32 bits; nothing when no digit follows.
    std::optional<int32_t> Number(bool allowSign) {
        size_t start = pos;
        bool negative = allowSign && Peek() == '-';
        if (allowSign && (Peek() == '-' || Peek() == '+')) ++pos;
        if (!IsAsciiDigit(Peek())) {
            // A sign without a digit after it is given back, so the caller finds the cursor where
            // it was.
            pos = start;
            return std::nullopt;
        }
        // The value is capped after each digit, so the 64-bit sum cannot overflow however long the
        // number is: "99999999999" gives 2147483647, and with an allowed minus sign -2147483647.
        int64_t value = 0;
        while (IsAsciiDigit(Peek())) value = std::min<int64_t>(value * 10 + (text[pos++] - '0'), std::numeric_limits<int32_t>::max());
        return static_cast<int32_t>(negative ? -value : value);
    }
    int32_t NumberOr(void (*fail)(), bool allowSign = false) {
        std::optional<int32_t> n = Number(allowSign);
        // `fail` must not return, since the next line reads the number without another test.
        if (!n) fail();
        return *n;
    }
    void Expect(char c, void (*fail)()) {
        if (!Eat(c)) fail();
    }
    // "#rrggbb" at the cursor, checked digit by digit like every colour of a script.
    uint32_t HexColour() {
        // The caller has already seen the '#', so pos + 1 is at most the text length and substr
        // does not throw. A tag that ends early leaves zero bytes in the buffer, which still ends
        // as a C string.
        char six[7] = {};
        text.substr(pos + 1, 6).copy(six, 6);
        uint32_t colour = ParseHexColour(six);
        pos += 7;
        return colour;
    }
};

// Starts just after the '<'. Options may come in any order, and a repeated one replaces the
// earlier value: "<b128 rgb255,0,0>" gives brightness 128 and filter 255, 0, 0. Numbers take no
// sign here, so a '-' is a tag error.
ImageTagOptions ReadOptions(TagCursor& c) {
    ImageTagOptions options;
    for (;;) {
        char ch = c.Peek();
        if (ch == ' ' || ch == '\t' || ch == ',') {
            ++c.pos;
        } else if (ch == '>') {
            ++c.pos;
            return options;
        } else if (Lower(ch) == 'r' && Lower(c.Peek(1)) == 'g' && Lower(c.Peek(2)) == 'b') {
            c.pos += 3;
            std::array<int32_t, 3> rgb{};
            for (size_t i = 0; i < rgb.size(); ++i) {
                if (i) c.Expect(',', TagError);
                rgb[i] = c.NumberOr(TagError);
            }
            options.filter = rgb;
        } else if (Lower(ch) == 'b') {
            ++c.pos;
            options.brightness = c.NumberOr(TagError);
        } else {
            TagError();  // also a block that never closes
        }
    }
}

// Starts just after the inner '<' and takes the closing '>' too. Entries beyond the cell count are
// dropped: with two cells, "100,200,300>" keeps 100 and 200.
std::vector<int32_t> ReadDelayList(TagCursor& c, int32_t cellCount) {
    std::vector<int32_t> delays;
    do {
        delays.push_back(c.NumberOr(TagError));
    } while (c.Eat(','));
    c.Expect('>', TagError);
    // Animation reads one delay per cell: a short list would leave cells without one.
    if (delays.size() < static_cast<size_t>(cellCount)) TagError();
    delays.resize(static_cast<size_t>(cellCount));
    return delays;
}

// Starts after the '/' and leaves the closing ';' for ReadTransparency, whose loop ends on it.
// "/3,160,2;" gives three cells, delay 160 and mode 2, while "/3;" gives three still cells.
CellTiming ReadCells(TagCursor& c) {
    CellTiming cells;
    cells.count = c.NumberOr(TagError);
    // Checked before the delay list is read, because the count becomes the size of that list.
    if (cells.count < 1 || cells.count > kMaxImageSide) TagError();
    if (c.Peek() == ';') {
        cells.delay = kStillCellDelay;
        cells.mode = kAnimStill;
        return cells;
    }
    c.Expect(',', TagError);
    if (c.Eat('<')) {
        cells.delays = ReadDelayList(c, cells.count);
        cells.delay = -1;
    } else {
        cells.delay = c.NumberOr(TagError);
    }
    c.Expect(',', TagError);
    cells.mode = c.NumberOr(TagError);
    // Still mode overrides the delay that was just read, including the -1 of a delay list.
    if (cells.mode == kAnimStill) cells.delay = kStillCellDelay;
    return cells;
}

StringSpriteTag ReadStringSprite(TagCursor& c) {
    StringSpriteTag sprite;
    if (c.Eat('/')) {
        sprite.sized = true;
        sprite.fontWidth = c.NumberOr(TagError, true);
        c.Expect(',', TagError);
        sprite.fontHeight = c.NumberOr(TagError, true);
        c.Expect(',', TagError);
        // The pitch is the step from letter to letter: "/24,24,2;" gives 26, and a negative
        // spacing draws the letters closer together.
        sprite.xPitch = sprite.fontWidth + c.NumberOr(TagError, true);
        if (c.Eat(',')) sprite.extra = c.NumberOr(TagError, true);
        c.Expect(';', TagError);
    }
    while (c.Peek() == '#' && sprite.colours.size() < kMaxStringSpriteColours) sprite.colours.push_back(c.HexColour());
    if (sprite.colours.empty()) FatalScriptError(SJ("エラー"), SJ("画像タグ:sの次は色指定#rrggbbです。"));
    // A '$' without a digit straight after it is ordinary text and stays in the string. After "$n"
    // the text is the variable's value alone.
    if (c.Peek() == '$' && IsAsciiDigit(c.Peek(1))) {
        ++c.pos;
        sprite.text = StringValue(c.NumberOr(TagError));
    } else {
        sprite.text = std::string(c.Rest());
    }
    return sprite;
}

ColourBands ReadColourBands(std::string_view fileName) {
    // Position 1 skips the '>' that the caller has tested.
    TagCursor c{fileName, 1};
    ColourBands bands;
    bands.width = c.NumberOr(BandsError);
    c.Expect(',', BandsError);
    bands.height = c.NumberOr(BandsError);
    c.Expect(',', BandsError);
    if (c.Peek() != '#') BandsError();
    if (bands.width < 1 || bands.height < 1 || bands.width > kMaxImageSide || bands.height > kMaxImageSide) BandsError();
    while (c.Peek() == '#') {
        // Tested before the colour is read, so 32 colours pass and a 33rd ends the script.
        if (bands.colours.size() == kMaxColourBands) FatalScriptError(SJ("エラー"), SJ("矩形塗りつぶしの数は32個までです"));
        bands.colours.push_back(c.HexColour());
    }
    return bands;
}

// The letter after ':' and what belongs to it, then the cells up to the ';' before the file
// name; a string sprite takes the rest of the tag.
void ReadTransparency(TagCursor& c, ImageTag& tag) {
    while (c.Peek() == ' ' || c.Peek() == '\t') ++c.pos;
    // Unlike the options block, these letters are matched in lower case only.
    char letter = c.Peek();
    ++c.pos;
    switch (letter) {
    case 'l': tag.transMode = kTransTopLeft; break;
    case 'a': tag.transMode = kTransMaskBeside; break;
    case 'c': tag.transMode = kTransOpaque; break;
    case 'r': tag.transMode = kTransTopRight; break;
    case '#':
        // Steps back because HexColour expects the cursor on the '#'.
        --c.pos;
        tag.transMode = kTransColourKey;
        tag.keyColour = c.HexColour();
        break;
    case '!': {
        int32_t index = c.NumberOr(TagError);
        if (index > 255) TagError();
        tag.transMode = kTransColourKey;
        tag.keyIndex = index;
        break;
    }
    case 'm': {
        // The mask name runs up to the first '/' or ';'. The cursor stays on that character so
        // that the loop below can read cells after the mask, or end.
        size_t end = c.text.find_first_of("/;", c.pos);
        if (end == std::string_view::npos) TagError();
        tag.maskFile = std::string(c.text.substr(c.pos, end - c.pos));
        tag.transMode = kTransOpaque;  // mode 1 once the mask is joined to the picture
        c.pos = end;
        break;
    }
    // Returns before the search for ';', since a string sprite's text may hold that character
    // itself.
    case 's': tag.stringSprite = ReadStringSprite(c); return;
    default: TagError();
    }
    while (!c.Eat(';')) {
        // Peek answers '\0' for good at the end of the text, so without this test a tag lacking
        // its ';' would loop forever.
        if (c.Peek() == '\0') TagError();
        if (c.Eat('/')) tag.cells = ReadCells(c);
        else ++c.pos;
    }
}

}  // namespace

ImageTag ParseImageTag(std::string_view text) {
    TagCursor c{text};
    ImageTag tag;
    if (c.Eat('<')) tag.options = ReadOptions(c);
    if (c.Eat(':')) {
        ReadTransparency(c, tag);
        // The string sprite has used up the tag, so `fileName` stays empty.
        if (tag.stringSprite) return tag;
    }
    tag.fileName = std::string(c.Rest());
    if (!tag.fileName.empty() && tag.fileName[0] == '>') tag.bands = ReadColourBands(tag.fileName);
    return tag;
}

}  // namespace zent
