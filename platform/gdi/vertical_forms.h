#pragma once
#include <cstdint>
#include <span>
#include <unordered_map>

namespace platform {

// Glyph substitutions of an OpenType 'vert' feature: the upright forms that vertical text
// uses in place of brackets, small kana, long vowel marks and punctuation. `gsub` is the raw
// GSUB table of a font; a table that is malformed anywhere yields the substitutions read
// before the fault (never a read outside `gsub`).
std::unordered_map<uint16_t, uint16_t> ReadVerticalSubstitutions(std::span<const uint8_t> gsub);

}  // namespace platform
