/*
 * Parses a brace block at the head of display text and stores each item as soon as it is read. One
 * cursor walks the bytes: the entry function checks the opening brace, then a helper per item
 * picks a string or a number store from its sigil. Items ahead of a malformed one are already
 * stored when the script error is raised.
 */
#include "host/graphics/text/inline_assignments.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "host/core/engine/fatal_error.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/variables.h"
#include "platform/system/codepage.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

[[noreturn]] void MalformedBlock() {
    FatalScriptError(SJ("エラー"), SJ("表示文中の{}の指定が間違っています。"));
}

struct BlockCursor {
    std::string_view text;
    size_t pos = 0;

    char Peek() const { return pos < text.size() ? text[pos] : '\0'; }
    // The end of the text or a NUL closes a block just as '}' does, so "{%1,5" is accepted and
    // takes 5 bytes.
    bool AtEnd() const { return Peek() == '\0' || Peek() == '}'; }
    void SkipBlanks() {
        while (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r') ++pos;
    }
    void Expect(char c) {
        SkipBlanks();
        if (Peek() != c) MalformedBlock();
        ++pos;
    }
    int32_t Number() {
        SkipBlanks();
        int32_t value = 0;
        const char* begin = text.data() + pos;
        // from_chars skips no blanks and takes '-' but not '+'; a value outside int32_t is an
        // error and so a malformed block.
        auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
        if (error != std::errc{}) MalformedBlock();
        pos += static_cast<size_t>(end - begin);
        return value;
    }
    // Up to the next ',' or '}' or the end, two-byte characters kept whole.
    std::string Text() {
        std::string value;
        while (Peek() != '\0' && Peek() != ',' && Peek() != '}') {
            // The second byte of a two-byte character can be 0x7D, the code of '}', so stepping
            // byte by byte could end the text inside a character.
            const size_t bytes = platform::SjisCharWidth(text, pos);
            value.append(text.substr(pos, bytes));
            pos += bytes;
        }
        return value;
    }
};

void AssignItem(BlockCursor& c) {
    c.SkipBlanks();
    const char kind = c.Peek();
    if (kind != '$' && kind != '%') MalformedBlock();
    ++c.pos;
    const int32_t number = c.Number();
    c.Expect(',');
    if (kind == '$') StoreString(number, c.Text());
    else StoreNumber(number, c.Number());
}

}  // namespace

size_t ApplyInlineAssignments(std::string_view block) {
    BlockCursor c{block};
    if (c.Peek() != '{') MalformedBlock();
    ++c.pos;
    c.SkipBlanks();
    while (!c.AtEnd()) {
        AssignItem(c);
        c.SkipBlanks();
        if (c.Peek() == ',') ++c.pos;
        else if (!c.AtEnd()) MalformedBlock();
    }
    if (c.Peek() == '}') ++c.pos;
    return c.pos;
}

}  // namespace zent
