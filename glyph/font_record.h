#pragma once
#include <memory>

#include "glyph/font_params.h"
#include "platform/gdi/fonts.h"

namespace glyph {

// One font ready for glyph queries. The font is null when no installed font could stand in;
// every glyph query then fails, which ends the call quietly.
struct FontRecord {
    std::unique_ptr<platform::Font> font;
    platform::FontRequest request;
    platform::TextMetrics metrics;
};

FontRecord CreateMainFont(const FontParams& params, TextEncoding encoding);
FontRecord CreateRubyFont(const FontParams& params, TextEncoding encoding);
// Makes the record's metrics the ones the layout reads, as selecting a font into its device
// context would.
void SelectFontRecord(FontRecord& record);

}  // namespace glyph
