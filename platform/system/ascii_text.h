#pragma once
#include <string>
#include <string_view>

// ASCII-only character tests and case folding: script words, file extensions and markup are
// cp932 bytes, whose lead and trail bytes must never be taken for letters or digits of another
// case.
namespace zent {

inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

inline std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return lower;
}

// After the last dot: a name like "..\bgm\a.mid" has dots before its extension.
inline std::string LowerExtension(std::string_view name) {
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : AsciiLower(name.substr(dot + 1));
}

}  // namespace zent
