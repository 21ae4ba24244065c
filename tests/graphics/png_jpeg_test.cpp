/*
 * Tests PNG and JPEG loading with pictures encoded on the spot, so the expected pixels are known.
 * The PNG cases go either through the image tag loader into a surface or straight to the decoder's
 * functions, where an info call must succeed first and leaves a picture pending for the load call
 * after it. The JPEG cases check colour and row order, then that the decoder refuses a header
 * whose size its data cannot fill. Decoded rows are bottom-up, which matters wherever a raw buffer
 * is indexed.
 */
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstdlib>

#include "host/graphics/surfaces/image_decoders.h"
#include "host/graphics/surfaces/image_loader.h"
#include "platform/gdi/jpeg_decoder.h"
#include "platform/system/files.h"
#include "tests/graphics/image_fixtures.h"

namespace zent {
namespace {

// 4 x 2 RGBA, the top row: opaque red, clear green, half blue, faint white; the bottom row
// opaque grey.
std::vector<uint8_t> AlphaPixels() {
    return {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 128, 255, 255, 255, 10,
            90, 90, 90, 255, 90, 90, 90, 255, 90, 90, 90, 255, 90, 90, 90, 255};
}

class PngLoading : public test::LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        // The decoder is a set of function pointers taken from a library. Without this check a
        // missing library would show up as a call through null in the tests.
        ASSERT_TRUE(PngDecoder().loadFromMem) << "ztpng.so is built beside the tests";
        png_ = test::EncodePng(4, 2, AlphaPixels());
        Write("alpha.png", png_);
    }
    std::vector<uint8_t> png_;
    DIBSurface surface_;
};

TEST_F(PngLoading, AlphaBecomesTheMaskBesideEachCell) {
    // The 2 splits the 4-pixel picture into two cells of 2 columns. The mask doubles each cell to
    // 4 columns, hence the width of 8.
    LoadImageTag(surface_, ":a/2,100,0;alpha.png");
    ASSERT_TRUE(SurfaceIsLoaded(surface_));
    EXPECT_EQ(surface_.desc.width, 8);
    // The masks are 255 minus alpha: 255 gives 0, 0 gives 255, 128 gives 127 and 10 gives 245.
    EXPECT_EQ(SurfaceCellWidth(surface_), 2);
    // cell 0: red, green, then masks 0 and 255; cell 1: blue, white, masks 127 and 245
    const uint32_t top[8] = {0xFF0000, 0x00FF00, 0x000000, 0xFFFFFF, 0x0000FF, 0xFFFFFF, 0x7F7F7F, 0xF5F5F5};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(test::PixelOf(surface_, x, 0), top[x]) << x;
    EXPECT_EQ(test::PixelOf(surface_, 4, 1), 0x5A5A5Au);
    EXPECT_EQ(test::PixelOf(surface_, 6, 1), 0u);
}

// The clear green and the faint white pixel come out at full colour, as if they were opaque.
TEST_F(PngLoading, WithoutMaskModeAlphaIsIgnored) {
    LoadImageTag(surface_, ":c;alpha.png");
    ASSERT_TRUE(SurfaceIsLoaded(surface_));
    EXPECT_EQ(surface_.desc.width, 4);
    const uint32_t top[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(test::PixelOf(surface_, x, 0), top[x]) << x;
    EXPECT_EQ(test::PixelOf(surface_, 3, 1), 0x5A5A5Au);
}

TEST_F(PngLoading, FileFormsReadAPngInsideAnotherFile) {
    // Five bytes in front of the PNG make its offset 5, the number passed to the calls below.
    std::vector<uint8_t> packed = {1, 2, 3, 4, 5};
    packed.insert(packed.end(), png_.begin(), png_.end());
    Write("pack.bin", packed);
    const std::string path = *platform::FindPath("pack.bin");

    int w = 0, h = 0;
    ASSERT_TRUE(PngDecoder().getInfo32(&w, &h, path.c_str(), 5));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    // Four bytes a pixel give rows of 16 bytes without padding, so the top row starts at byte 16.
    std::vector<uint8_t> bgra(4 * 4 * 2);
    ASSERT_TRUE(PngDecoder().load32(bgra.data()));
    EXPECT_EQ(std::vector<uint8_t>(bgra.begin(), bgra.begin() + 4), (std::vector<uint8_t>{90, 90, 90, 255}));  // bottom row first
    EXPECT_EQ(std::vector<uint8_t>(bgra.begin() + 16, bgra.begin() + 20), (std::vector<uint8_t>{0, 0, 255, 255}));

    ASSERT_TRUE(PngDecoder().getInfo(&w, &h, path.c_str(), 5, 1, 1));
    // The reported width stays 4 even with a mask, so the caller has to double it when sizing the
    // buffer.
    std::vector<uint8_t> dib(static_cast<size_t>(DibStride(24, 2 * w)) * h);
    ASSERT_TRUE(PngDecoder().load(dib.data()));
    // Byte 24 starts the top row. Column 5 is mask column 1, since the mask takes columns 4 to 7,
    // and alpha 0 gives 255.
    EXPECT_EQ(dib[DibStride(24, 8) + 5 * 3], 255);  // top row, the mask of the clear green pixel

    EXPECT_FALSE(PngDecoder().getInfo(&w, &h, path.c_str(), 0, 0, 1));  // no PNG at the start
    EXPECT_FALSE(PngDecoder().load(dib.data()));                          // nothing pending
}

TEST_F(PngLoading, BrokenAndOversizedPngsLoadNothing) {
    std::vector<uint8_t> cut(png_.begin(), png_.begin() + static_cast<long>(png_.size() / 2));
    Write("cut.png", cut);
    // One pixel over the side limit. The file itself is complete, so the size alone is the reason
    // for the refusal.
    Write("wide.png", test::EncodePng(kMaxImageSide + 1, 1, std::vector<uint8_t>(4 * (kMaxImageSide + 1), 7)));
    for (const char* name : {"cut.png", "wide.png"}) {
        DIBSurface surface;
        EXPECT_EQ(FatalOf([&] { LoadImageTag(surface, name); }), "エラー: ロード失敗!") << name;
        EXPECT_FALSE(SurfaceIsLoaded(surface));
    }
    int w = 0, h = 0;
    // Two info calls in a row without a load between them must leave one usable picture, which the
    // load below takes.
    EXPECT_TRUE(PngDecoder().getInfoFromMem(&w, &h, png_.data(), static_cast<int>(png_.size()), 0, 1));
    EXPECT_TRUE(PngDecoder().getInfoFromMem(&w, &h, png_.data(), static_cast<int>(png_.size()), 0, 1));  // replaces the pending one
    std::vector<uint8_t> dib(static_cast<size_t>(DibStride(24, 4)) * 2);
    EXPECT_TRUE(PngDecoder().loadFromMem(dib.data()));
}

TEST(JpegLoading, DecodesUprightIntoBottomUpRows) {
    constexpr int kSide = 16;
    std::vector<uint8_t> rgb(kSide * kSide * 3);
    // The colour changes between rows 7 and 8. The pixels checked lie in rows 2 and 13, away from
    // that edge, where lossy coding could mix the two colours.
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            uint8_t* p = &rgb[(y * kSide + x) * 3];
            p[0] = y < kSide / 2 ? 230 : 20;  // red on top
            p[1] = 40;
            p[2] = y < kSide / 2 ? 20 : 230;  // blue below
        }
    DIBSurface surface;
    ASSERT_TRUE(SurfaceLoadJPEG(surface, test::EncodeJpeg(kSide, kSide, rgb)));
    EXPECT_EQ(surface.desc.width, kSide);
    EXPECT_EQ(surface.desc.height, kSide);
    auto near = [](uint32_t got, uint32_t want) {
        // JPEG is lossy, so each channel may be off by up to 6. The casts to int let the
        // difference go below zero.
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>(got >> shift & 0xFF) - static_cast<int>(want >> shift & 0xFF)) > 6) return false;
        return true;
    };
    EXPECT_PRED2(near, test::PixelOf(surface, 3, 2), 0xE62814u);
    EXPECT_PRED2(near, test::PixelOf(surface, 12, 13), 0x1428E6u);
}

// The least a picture can be coded in: one flat colour, progressive, with Huffman tables made
// for it, so every block costs about one bit.
std::vector<uint8_t> FlattestJpeg(int side) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = info.image_height = static_cast<JDIMENSION>(side);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    // Reads the colour space set above and resets the coding parameters, so quality and
    // progression have to follow it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 10, TRUE);
    info.optimize_coding = TRUE;
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // 128 is the middle level that JPEG subtracts before the transform, so the coefficients of a
    // block are all zero.
    std::vector<uint8_t> row(static_cast<size_t>(side), 128);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // The buffer and its size are final once compression has finished. The memory destination
    // allocated it with malloc and leaves it to the caller, so it is freed by hand after the copy.
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

// The height and width of the first frame header, overwritten.
void PromiseSize(std::vector<uint8_t>& jpeg, int width, int height) {
    // Starts behind the two-byte start marker. After the two marker bytes come a two-byte length
    // and one byte of precision, so the height sits at i + 5 and the width at i + 7, high byte
    // first: 12040 becomes 2F 08. The bound keeps i + 8 inside the data, and a file without such a
    // header stays as it is.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<uint8_t>(height >> 8), jpeg[i + 6] = static_cast<uint8_t>(height);
            jpeg[i + 7] = static_cast<uint8_t>(width >> 8), jpeg[i + 8] = static_cast<uint8_t>(width);
            return;
        }
}

// A few hundred bytes whose header promises 12040 x 12288 would cost a surface of that size
// and its decode; a picture whose data can fill its size still loads, however flat.
TEST(JpegLoading, AHeaderPromisingMoreThanItsDataCanCodeIsRefused) {
    // 2048 x 2048 in grey is 256 x 256 = 65536 blocks, about 8 KB at one bit a block: the lower
    // end of what must still load.
    const std::vector<uint8_t> flat = FlattestJpeg(2048);
    platform::JpegDecoder flatDecoder(flat);
    ASSERT_TRUE(flatDecoder.HeaderRead()) << flat.size() << " bytes";
    EXPECT_EQ(flatDecoder.Width(), 2048);

    std::vector<uint8_t> bomb = test::EncodeJpeg(16, 16, std::vector<uint8_t>(16 * 16 * 3, 90));
    PromiseSize(bomb, 12040, 12288);
    EXPECT_FALSE(platform::JpegDecoder(bomb).HeaderRead()) << bomb.size() << " bytes";
    std::vector<uint8_t> grown = flat;
    PromiseSize(grown, 2048 * 4, 2048 * 4);  // sixteen times the blocks its data codes
    EXPECT_FALSE(platform::JpegDecoder(grown).HeaderRead());
}

}  // namespace
}  // namespace zent
