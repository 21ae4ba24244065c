// The glyph library's parameter string and the markup of its text, drawn as one `Font` call
// draws them onto a small transparent picture. The first byte picks the build's text encoding
// (Shift-JIS or UTF-8), the rest is the parameter string. Every input must draw or end in the
// library's own failure message; never a crash, a write outside the picture or a hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "glyph/font_entry.h"
#include "platform/window/window.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/glyph/glyph_canvas.h"

namespace {

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::InitDisplay(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // Sprite 1 stands for a picture a `%P1` escape draws; it is made anew as a call may not
    // change it.
    glyph::UseFakeSprites();
    glyph::TheFakeSprite().Make(6, 4, 2, data[0] & 2, 200);
    const glyph::TextEncoding encoding = data[0] & 1 ? glyph::TextEncoding::Utf8 : glyph::TextEncoding::ShiftJis;
    const std::string params(reinterpret_cast<const char*>(data + 1), size - 1);
    glyph::TestCanvas canvas(40, 24);
    glyph::DrawMarkedText(canvas.Data(), canvas.Width(), canvas.Height(), params.c_str(), encoding);
    return 0;
}
