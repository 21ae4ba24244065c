#include "fennick/key_names.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "platform/window/window.h"

namespace fennick {
namespace {

const std::unordered_map<std::string_view, int>& KeyNameTable() {
    static const std::unordered_map<std::string_view, int> table = {
        {"f1", 112},   {"f2", 113},     {"f3", 114},       {"f4", 115},      {"f5", 116},    {"f6", 117},
        {"f7", 118},   {"f8", 119},     {"f9", 120},       {"f10", 121},     {"f11", 122},   {"f12", 123},
        {"up", 38},    {"down", 40},    {"left", 37},      {"right", 39},    {"space", 32},  {"shift", 16},
        {"ctrl", 17},  {"alt", 18},     {"pageup", 33},    {"pagedown", 34}, {"enter", 13},  {"return", 13},
        {"comma", 188}, {"tab", 9},     {"insert", 45},    {"delete", 46},   {"bs", 8},      {"backspace", 8},
        {"esc", 27},   {"escape", 27},  {"click", 1},      {"rclick", 2},    {"mclick", 4},
    };
    return table;
}

// The key that types the character, shift state ignored: letters and digits as their own
// capitals, the blank as the space bar. Other characters have no key the platform reports.
int VirtualKeyOfCharacter(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    if (c == ' ') return platform::vk::Space;
    return 0;
}

}  // namespace

int VirtualKeyOfName(std::string_view name) {
    const auto& table = KeyNameTable();
    if (auto found = table.find(name); found != table.end()) return found->second;
    return name.size() == 1 ? VirtualKeyOfCharacter(name[0]) : 0;
}

bool KeyStateByNames(std::string_view names) {
    if (!platform::IsMainWindowForeground()) return false;
    size_t position = 0;
    while (position < names.size()) {
        if (names[position] == ',') {  // an empty name matches nothing; the search moves on
            ++position;
            continue;
        }
        const size_t end = std::min(names.find(',', position), names.size());
        const int key = VirtualKeyOfName(names.substr(position, end - position));
        if (key != 0 && (platform::AsyncKeyState(key) & 0x8000)) return true;
        position = end;
    }
    return false;
}

}  // namespace fennick
