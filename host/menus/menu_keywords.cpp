/*
 * Resolves a menu keyword by walking a fixed table from the top and comparing names with ASCII
 * case folded. The first match gives its command id.
 */
#include "host/menus/menu_keywords.h"

#include <array>

namespace zent {
namespace {

struct MenuKeyword {
    std::string_view name;
    uint16_t command;
};

// Names must be upper case and the size must equal the row count. A size set too large leaves rows
// with an empty name, and an empty word would then match as command 0.
constexpr std::array<MenuKeyword, 22> kMenuKeywords{{
    {"RESET", menu_command::Reset},
    {"END", menu_command::End},
    {"FULL", menu_command::FullScreen},
    {"WINDOW", menu_command::Windowed},
    {"VERSION", menu_command::Version},
    {"SKIP", menu_command::Skip},
    {"AUTO", menu_command::Auto},
    {"CDDRIVE", menu_command::CdDrive},
    {"DWAVEVOLUME", menu_command::WaveVolume},
    {"WAVEON", menu_command::WaveOn},
    {"WAVEOFF", menu_command::WaveOff},
    {"CDON", menu_command::CdOn},
    {"CDOFF", menu_command::CdOff},
    {"TEXTSLOW", menu_command::TextSlow},
    {"TEXTMIDDLE", menu_command::TextMiddle},
    {"TEXTFAST", menu_command::TextFast},
    {"CLICKDEF", menu_command::ClickDefault},
    {"CLICKPAGE", menu_command::ClickPage},
    {"KIDOKUON", menu_command::ReadSkipOn},
    {"KIDOKUOFF", menu_command::ReadSkipOff},
    {"TEXTSPEED", menu_command::TextSpeedDialog},
    {"AUTOSPEED", menu_command::AutoSpeedDialog},
}};

// Only `word` is folded, so a lower-case letter in `upper` could never match.
bool EqualsIgnoringAsciiCase(std::string_view word, std::string_view upper) {
    if (word.size() != upper.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c != upper[i]) return false;
    }
    return true;
}

}  // namespace

int FindMenuKeyword(std::string_view word) {
    for (const MenuKeyword& keyword : kMenuKeywords)
        if (EqualsIgnoringAsciiCase(word, keyword.name)) return keyword.command;
    // Ids are 16-bit and unsigned, so -1 cannot be one of them.
    return -1;
}

}  // namespace zent
