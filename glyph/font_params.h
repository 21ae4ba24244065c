#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "glyph/text_encoding.h"

namespace glyph {

struct StyleFlags {
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool underline = false;
    bool ruby = false;
    bool noAntialias = false;
};

// What the parameter string of one call asks for; fields it does not name keep these values.
struct FontParams {
    int32_t width = 0;   // half-width cell and requested font width
    int32_t height = 0;  // main line band and requested font height
    StyleFlags style;
    std::string text;  // std::string keeps the NUL after the last byte readable
    std::string face;
    int32_t rubyWidth = 0;
    int32_t rubyHeight = 0;
    std::string rubyFace;
};

// Every comma separates fields; there is no quoting, and a comma at the very end adds no field.
std::vector<std::string> SplitOnComma(const char* text);

StyleFlags ParseStyleLetters(const std::string& field);

// An optional sign and decimal digits only, within int32; anything else throws `GlyphFailure`.
int32_t ParseInt32Strict(const std::string& field);

// Throws `GlyphFailure` for a field count the table does not know and for bad numbers.
FontParams ParseFontParams(const char* params, TextEncoding encoding);

}  // namespace glyph
