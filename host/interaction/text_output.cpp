/*
 * Sends each text line to the text window, or keeps it in a list while the screen surface is not
 * loaded.
 */
#include "host/interaction/text_output.h"

#include <cstdio>
#include <cstdlib>

#include "host/graphics/composition/screen.h"
#include "host/interaction/put_text.h"
#include "platform/system/codepage.h"

namespace zent {
namespace {

struct TextOutputState {
    std::vector<std::string> linesWithoutScreen;
    // Read once, when the state is first built; changing the variable later has no effect.
    bool print = std::getenv("ZENT_PRINT_TEXT") != nullptr;
};

TextOutputState& Output() {
    static TextOutputState state;
    return state;
}

}  // namespace

void PutText(const std::string& cp932Line) {
    TextOutputState& out = Output();
    // Converted for printing only; the line itself goes on in code page 932.
    if (out.print) std::printf("text: %s\n", platform::Cp932ToUtf8(cp932Line).c_str());
    if (!SurfaceIsLoaded(Screens().screen)) {
        out.linesWithoutScreen.push_back(cp932Line);
        return;
    }
    PutTextLine(cp932Line);
}

const std::vector<std::string>& TextLinesShown() { return Output().linesWithoutScreen; }

}  // namespace zent
