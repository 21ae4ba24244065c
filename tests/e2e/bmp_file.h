#pragma once
// BMP files for the games the tests make.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/bmp_writer.h"

namespace e2e {

inline std::string Bmp(const zent::test::BmpSpec& spec) {
    const std::vector<uint8_t> bytes = zent::test::MakeBmp(spec);
    return {bytes.begin(), bytes.end()};
}

// A bottom-up 24-bit BMP file; `pixel(x, y)` gives 0xRRGGBB with y from the top.
inline std::string Bmp24(int width, int height, const std::function<uint32_t(int, int)>& pixel) {
    return Bmp({.width = width, .height = height, .pixel = pixel});
}

}  // namespace e2e
