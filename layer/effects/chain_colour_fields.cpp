/*
 * Turns matched pieces of an effect's argument text into colours, hues and offset numbers. A
 * caller first runs a pattern, then hands the match to the converters here, which read its groups
 * by position. The match refers to the searched text, so that text must still exist and be
 * unchanged at that point.
 */
#include "layer/effects/chain_colour_fields.h"

#include "layer/effects/effect_keywords.h"
#include "layer/effects/kernels/colour_models.h"

namespace zent::morrow {

const std::regex& SharedColourPattern() {
    // Built on the first call and shared afterwards, because compiling a regex is costly.
    static const std::regex pattern(R"(\#([\dA-Fa-f]{2})([\dA-Fa-f]{2})([\dA-Fa-f]{2}),?)");
    return pattern;
}

RgbColour HexColour(const std::smatch& fields, int first) {
    return {std::stoi(fields[first].str(), nullptr, 16), std::stoi(fields[first + 1].str(), nullptr, 16),
            std::stoi(fields[first + 2].str(), nullptr, 16)};
}

int32_t HexField(const std::smatch& fields, int group, int32_t fallback) {
    return fields[group].length() == 0 ? fallback : std::stoi(fields[group].str(), nullptr, 16);
}

float HueOfColour(const RgbColour& colour) {
    const kernels::Hsv hsv = kernels::HsvFromRgb(static_cast<float>(colour.red), static_cast<float>(colour.green),
                                                 static_cast<float>(colour.blue));
    return kernels::NormalisedHue(hsv.h);
}

bool IsGrey(const RgbColour& colour) { return colour.red == colour.green && colour.green == colour.blue; }

LeadingNumbers LeadingNumbersOf(const std::smatch& fields, LeadingNumbers defaults) {
    LeadingNumbers numbers = defaults;
    // std::stoi throws on an empty field or a lone minus sign, and on a number outside the int
    // range.
    numbers.first = std::stoi(fields[1].str());
    // With defaults of -1, "120" gives 120, -1, -1.
    if (fields[2].length() == 0) return numbers;
    numbers.second = DecimalField(fields, 2, defaults.second);
    numbers.third = DecimalField(fields, 3, defaults.third);
    return numbers;
}

LeadingNumbers ReadLeadingNumbers(const std::string& args, const std::regex& pattern, LeadingNumbers defaults) {
    std::smatch fields;
    return SearchArguments(args, pattern, fields) ? LeadingNumbersOf(fields, defaults) : defaults;
}

kernels::HsvChange HsvChangeOf(const LeadingNumbers& numbers) {
    return {.value = AsFloat(numbers.third), .saturation = AsFloat(numbers.second), .hue = AsFloat(numbers.first)};
}

}  // namespace zent::morrow
