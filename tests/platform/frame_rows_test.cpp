#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/window/frame_rows.h"

namespace {

using RowKernel = void (*)(const uint8_t*, uint8_t*, int);

// Rows of every length round the kernel's eight-pixel steps and its last safe load, each read
// from a buffer that ends right after the row: the fast kernel gives the plain loop's bytes,
// touches nothing past the row's last pixel, and keeps the fourth byte opaque.
TEST(FrameRows, EveryKernelWidensAsThePlainLoop) {
    std::vector<std::pair<const char*, RowKernel>> kernels = {{"chosen", platform::WidenBgrRow}};
    if (platform::avx2::Supported()) kernels.push_back({"avx2", platform::avx2::WidenBgrRow});
    uint32_t seed = 5;
    for (int pixels : {0, 1, 7, 8, 9, 10, 11, 12, 15, 16, 17, 31, 640, 803}) {
        std::vector<uint8_t> bgr(3 * static_cast<size_t>(pixels));
        for (uint8_t& b : bgr) b = static_cast<uint8_t>((seed = seed * 214013 + 2531011) >> 16);
        std::vector<uint8_t> expected(4 * static_cast<size_t>(pixels) + 8, 0xAB);
        platform::reference::WidenBgrRow(bgr.data(), expected.data(), pixels);
        for (auto [name, kernel] : kernels) {
            SCOPED_TRACE(std::string(name) + ", " + std::to_string(pixels) + " pixels");
            std::vector<uint8_t> out(expected.size(), 0xAB);
            kernel(bgr.data(), out.data(), pixels);
            EXPECT_EQ(out, expected);
        }
        for (int x = 0; x < pixels; ++x) ASSERT_EQ(expected[4 * x + 3], 0xFF);
    }
}

}  // namespace
