/*
 * Checks the decoder of plane-coded pictures against streams written bit by bit, packed patterns
 * and broken input, then the BMP form of its result and the file loader. A stream holds width and
 * height in 16 bits each, then a blue, a green and a red plane; a plane starts with an 8-bit
 * value, followed by a 3-bit prefix that sets the width of the codes after it. The decoded rows
 * are bottom-up BGR padded to 4 bytes, so the tests turn the row number round before they compare.
 */
#include "host/storage/archives/plane_image.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/storage/archives/archives.h"
#include "tests/graphics/archive_writers.h"

namespace zent {
namespace {

using test::BitWriter;

uint8_t PixelAt(const PlaneImage& image, int x, int y, int channel) {
    // With height 2 and stride 8, channel 2 of pixel (1, 1) is byte 8 * 0 + 3 + 2 = 5, because the
    // bottom row comes first.
    return image.bits[static_cast<size_t>(image.stride * (image.height - 1 - y) + x * 3 + channel)];
}

TEST(PlaneImageDecode, VisitsRowsInSerpentineOrderFromTheTop) {
    BitWriter bits;
    bits.Put(2, 16);
    bits.Put(2, 16);
    // blue: 10, then width 2: +1, -1, +2, and a fourth value past the end that is dropped
    bits.Put(10, 8);
    // Prefix 7 takes one more bit: 1 stands for 2-bit codes, 0 for 1-bit codes as in the green
    // plane of the next test.
    bits.Put(7, 3);
    bits.Put(1, 1);
    for (uint32_t m : {1, 2, 3, 1}) bits.Put(m, 2);
    // green: 200 repeated
    bits.Put(200, 8);
    // Prefix 0 has no codes after it; the start value is repeated.
    bits.Put(0, 3);
    // red: full-width values
    bits.Put(255, 8);
    bits.Put(6, 3);
    // Codes of 8 bits replace the value instead of stepping from it. The 4 lies past the last
    // pixel and is dropped too.
    for (uint32_t m : {1, 2, 3, 4}) bits.Put(m, 8);
    std::optional<PlaneImage> image = DecodePlaneImage(bits.Finish());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->stride, 8);
    // the second row runs right to left
    const int order[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const uint8_t blue[4] = {10, 11, 10, 12};
    const uint8_t red[4] = {255, 1, 2, 3};
    for (int i = 0; i < 4; ++i) {
        int x = order[i][0], y = order[i][1];
        EXPECT_EQ(PixelAt(*image, x, y, 0), blue[i]) << i;
        EXPECT_EQ(PixelAt(*image, x, y, 1), 200) << i;
        EXPECT_EQ(PixelAt(*image, x, y, 2), red[i]) << i;
    }
}

TEST(PlaneImageDecode, StepsOfEveryWidthAddOddAndSubtractEvenCodes) {
    BitWriter bits;
    bits.Put(5, 16);
    bits.Put(1, 16);
    bits.Put(100, 8);  // blue, width 3: +4, -3, +1, -1
    bits.Put(1, 3);
    // An odd code m adds (m + 1) / 2 and an even one subtracts m / 2: 7 gives +4 and 6 gives -3.
    for (uint32_t m : {7, 6, 1, 2}) bits.Put(m, 3);
    bits.Put(50, 8);  // green, width 1: +1, 0, +1, +1
    bits.Put(7, 3);
    bits.Put(0, 1);
    for (uint32_t m : {1, 0, 1, 1}) bits.Put(m, 1);
    bits.Put(255, 8);  // red, width 7: +1 wraps to 0, -2, +64, -63
    bits.Put(5, 3);
    for (uint32_t m : {1, 4, 127, 126}) bits.Put(m, 7);
    std::optional<PlaneImage> image = DecodePlaneImage(bits.Finish());
    ASSERT_TRUE(image);
    // Values wrap at 256. Red runs 255 + 1 = 0, 0 - 2 = 254, 254 + 64 = 62, 62 - 63 = 255.
    const uint8_t expected[3][5] = {{100, 104, 101, 102, 101}, {50, 51, 51, 52, 53}, {255, 0, 254, 62, 255}};
    for (int channel = 0; channel < 3; ++channel) {
        for (int x = 0; x < 5; ++x) EXPECT_EQ(PixelAt(*image, x, 0, channel), expected[channel][x]) << channel << x;
    }
}

// Fills top-down BGR rows without padding. The seed depends on the size alone, so a failing case
// gives the same bytes on the next run.
std::vector<uint8_t> Pattern(int width, int height, int kind) {
    std::vector<uint8_t> bgr(static_cast<size_t>(width * height * 3));
    uint32_t seed = static_cast<uint32_t>(width * 31 + height);
    for (size_t i = 0; i < bgr.size(); ++i) {
        seed = seed * 214013 + 2531011;
        size_t pixel = i / 3;
        switch (kind) {
            case 0: bgr[i] = static_cast<uint8_t>(seed >> 16); break;                           // noise
            case 1: bgr[i] = static_cast<uint8_t>(pixel % static_cast<size_t>(width) * 3 + i % 3); break;  // ramps
            default: bgr[i] = static_cast<uint8_t>(0x40 + i % 3); break;                        // flat
        }
    }
    return bgr;
}

struct Size {
    int width;
    int height;
    int kind;
};

class PlaneImageRoundTrip : public ::testing::TestWithParam<Size> {};

TEST_P(PlaneImageRoundTrip, DecodesWhatTheEncoderPacked) {
    auto [width, height, kind] = GetParam();
    std::vector<uint8_t> bgr = Pattern(width, height, kind);
    std::optional<PlaneImage> image = DecodePlaneImage(test::EncodePlaneImage(width, height, bgr));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, width);
    ASSERT_EQ(image->height, height);
    ASSERT_EQ(image->stride % 4, 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = &image->bits[static_cast<size_t>(image->stride * (height - 1 - y))];
        ASSERT_EQ(std::memcmp(row, &bgr[static_cast<size_t>(y * width * 3)], static_cast<size_t>(width * 3)), 0)
            << "row " << y;
        // A width of 5 takes 15 bytes in a stride of 16, which leaves one padding byte; it must be
        // zero.
        for (int pad = width * 3; pad < image->stride; ++pad) ASSERT_EQ(row[pad], 0);
    }
}

// The sizes vary the number of values left after a plane's first: none for 1 x 1, 3 for 2 x 2, 152
// for 17 x 9. Widths 1, 5, 17 and 33 each need one padding byte, while 64 needs none.
INSTANTIATE_TEST_SUITE_P(Sizes, PlaneImageRoundTrip,
                         ::testing::Values(Size{1, 1, 0}, Size{2, 2, 0}, Size{3, 1, 0}, Size{1, 7, 1}, Size{5, 3, 1},
                                           Size{17, 9, 0}, Size{64, 48, 1}, Size{33, 20, 2}));

struct BrokenCase {
    const char* what;
    std::vector<uint8_t> stream;
};

// Zero bytes follow the size, so a zero width or height is refused for itself and not for a lack
// of data.
std::vector<uint8_t> Header(uint32_t width, uint32_t height, size_t zeroBytes) {
    BitWriter bits;
    bits.Put(width, 16);
    bits.Put(height, 16);
    std::vector<uint8_t> out = bits.Finish();
    out.resize(out.size() + zeroBytes, 0);
    return out;
}

std::vector<uint8_t> TruncatedImage() {
    // Noise over 81 pixels keeps the codes wide up to the end, so the byte taken off held bits
    // that the red plane needs.
    std::vector<uint8_t> stream = test::EncodePlaneImage(9, 9, Pattern(9, 9, 0));
    stream.pop_back();
    return stream;
}

class PlaneImageBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(PlaneImageBroken, GivesNothing) { EXPECT_FALSE(DecodePlaneImage(GetParam().stream)) << GetParam().what; }

// The last case has one byte after the size: enough for the first blue value, but green and red
// need 8 bits each as well.
INSTANTIATE_TEST_SUITE_P(
    Streams, PlaneImageBroken,
    ::testing::Values(BrokenCase{"empty", {}}, BrokenCase{"size cut short", {0, 4, 0}},
                      BrokenCase{"zero width", Header(0, 4, 64)}, BrokenCase{"zero height", Header(4, 0, 64)},
                      BrokenCase{"a huge picture in a few bytes", Header(65535, 65535, 8)},
                      BrokenCase{"a plane cut short", TruncatedImage()},
                      BrokenCase{"planes missing", Header(1, 1, 1)}));

TEST(PlaneImageToBmp, WritesAnUncompressed24BitFile) {
    std::optional<PlaneImage> image = DecodePlaneImage(test::EncodePlaneImage(3, 2, Pattern(3, 2, 0)));
    ASSERT_TRUE(image);
    std::vector<uint8_t> bmp = PlaneImageToBmp(*image);
    // The top byte is widened before the shift, since a value of 0x80 or more shifted by 24 would
    // not fit an int.
    auto u32 = [&](size_t at) { return bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | uint32_t{bmp[at + 3]} << 24; };
    // 14 + 40 bytes of headers, then two rows of 9 bytes padded to 12.
    ASSERT_EQ(bmp.size(), 54u + 24u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(u32(2), 78u);
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 3u);
    EXPECT_EQ(u32(22), 2u);
    EXPECT_EQ(bmp[26] | bmp[27] << 8, 1);
    EXPECT_EQ(bmp[28] | bmp[29] << 8, 24);
    EXPECT_EQ(u32(30), 0u);
    EXPECT_EQ(u32(34), 24u);
    // The positive height in the header means bottom-up rows, so the decoded bits go in unchanged.
    EXPECT_TRUE(std::equal(image->bits.begin(), image->bits.end(), bmp.begin() + 54));
}

TEST(LoadPlaneCodedFile, ReadsAFileFoundWhateverItsCase) {
    test::TempGameFolder folder;
    std::vector<uint8_t> stream = test::EncodePlaneImage(4, 4, Pattern(4, 4, 1));
    folder.Write("cg/face.spb", stream);
    std::optional<PlaneImage> image = LoadPlaneCodedFile("CG\\Face.SPB");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->bits, DecodePlaneImage(stream)->bits);
    EXPECT_FALSE(LoadPlaneCodedFile("cg\\missing.spb"));
}

}  // namespace
}  // namespace zent
