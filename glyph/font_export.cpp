/*
 * Exposes one unmangled C entry point that draws marked-up text into the caller's pixel buffer and
 * passes a returned failure to ShowFailure in the same encoding, which the build fixes at compile
 * time.
 */
#include <cstdint>

#include "glyph/font_entry.h"

#ifndef ORBALYN_UTF8
#error "Build the library with ORBALYN_UTF8 set to 0 (Shift-JIS text) or 1 (UTF-8 text)."
#endif

namespace {

constexpr glyph::TextEncoding kBuildEncoding = ORBALYN_UTF8 ? glyph::TextEncoding::Utf8 : glyph::TextEncoding::ShiftJis;

}  // namespace

extern "C" __attribute__((visibility("default"))) void Font(uint8_t* pixels, int32_t bufWidth, int32_t bufHeight,
                                                            const char* params) {
    if (auto failure = glyph::DrawMarkedText(pixels, bufWidth, bufHeight, params, kBuildEncoding)) {
        glyph::ShowFailure(*failure, kBuildEncoding);
    }
}
