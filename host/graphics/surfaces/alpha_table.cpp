/*
 * Computes the product table at compile time and hands it out read-only; 128 with 128 gives 16384
 * / 255, truncated to 64.
 */
#include "host/graphics/surfaces/alpha_table.h"

namespace zent {
namespace {

constexpr AlphaTable BuildAlphaTable() {
    AlphaTable table{};
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) table[a][b] = static_cast<uint8_t>(a * b / 255);
    return table;
}

constinit const AlphaTable kAlphaTable = BuildAlphaTable();

}  // namespace

const AlphaTable& Alpha() { return kAlphaTable; }

}  // namespace zent
