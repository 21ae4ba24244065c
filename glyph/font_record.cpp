#include "glyph/font_record.h"

namespace glyph {
namespace {

FontRecord CreateFontRecord(const StyleFlags& style, int32_t width, int32_t height, const std::string& face,
                            TextEncoding encoding) {
    FontRecord record;
    platform::FontRequest& request = record.request;
    request.face = FaceForRequest(face, encoding);
    request.height = height;
    request.width = width;
    request.weight = style.bold ? platform::kFontWeightBold : platform::kFontWeightNormal;
    request.italic = style.italic;
    request.antialiased = !style.noAntialias;
    request.pitchAndFamily = platform::kFixedPitch;
    // Underline and strike-out change no glyph outline: the lines come from the layout's own
    // decoration pass, so the request carries no flag for them.
    record.font = platform::Font::Create(request);
    return record;
}

}  // namespace

FontRecord CreateMainFont(const FontParams& params, TextEncoding encoding) {
    return CreateFontRecord(params.style, params.width, params.height, params.face, encoding);
}

FontRecord CreateRubyFont(const FontParams& params, TextEncoding encoding) {
    return CreateFontRecord(params.style, params.rubyWidth, params.rubyHeight, params.rubyFace, encoding);
}

void SelectFontRecord(FontRecord& record) {
    record.metrics = record.font ? record.font->Metrics() : platform::TextMetrics{};
}

}  // namespace glyph
