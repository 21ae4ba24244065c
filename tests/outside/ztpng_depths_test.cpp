// The PNG decoder's entries show a picture's samples as stored at every depth: a 16-bit sample
// keeps its top 8 bits, with no gamma conversion unless the file asks for one, as an 8-bit file.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "include/zent/ztpng.h"
#include "tests/support/png_writer.h"

namespace {

namespace fs = std::filesystem;
using test_png::EncodeSolidPng;
using test_png::GammaChunk;
using test_png::SolidPng;

constexpr int kSide = 3;  // odd, so a 24-bit row has padding

// What one road of the decoder shows of a solid picture: its first pixel as B, G, R, A (255
// where the road has no alpha).
struct Shown {
    uint8_t blue, green, red, alpha;
};

class ZtpngDepths : public ::testing::Test {
protected:
    static void SetUpTestSuite() { library_ = ::dlopen(ZENT_ZTPNG_LIBRARY, RTLD_NOW | RTLD_LOCAL); }
    void SetUp() override {
        ASSERT_NE(library_, nullptr) << ::dlerror();
        char pattern[] = "/tmp/zent-ztpng-XXXXXX";
        folder_ = ::mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(folder_); }

    template <typename Proc>
    static Proc Entry(const char* name) {
        return reinterpret_cast<Proc>(::dlsym(library_, name));
    }

    // The 24-bit road the engine's pictures take, from memory.
    static Shown Through24Bit(const std::string& png) {
        int width = 0, height = 0;
        if (!Entry<PngGetInfoFromMemProc>("PngGetInfoFromMem")(&width, &height, png.data(),
                                                                static_cast<int>(png.size()), 0, 1))
            return {};
        std::vector<uint8_t> dib(static_cast<size_t>((width * 3 + 3) / 4 * 4 * height));
        if (!Entry<PngLoadFromMemProc>("PngLoadFromMem")(dib.data())) return {};
        return {dib[0], dib[1], dib[2], 255};
    }

    // The 32-bit road the textures take, from a file.
    Shown Through32Bit(const std::string& png) const {
        const std::string path = folder_ + "/picture.png";
        std::ofstream(path, std::ios::binary) << png;
        int width = 0, height = 0;
        if (!Entry<PngGetInfo32Proc>("PngGetInfo32")(&width, &height, path.c_str(), 0)) return {};
        std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4));
        if (!Entry<PngLoad32Proc>("PngLoad32")(pixels.data())) return {};
        return {pixels[0], pixels[1], pixels[2], pixels[3]};
    }

    static void* library_;
    std::string folder_;
};

void* ZtpngDepths::library_ = nullptr;

// The low bytes are chosen so that rounding to 8 bits, rather than keeping the top byte, shows.
TEST_F(ZtpngDepths, EverySampleShowsItsStoredTopByte) {
    struct Case {
        const char* name;
        SolidPng png;
        Shown stored;  // B, G, R, A
    };
    const Case cases[] = {
        {"16-bit RGB", {PNG_COLOR_TYPE_RGB, 16, {0x28FF, 0x3C80, 0xDC01}}, {220, 60, 40, 255}},
        {"16-bit RGBA", {PNG_COLOR_TYPE_RGB_ALPHA, 16, {0x28FF, 0x3C80, 0xDC01, 0x80FF}}, {220, 60, 40, 0x80}},
        {"16-bit grey", {PNG_COLOR_TYPE_GRAY, 16, {0x64FF}}, {100, 100, 100, 255}},
        {"16-bit grey and alpha", {PNG_COLOR_TYPE_GRAY_ALPHA, 16, {0xB4C0, 0x40FF}}, {180, 180, 180, 0x40}},
        {"16-bit RGB in sRGB", {PNG_COLOR_TYPE_RGB, 16, {0x28FF, 0x3C80, 0xDC01}, GammaChunk::Srgb}, {220, 60, 40, 255}},
        {"8-bit RGB", {PNG_COLOR_TYPE_RGB, 8, {40, 60, 220}}, {220, 60, 40, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string png = EncodeSolidPng(c.png, kSide, kSide);
        ASSERT_FALSE(png.empty());
        const Shown colour = Through24Bit(png);
        EXPECT_EQ(std::vector<int>({colour.blue, colour.green, colour.red}),
                  std::vector<int>({c.stored.blue, c.stored.green, c.stored.red}));
        const Shown texture = Through32Bit(png);
        EXPECT_EQ(std::vector<int>({texture.blue, texture.green, texture.red, texture.alpha}),
                  std::vector<int>({c.stored.blue, c.stored.green, c.stored.red, c.stored.alpha}));
    }
}

// A file that says its samples are linear light is brought to the screen's gamma alike at
// both depths: the 16-bit picture shows as its 8-bit twin does, brighter than stored.
TEST_F(ZtpngDepths, AGammaChunkConvertsBothDepthsAlike) {
    const std::string eight = EncodeSolidPng({PNG_COLOR_TYPE_RGB, 8, {40, 60, 220}, GammaChunk::Linear}, kSide, kSide);
    const std::string sixteen =
        EncodeSolidPng({PNG_COLOR_TYPE_RGB, 16, {40 * 257, 60 * 257, 220 * 257}, GammaChunk::Linear}, kSide, kSide);
    const Shown roads[][2] = {{Through24Bit(eight), Through24Bit(sixteen)}, {Through32Bit(eight), Through32Bit(sixteen)}};
    for (const auto& [a, b] : roads) {
        EXPECT_GT(a.red, 40);
        EXPECT_NEAR(a.red, b.red, 1);
        EXPECT_NEAR(a.green, b.green, 1);
        EXPECT_NEAR(a.blue, b.blue, 1);
    }
}

}  // namespace
