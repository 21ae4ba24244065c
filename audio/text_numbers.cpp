/*
 * Turns loosely written numbers into integers: ParseDigits gathers the magnitude, and
 * ParseLenientInt runs it over the same text, then applies the sign.
 */
#include "audio/text_numbers.h"

namespace zentrel {

uint32_t ParseDigits(std::string_view text) {
    uint32_t value = 0;  // wraps like the 32-bit accumulator it stands for
    for (char c : text)
        if (c >= '0' && c <= '9') value = value * 10u + static_cast<uint32_t>(c - '0');
    return value;
}

int32_t ParseLenientInt(std::string_view text) {
    const auto magnitude = static_cast<int32_t>(ParseDigits(text));
    const bool negative = text.find('-') != std::string_view::npos;
    // Negated as unsigned, since negating INT32_MIN as a signed value would overflow.
    return negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(magnitude)) : magnitude;
}

}  // namespace zentrel
