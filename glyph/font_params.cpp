/*
 * Turns the comma-separated parameter string of one call into a FontParams. The string is first
 * cut into fields, the number of fields then decides what each position means, and the number,
 * style and face helpers convert them. Failures leave as GlyphFailure, so a caller gets a complete
 * result or none.
 */
#include "glyph/font_params.h"

#include <limits>

#include "glyph/failure.h"
#include "platform/system/ascii_text.h"

namespace glyph {
namespace {

constexpr const char* kDefaultFace = "ＭＳ ゴシック";

std::string FaceOrDefault(const std::string& field, TextEncoding encoding) {
    return field.empty() ? LocalText(kDefaultFace, encoding) : field;
}

[[noreturn]] void FailFieldCount(size_t count, TextEncoding encoding) {
    throw GlyphFailure(LocalText("フォントのDLLに渡したパラメータ数が不正です。: ", encoding) + std::to_string(count));
}

}  // namespace

std::vector<std::string> SplitOnComma(const char* text) {
    std::vector<std::string> fields;
    const char* at = text;
    while (*at != '\0') {
        const char* end = at;
        while (*end != '\0' && *end != ',') ++end;
        fields.emplace_back(at, end);
        // Stepping over the comma lets an empty middle field survive, so "a,,b" gives three
        // fields, while the end of the text stops the loop.
        at = *end == ',' ? end + 1 : end;
    }
    return fields;
}

StyleFlags ParseStyleLetters(const std::string& field) {
    auto has = [&](char letter) { return field.find(letter) != std::string::npos; };
    return {has('b'), has('i'), has('s'), has('u'), has('r'), has('n')};
}

int32_t ParseInt32Strict(const std::string& field) {
    size_t at = field.empty() || (field[0] != '+' && field[0] != '-') ? 0 : 1;
    const bool negative = at == 1 && field[0] == '-';
    if (at == field.size()) throw GlyphFailure("conversion " + field);
    int64_t magnitude = 0;
    bool overflow = false;
    for (; at < field.size(); ++at) {
        if (!zent::IsAsciiDigit(field[at])) throw GlyphFailure("conversion " + field);
        magnitude = magnitude * 10 + (field[at] - '0');
        // Past 2^31 the value fits neither sign; stop growing so a long run cannot wrap.
        if (magnitude > int64_t{1} << 31) {
            overflow = true;
            magnitude = int64_t{1} << 31;
        }
    }
    // The magnitude 2147483648 is let through the loop because it is valid with a minus sign;
    // without one, the range check below rejects it.
    const int64_t value = negative ? -magnitude : magnitude;
    if (overflow || value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min()) {
        throw GlyphFailure("Error: overflow " + field);
    }
    return static_cast<int32_t>(value);
}

FontParams ParseFontParams(const char* params, TextEncoding encoding) {
    const std::vector<std::string> fields = SplitOnComma(params);
    const size_t n = fields.size();
    // The last field is the text, so a comma inside it shifts the count: "20,20,a,b" reads a as
    // the face and b as the text.
    if (n < 3 || n == 6 || n > 8) FailFieldCount(n, encoding);
    FontParams out;
    out.width = ParseInt32Strict(fields[0]);
    out.height = ParseInt32Strict(fields[1]);
    if (n >= 4) out.face = FaceOrDefault(fields[2], encoding);
    if (n >= 5) out.style = ParseStyleLetters(fields[3]);
    if (n >= 7) {
        out.rubyWidth = ParseInt32Strict(fields[4]);
        out.rubyHeight = ParseInt32Strict(fields[5]);
    }
    if (n == 8) out.rubyFace = FaceOrDefault(fields[6], encoding);
    out.text = fields.back();
    return out;
}

}  // namespace glyph
