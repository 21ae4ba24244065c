// Argument readers that the tone, channel and colour-space effects share: "#rrggbb" colours,
// colours repeated through a text, and the three leading numbers of the offset effects.
#pragma once

#include <cstdint>
#include <regex>
#include <string>

#include "layer/effects/kernels/hsv_hsl.h"

namespace zent::morrow {

struct RgbColour {
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
};

// "\#([\dA-Fa-f]{2})([\dA-Fa-f]{2})([\dA-Fa-f]{2}),?", found anywhere in the text.
const std::regex& SharedColourPattern();

// The colour of three hexadecimal groups, red first, starting at group `first`.
RgbColour HexColour(const std::smatch& fields, int first);
// A hexadecimal field; an empty group keeps the fallback.
int32_t HexField(const std::smatch& fields, int group, int32_t fallback);

// Kernels take their levels and offsets as floats.
inline float AsFloat(int32_t n) { return static_cast<float>(n); }

// Whole-degree HSV hue of a colour, 0..359; 0 for a grey.
float HueOfColour(const RgbColour& colour);
bool IsGrey(const RgbColour& colour);

// Calls fn for up to `limit` matches, each search starting where the previous match ended; an
// anchored pattern thus stops at the first position where it does not match.
template <class MatchFn>
void ForEachMatch(const std::string& text, const std::regex& pattern, int32_t limit, MatchFn&& fn) {
    auto from = text.cbegin();
    std::smatch fields;
    for (int32_t n = 0; n < limit && std::regex_search(from, text.cend(), fields, pattern); ++n) {
        fn(fields);
        if (fields[0].length() == 0) return;
        from = fields[0].second;
    }
}

struct LeadingNumbers {
    int32_t first = 0;
    int32_t second = 0;
    int32_t third = 0;
};

// Three decimal fields of which the first is converted whenever the pattern matches (an empty
// first field fails the slot) and an empty second field ends the parse, so that a third after
// it is not read. No match, or an empty text, keeps the defaults.
LeadingNumbers LeadingNumbersOf(const std::smatch& fields, LeadingNumbers defaults);
LeadingNumbers ReadLeadingNumbers(const std::string& args, const std::regex& pattern, LeadingNumbers defaults);

// Hue, saturation and value (or lightness) in the order the three fields give them.
kernels::HsvChange HsvChangeOf(const LeadingNumbers& numbers);

}  // namespace zent::morrow
