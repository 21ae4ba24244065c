#pragma once
#include <cstdint>
#include <string_view>

namespace zentrel {

// Script numbers are read leniently: every digit accumulates wherever it stands, a '-'
// anywhere makes the result negative, everything else is skipped ("12-3" is -123).
int32_t ParseLenientInt(std::string_view text);
// The same without the sign: loop files give frame counts.
uint32_t ParseDigits(std::string_view text);

}  // namespace zentrel
