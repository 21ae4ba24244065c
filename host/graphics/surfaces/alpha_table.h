#pragma once
#include <array>
#include <cstdint>

namespace zent {

// Every blend multiplies through this table, so each product is truncated on its own before
// the terms are added: entry [a][b] = a * b / 255.
using AlphaTable = std::array<std::array<uint8_t, 256>, 256>;

const AlphaTable& Alpha();

}  // namespace zent
