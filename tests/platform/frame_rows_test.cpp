#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/frame_rows.h"

namespace {

using RowKernel = void (*)(const uint8_t*, uint8_t*, int);

struct KernelFamily {
    const char* name;
    int bytesOut;  // per pixel
    RowKernel plain, chosen, avx2;
};

// Rows of every length round the kernels' steps and their last safe load, each read from a
// buffer that ends right after the row: the fast kernels give the plain loop's bytes and
// touch nothing past the row's last pixel; a widened pixel's fourth byte is opaque.
TEST(FrameRows, EveryKernelGivesThePlainLoopsBytes) {
    const KernelFamily families[] = {
        {"widen", 4, platform::reference::WidenBgrRow, platform::WidenBgrRow, platform::avx2::WidenBgrRow},
        {"swap", 3, platform::reference::SwapRedBlueRow, platform::SwapRedBlueRow, platform::avx2::SwapRedBlueRow},
    };
    uint32_t seed = 5;
    for (const KernelFamily& family : families) {
        std::vector<std::pair<const char*, RowKernel>> kernels = {{"chosen", family.chosen}};
        if (platform::avx2::Supported()) kernels.push_back({"avx2", family.avx2});
        for (int pixels : {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 31, 640, 803}) {
            std::vector<uint8_t> bgr(3 * static_cast<size_t>(pixels));
            for (uint8_t& b : bgr) b = static_cast<uint8_t>((seed = seed * 214013 + 2531011) >> 16);
            std::vector<uint8_t> expected(family.bytesOut * static_cast<size_t>(pixels) + 8, 0xAB);
            family.plain(bgr.data(), expected.data(), pixels);
            for (auto [name, kernel] : kernels) {
                SCOPED_TRACE(std::string(family.name) + " " + name + ", " + std::to_string(pixels) + " pixels");
                std::vector<uint8_t> out(expected.size(), 0xAB);
                kernel(bgr.data(), out.data(), pixels);
                EXPECT_EQ(out, expected);
            }
            if (family.bytesOut == 4) {
                for (int x = 0; x < pixels; ++x) ASSERT_EQ(expected[4 * x + 3], 0xFF);
            }
        }
    }
}

}  // namespace
