/*
 * Collects text lines in call order in one function-local static, so the list lasts for the whole
 * run, and PutText can also echo each line to standard output, converted to UTF-8.
 */
#include "host/graphics/text_output.h"

#include <cstdio>
#include <cstdlib>

#include "platform/system/codepage.h"

namespace zent {
namespace {

struct TextOutputState {
    std::vector<std::string> lines;
    // Read once, when the first call creates the state; setting the variable later changes
    // nothing.
    bool print = std::getenv("ZENT_PRINT_TEXT") != nullptr;
};

TextOutputState& Output() {
    static TextOutputState state;
    return state;
}

}  // namespace

void PutText(const std::string& cp932Line) {
    TextOutputState& out = Output();
    out.lines.push_back(cp932Line);
    if (out.print) std::printf("text: %s\n", platform::Cp932ToUtf8(cp932Line).c_str());
}

const std::vector<std::string>& TextLinesShown() { return Output().lines; }

}  // namespace zent
