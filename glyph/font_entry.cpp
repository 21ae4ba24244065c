#include "glyph/font_entry.h"

#include <exception>

#include "glyph/failure.h"
#include "glyph/font_params.h"
#include "glyph/font_record.h"
#include "glyph/glyph_drawing.h"
#include "glyph/sprite_exports.h"
#include "glyph/text_layout.h"
#include "platform/system/codepage.h"
#include "platform/system/program_exit.h"
#include "platform/window/message_box.h"

namespace glyph {
namespace {

void DrawParsedText(const Canvas& canvas, const char* params, TextEncoding encoding) {
    if (!params) throw GlyphFailure(LocalText("フォントのDLLにパラメータを渡していません。", encoding));
    const FontParams parsed = ParseFontParams(params, encoding);
    // Both records exist for the whole call, ruby or not, and go when this scope ends.
    FontRecord mainFont = CreateMainFont(parsed, encoding);
    FontRecord rubyFont = CreateRubyFont(parsed, encoding);
    SelectFontRecord(mainFont);
    LayOutText(canvas, parsed, mainFont, rubyFont, encoding);
}

}  // namespace

std::optional<std::string> DrawMarkedText(uint8_t* pixels, int32_t bufWidth, int32_t bufHeight, const char* params,
                                          TextEncoding encoding) {
    try {
        BindSpriteExports();
        DrawParsedText(Canvas{pixels, bufWidth, bufHeight}, params, encoding);
        return std::nullopt;
    } catch (const std::exception& failure) {
        return std::string(failure.what());
    } catch (const platform::ProgramExit&) {
        throw;  // the program's end is no failure of the drawing
    } catch (...) {
        return std::string("unknown exception");
    }
}

void ShowFailure(const std::string& message, TextEncoding encoding) {
    // The message box takes code page 932; the UTF-8 build's texts are converted for it.
    const std::string text = encoding == TextEncoding::Utf8 ? platform::Utf8ToCp932(message) : message;
    platform::ShowMessageBox(text, platform::Utf8ToCp932("例外発生！"));
}

}  // namespace glyph
