#include <stb_image_write.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "host/graphics/text/text_line.h"
#include "tests/interaction/text_window_fixture.h"

namespace zent::test::textwin {
namespace {

constexpr int kCropWidth = 200;
constexpr int kCropHeight = 80;

// The top-left of the screen as RGB rows, top row first.
std::vector<uint8_t> CropRgb(const DIBSurface& surface) {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < kCropHeight; ++y) {
        const uint8_t* p = surface.desc.bits + SurfaceRowAddress(surface.desc, y);
        for (int x = 0; x < kCropWidth; ++x, p += 3) rgb.insert(rgb.end(), {p[2], p[1], p[0]});
    }
    return rgb;
}

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 1469598103934665603ull;
    for (uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
    return hash;
}

// A typed line with the shadow one pixel to the right, and a menu line drawn with the black
// outline, over a coloured picture, in the gothic face (IPAGothic here).
TEST_F(TextWindowTest, ShadowAndOutlineLinesKeepTheirPixels) {
    SurfaceFillRect(Screens().background, ColorRefFromRgb(0x5078A0), 0, 0, Screen().width, Screen().height);
    TextWindow& w = TextWin();
    w.fontWidth = 24;
    w.fontHeight = 24;
    w.xPitch = 26;
    w.yPitch = 30;
    w.shadow = true;
    Put("影の文字");
    w.shadow = false;
    w.mojitype = 2;
    DrawTextLine(w.textLeft, w.textTop + 36, Sj("縁どり"), 0xFFE080);
    const std::vector<uint8_t> rgb = CropRgb(Screens().screen);
    const std::filesystem::path png = std::filesystem::path(::testing::TempDir()) / "text_golden.png";
    ASSERT_NE(stbi_write_png(png.c_str(), kCropWidth, kCropHeight, 3, rgb.data(), kCropWidth * 3), 0);
    EXPECT_EQ(Fnv1a(rgb), 0x2e31b2ba252f3e7dull) << "see " << png;
}

}  // namespace
}  // namespace zent::test::textwin
