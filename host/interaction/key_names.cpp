/*
 * Turns a key name from a script into a virtual key code. The name is upper-cased first; then a
 * one-byte name, the name table and the F1 to F12 parser are tried in that order, and the first
 * match wins. With no match the result is 0.
 */
#include "host/interaction/key_names.h"

#include <string>

#include "platform/system/codepage.h"
#include "platform/window/messages.h"

namespace zent {
namespace {

struct NamedKey {
    std::string_view name;
    int key;
};

constexpr NamedKey kNamedKeys[] = {
    {"ESC", platform::vk::Escape}, {"CTRL", platform::vk::Control}, {"UP", platform::vk::Up},
    {"DOWN", platform::vk::Down},  {"LEFT", platform::vk::Left},     {"RIGHT", platform::vk::Right},
    {"RETURN", platform::vk::Return}, {"ENTER", platform::vk::Return}, {"PAGEUP", platform::vk::Prior},
    {"SPACE", platform::vk::Space}, {"PAGEDOWN", platform::vk::Next}, {"SHIFT", platform::vk::Shift},
};

// Accepts F1 to F12 and returns 0 for the rest; a leading zero, as in F01, is refused. F10 gives
// number 10 and so the code F1 + 9.
int FunctionKeyOf(std::string_view name) {
    if (name.size() < 2 || name.size() > 3 || name[0] != 'F' || name[1] == '0') return 0;
    int number = 0;
    for (char c : name.substr(1)) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + (c - '0');
    }
    return number >= 1 && number <= 12 ? platform::vk::F1 + number - 1 : 0;
}

// Upper-cases ASCII letters, leaving both bytes of a two-byte character alone.
std::string UpperCaseName(std::string_view name) {
    std::string upper(name);
    for (size_t i = 0; i < upper.size(); ++i) {
        const char c = upper[i];
        if (platform::IsSjisLeadByte(static_cast<unsigned char>(c))) ++i;
        else if (c >= 'a' && c <= 'z') upper[i] = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

}  // namespace

int VirtualKeyOfScriptName(std::string_view name) {
    const std::string upper = UpperCaseName(name);
    // A lone F ends here as the letter, before the function key parser.
    if (upper.size() == 1) return static_cast<unsigned char>(upper[0]);
    for (const NamedKey& named : kNamedKeys)
        if (upper == named.name) return named.key;
    return FunctionKeyOf(upper);
}

}  // namespace zent
