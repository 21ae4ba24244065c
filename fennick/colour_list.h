#pragma once
// Colour lists as scripts write them ("#RRGGBB,#RRGGBB,..."), shared by the colour dialog's
// command and Lua function.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace fennick {

// Windows colour references: red in bits 0-7, green 8-15, blue 16-23.
using ColourRef = uint32_t;

struct ColourDialogColours {
    ColourRef initial = 0x000000;
    std::array<ColourRef, 16> custom = {0x000000, 0xFF0000, 0x008000, 0x00FF00, 0xC000C0, 0x0000FF,
                                        0x00FFFF, 0xFFFFFF, 0x800000, 0x808000, 0x008000, 0x800080,
                                        0x000080, 0x00C0C0, 0xC0C0C0, 0x808080};
};

// The first colour becomes the initial one, the next sixteen the custom colours in order.
// Each colour must start exactly where the previous one ended (after at most one comma), so a
// blank or any other character ends the list.
ColourDialogColours ParseColourList(std::string_view text);

// Six lower-case hexadecimal digits, red first.
std::string ColourHex(ColourRef colour);

}  // namespace fennick
