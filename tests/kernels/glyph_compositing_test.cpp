/*
 * Checks laying glyph bitmaps over a frame, scaling its opacity and converting it for output.
 * Images are stored bottom row first while glyphs and the output run top-down, so rows turn over
 * on the way. In the mask 0 is opaque and 255 transparent, the reverse of glyph coverage.
 */
#include "layer/effects/kernels/glyph_compositing.h"

#include <gtest/gtest.h>

#include "tests/kernels/kernel_frame_image.h"

namespace zent::kernels {
namespace {

using testing::FrameOf;
using testing::TestImage;

// A w x h glyph buffer, top-down, every pixel the same colour and coverage.
std::vector<uint8_t> Glyph(int w, int h, uint8_t b, uint8_t g, uint8_t r, uint8_t coverage) {
    std::vector<uint8_t> pixels;
    // Four bytes a pixel and no row padding, so the coverage of pixel i is at 4 * i + 3.
    for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), {b, g, r, coverage});
    return pixels;
}

TEST(FontComposite, WithoutMaskTheWholeBoxIsPaintedAndClippedAtTheEdges) {
    TestImage image(4, 3);
    image.Fill(1, 1, 1);
    const auto glyph = Glyph(3, 2, 10, 20, 30, 0);
    // Top-left at column -1, top-down row 2: only glyph row 0 lands, on the bottom row.
    FontCompositeKernel(FrameOf(image), {glyph.data(), 3, 2, -1, 2}, false);
    // Glyph column 0 falls off the left edge, so columns 1 and 2 land on image columns 0 and 1.
    // Their coverage is 0 yet they are painted, because without a mask it does not count.
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{10, 20, 30}));
    EXPECT_EQ(image.Pixel(1, 0), (std::vector<uint8_t>{10, 20, 30}));
    EXPECT_EQ(image.Pixel(2, 0), (std::vector<uint8_t>{1, 1, 1}));
    EXPECT_EQ(image.Pixel(0, 1), (std::vector<uint8_t>{1, 1, 1}));
    const auto wide = Glyph(9, 1, 5, 5, 5, 0);
    image.Lock(3, 2);
    FontCompositeKernel(FrameOf(image), {wide.data(), 9, 1, 2, 0}, false);
    EXPECT_EQ(image.Pixel(2, 2), (std::vector<uint8_t>{5, 5, 5}));
    // Inside the glyph's box, but locked.
    EXPECT_EQ(image.Pixel(3, 2), (std::vector<uint8_t>{1, 1, 1}));
}

TEST(FontComposite, OverAMaskCoverageDecidesColourAndOpacity) {
    TestImage image(3, 1, true);
    image.Fill(100, 100, 100);
    image.Mask(0, 0) = 255;  // transparent
    image.Mask(1, 0) = 0;    // opaque
    image.Mask(2, 0) = 0;
    std::vector<uint8_t> glyph = Glyph(3, 1, 200, 200, 200, 255);
    glyph[4 * 1 + 3] = 128;
    glyph[4 * 2 + 3] = 0;
    FontCompositeKernel(FrameOf(image), {glyph.data(), 3, 1, 0, 0}, true);
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{200, 200, 200}));
    EXPECT_EQ(image.Mask(0, 0), 0);
    // k = 128 / 255: 200 k + 100 (1 - k) = 150.2
    EXPECT_EQ(image.Pixel(1, 0), (std::vector<uint8_t>{150, 150, 150}));
    EXPECT_EQ(image.Mask(1, 0), 0);
    EXPECT_EQ(image.Pixel(2, 0), (std::vector<uint8_t>{100, 100, 100}));
}

TEST(AlphaScale, HalfAndZeroOpacity) {
    TestImage image(2, 1, true);
    image.FillMask(0);
    image.Mask(1, 0) = 55;
    AlphaScaleKernel(FrameOf(image), 0.5f);
    // 255 - 255 * 0.5 = 127.5, cut to 127; cutting the opacity to 127 first would leave 128. The
    // second pixel gives 255 - 200 * 0.5 = 155.
    EXPECT_EQ(image.Mask(0, 0), 127);
    EXPECT_EQ(image.Mask(1, 0), 155);
    AlphaScaleKernel(FrameOf(image), 0.0f);
    EXPECT_EQ(image.Mask(0, 0), 255);
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{0, 0, 0}));
}

TEST(AlphaScale, TheLockIsReadAtTheMaskPixel) {
    TestImage image(2, 1, true);
    image.FillMask(0);
    image.Lock(0, 0);  // the colour pixel's lock does not count here
    // The mask of pixel 1 has its lock byte at the same offset as the mask byte itself.
    image.areaMask[PixelOffset(1, 0, image.stride) + MaskOffset(2)] = 1;
    AlphaScaleKernel(FrameOf(image), 0.0f);
    EXPECT_EQ(image.Mask(0, 0), 255);
    EXPECT_EQ(image.Mask(1, 0), 0);
}

TEST(OutputConvert, SwapsRedAndBlueAndTurnsRowsTopDown) {
    TestImage image(2, 2);
    image.Set(0, 0, 1, 2, 3);
    image.Set(1, 0, 4, 5, 6);
    image.Set(0, 1, 7, 8, 9);
    image.Set(1, 1, 10, 11, 12);
    std::vector<uint8_t> out(image.bytes.size(), 0);
    OutputConvertKernel(FrameOf(image), out.data());
    // Each row is 6 colour bytes and 2 of padding. The upper row, y = 1, comes first, and 7, 8, 9
    // turns into 9, 8, 7.
    const std::vector<uint8_t> expected{9, 8, 7, 12, 11, 10, 0, 0, 3, 2, 1, 6, 5, 4, 0, 0};
    EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace zent::kernels
