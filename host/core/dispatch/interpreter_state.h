#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zent {

// How text lines and tags are read; the switches are set by the text setting commands.
struct TextModes {
    bool tags = false;            // '[' begins a tag
    bool bracketTags = false;     // 【 】 begin and end a tag too
    bool halfWidthText = false;   // '>' starts a text line; '%' inserts half-width digits
    bool statementEnd = false;    // '@' and '\' end a text statement
    bool linePage = false;
    bool endOfLineAsPage = false;
    bool endOfLineAsClick = false;
    bool resetAfterText = false;
    std::string textGosubLabel;   // called for every tag and new text line when no Lua handles them
};

struct InterpreterState {
    TextModes text;
    bool tagJustRead = false;
    bool readSkip = false;        // skip only read text
    bool skipMode = false;
    std::vector<uint8_t> readFlags;  // one bit per byte of script text; empty without `kidokuskip`
    std::string currentTag;
};

// Read on every statement, so the accessor is inline.
namespace detail {
extern InterpreterState gInterpreterState;
}  // namespace detail
inline InterpreterState& Interpreter() { return detail::gInterpreterState; }

// Marks a script position as read; positions past the bitmap are ignored and read as unread.
// Both are asked before every statement, so they are inline.
inline void MarkPositionRead(int32_t position) {
    std::vector<uint8_t>& flags = Interpreter().readFlags;
    const size_t byte = static_cast<size_t>(position) / 8;
    if (position >= 0 && byte < flags.size()) flags[byte] |= static_cast<uint8_t>(1u << (position % 8));
}
inline bool IsPositionRead(int32_t position) {
    const std::vector<uint8_t>& flags = Interpreter().readFlags;
    const size_t byte = static_cast<size_t>(position) / 8;
    return position >= 0 && byte < flags.size() && (flags[byte] & (1u << (position % 8)));
}

}  // namespace zent
