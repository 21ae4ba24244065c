#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gdi/fonts.h"

namespace glyph {

// The one point where the two builds of the library differ: how the bytes of the parameter
// string (text, faces, and so every message that quotes them) are read.
enum class TextEncoding { ShiftJis, Utf8 };

// One character of the text to draw: the code the glyph query takes, its length in bytes and
// its width in half-width cells.
struct TextCharacter {
    platform::CharCode code;
    int32_t bytes = 1;
    int32_t units = 1;
};

// The character that starts at byte `index`. Shift-JIS takes the byte after a lead byte even
// when it is the terminating NUL; a broken UTF-8 sequence throws `GlyphFailure`.
TextCharacter ReadCharacter(const std::string& text, size_t index, TextEncoding encoding);

// A message or default text written here in UTF-8, in the build's encoding.
std::string LocalText(std::string_view utf8, TextEncoding encoding);

// A face name as the font layer takes it (code page 932), cut to the 31 characters a font
// description holds: bytes for Shift-JIS, UTF-16 code units for UTF-8, never half a character.
std::string FaceForRequest(const std::string& face, TextEncoding encoding);

}  // namespace glyph
