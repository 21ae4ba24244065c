#pragma once
// A script of 20 MB as games write them, behind the lines `head`: text, commands with ':'
// between statements, and a label every fifty lines, each line ended by CR LF.
#include <cstddef>
#include <string>
#include <utility>

namespace bench {

inline constexpr size_t kLargeScriptBytes = size_t{20} << 20;

inline std::string LargeScript(std::string head) {
    std::string text = std::move(head);
    for (int block = 0; text.size() < kLargeScriptBytes; ++block) {
        text += "*scene" + std::to_string(block) + "\r\n";
        for (int line = 0; line < 49; ++line)
            text += line % 3 == 0 ? "mov %1,%2+3:add %4,1:lsp 10,\"bg.bmp\",0,0\r\n"
                                  : "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\x81\x41\x90\xa2\x8a\x45\x81\x42@\r\n";
    }
    return text;
}

}  // namespace bench
