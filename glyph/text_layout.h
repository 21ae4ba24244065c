#pragma once
#include "glyph/font_params.h"
#include "glyph/font_record.h"
#include "glyph/glyph_drawing.h"

namespace glyph {

// Lays out and draws the marked-up text of one call, then its strike and underline runs.
// Throws `GlyphFailure` for bad markup; returns false when a glyph query failed, which ends
// the call at that character without decorations.
bool LayOutText(const Canvas& canvas, const FontParams& params, FontRecord& mainFont, FontRecord& rubyFont,
                TextEncoding encoding);

}  // namespace glyph
