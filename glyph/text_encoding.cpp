/*
 * Reads text one character at a time in Shift-JIS or UTF-8, giving the code to query, the bytes to
 * skip and the width in half-width cells. The face cutters use the same readers, so a name is
 * shortened at a character boundary before it goes into a font request. Built-in messages and
 * default names are converted to the chosen encoding here too.
 */
#include "glyph/text_encoding.h"

#include "glyph/failure.h"
#include "platform/system/codepage.h"

namespace glyph {
namespace {

constexpr size_t kFaceLimit = 31;

// Narrower than the code page's own lead range on purpose: F0-FC stand alone here.
bool StartsTwoByteCharacter(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF); }

TextCharacter ReadShiftJis(const std::string& text, size_t index) {
    const auto lead = static_cast<unsigned char>(text[index]);
    if (!StartsTwoByteCharacter(lead)) return {platform::CharCode::Cp932(lead), 1, 1};
    // operator[] at size() is the NUL, so a lead byte at the end pairs with it.
    const auto trail = static_cast<unsigned char>(text[index + 1]);
    // Bytes 0x82 0xA0 become code 0x82A0, two bytes long and two cells wide.
    return {platform::CharCode::Cp932(static_cast<uint32_t>(lead) << 8 | trail), 2, 2};
}

[[noreturn]] void FailDecoding(size_t index) {
    throw GlyphFailure("UTF-8 decode error: invalid byte sequence at byte " + std::to_string(index));
}

struct SequenceShape {
    int32_t length;
    char32_t leadBits;
    char32_t smallest;  // anything below is an overlong form
};

SequenceShape ShapeOf(unsigned char lead, size_t index) {
    if (lead < 0x80) return {1, lead, 0};
    if ((lead & 0xE0) == 0xC0) return {2, lead & 0x1Fu, 0x80};
    if ((lead & 0xF0) == 0xE0) return {3, lead & 0x0Fu, 0x800};
    if ((lead & 0xF8) == 0xF0) return {4, lead & 0x07u, 0x10000};
    // Continuation bytes 0x80 to 0xBF and leads from 0xF8 up match no shape.
    FailDecoding(index);
}

TextCharacter ReadUtf8(const std::string& text, size_t index) {
    const SequenceShape shape = ShapeOf(static_cast<unsigned char>(text[index]), index);
    char32_t codePoint = shape.leadBits;
    for (int32_t k = 1; k < shape.length; ++k) {
        const size_t at = index + static_cast<size_t>(k);
        if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) FailDecoding(index);
        // Each continuation byte adds six bits: E3 81 82 goes from 3 to 0xC1 to 0x3042.
        codePoint = codePoint << 6 | (static_cast<unsigned char>(text[at]) & 0x3Fu);
    }
    if (codePoint < shape.smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        FailDecoding(index);
    }
    // ASCII takes one cell and everything longer takes two.
    return {platform::CharCode::Unicode(codePoint), shape.length, shape.length == 1 ? 1 : 2};
}

std::string CutShiftJisFace(const std::string& face) {
    size_t end = 0;
    while (end < face.size()) {
        const size_t next = end + static_cast<size_t>(ReadShiftJis(face, end).bytes);
        // Fifteen two-byte characters fill 30 bytes; a sixteenth would reach 32 and is left out
        // whole.
        if (next > kFaceLimit) break;
        end = next;
    }
    // A lone lead byte at the end counts as two and can push end one past the size; substr stops
    // at the real end.
    return face.substr(0, end);
}

std::string CutUtf8Face(const std::string& face) {
    size_t end = 0;
    size_t codeUnits = 0;
    while (end < face.size()) {
        const TextCharacter c = ReadUtf8(face, end);
        // Code points above 0xFFFF take two UTF-16 units.
        codeUnits += c.code.value > 0xFFFF ? 2 : 1;
        if (codeUnits > kFaceLimit) break;
        end += static_cast<size_t>(c.bytes);
    }
    return platform::Utf8ToCp932(face.substr(0, end));
}

}  // namespace

TextCharacter ReadCharacter(const std::string& text, size_t index, TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? ReadUtf8(text, index) : ReadShiftJis(text, index);
}

std::string LocalText(std::string_view utf8, TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? std::string(utf8) : platform::Utf8ToCp932(utf8);
}

std::string FaceForRequest(const std::string& face, TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? CutUtf8Face(face) : CutShiftJisFace(face);
}

}  // namespace glyph
