/*
 * Turns colour text from scripts into packed numbers and back. ParseColourList steps through the
 * text with LeadingColour, which takes one colour or refuses, and the first refusal leaves the
 * remaining entries at their defaults. ColourHex writes the same byte order without the '#'.
 */
#include "fennick/colour_list.h"

#include <cstdio>
#include <optional>

namespace fennick {
namespace {

constexpr size_t kColourTextBytes = 7;  // '#' and three hexadecimal pairs

std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

// "#RRGGBB" at the start of the text.
std::optional<ColourRef> LeadingColour(std::string_view text) {
    if (text.size() < kColourTextBytes || text[0] != '#') return std::nullopt;
    ColourRef colour = 0;
    for (int channel = 0; channel < 3; ++channel) {
        const std::optional<int> high = HexDigit(text[1 + 2 * channel]);
        const std::optional<int> low = HexDigit(text[2 + 2 * channel]);
        if (!high || !low) return std::nullopt;
        // The first pair lands in the lowest byte: "#FF8000" gives 0xFF, then 0x80 << 8, then 0,
        // so 0x0080FF, which ColourHex turns back into "ff8000".
        colour |= static_cast<ColourRef>(*high * 16 + *low) << (8 * channel);
    }
    return colour;
}

}  // namespace

ColourDialogColours ParseColourList(std::string_view text) {
    ColourDialogColours colours;
    size_t position = 0;
    // Seventeen rounds at most, one initial colour and sixteen custom ones; text after that is
    // ignored.
    for (size_t index = 0; index <= colours.custom.size(); ++index) {
        const std::optional<ColourRef> colour = LeadingColour(text.substr(position));
        if (!colour) break;
        (index == 0 ? colours.initial : colours.custom[index - 1]) = *colour;
        position += kColourTextBytes;
        if (position < text.size() && text[position] == ',') ++position;
    }
    return colours;
}

std::string ColourHex(ColourRef colour) {
    char text[kColourTextBytes];
    std::snprintf(text, sizeof text, "%02x%02x%02x", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    return text;
}

}  // namespace fennick
