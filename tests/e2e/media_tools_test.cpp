/*
 * Runs scripts through the engine in a temporary game folder and checks the files their media
 * commands leave there. Pictures come from Bmp24 with known colours, so each result can be judged
 * by its size and one or two pixels. Output is read back as raw bytes: U32 and U16 pick numbers
 * out of AVI and BMP headers, and Look reduces a BMP to the facts the picture tests compare. The
 * last test covers a picture that cannot be loaded.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/system/codepage.h"
#include "tests/e2e/bmp_file.h"
#include "tests/e2e/game_runner.h"

namespace e2e {
namespace {

// Reads four bytes as a little-endian number, starting from the highest: D2 00 00 00 gives 210.
// The cast to uint8_t keeps a byte above 0x7F from being sign-extended over the others, and at()
// throws when the file is too short.
uint32_t U32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b.at(at + static_cast<size_t>(i)));
    return v;
}
uint16_t U16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b.at(at)) | static_cast<uint8_t>(b.at(at + 1)) << 8);
}

// The colour of the top-left pixel of a 24-bit BMP file, and its width and height.
struct BmpLook {
    int32_t width, height;
    uint32_t topLeft;
};
// Expects a bottom-up file, that is a positive height, so the top row is the last one stored. Rows
// are padded to four bytes: a width of 50 gives (150 + 3) & ~3 = 152. The four-byte read at the
// row's start takes B, G, R and one byte more, which the mask drops.
BmpLook Look(const std::string& bmp) {
    const auto width = static_cast<int32_t>(U32(bmp, 18)), height = static_cast<int32_t>(U32(bmp, 22));
    const size_t stride = static_cast<size_t>((width * 3 + 3) & ~3);
    const size_t top = U32(bmp, 10) + stride * static_cast<size_t>(height - 1);
    return {width, height, U32(bmp, top) & 0xFFFFFF};
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;

// A 50 x 30 screen: 150 bytes of pixels and 2 of padding a row, 4560 bytes a frame.
constexpr uint32_t kFrameBytes = 152 * 30;
constexpr size_t kFirstChunk = 242;  // the header block is the same for every capture

// The script writes frame 1 before frame 0, with the background changed in between, so the colours
// found later prove both the order of the chunks and that each write took the screen of its own
// moment.
TEST(MediaToolsE2E, AviCaptureHoldsTheScreenAsShownAtEachWriteInTheFixedLayout) {
    GameFolder game;
    game.WriteBytes("red.bmp", Bmp24(50, 30, [](int, int) { return kRed; }));
    game.WriteBytes("blue.bmp", Bmp24(50, 30, [](int, int) { return kBlue; }));
    game.WriteScript("0.txt",
                     ";$S50,30\n*define\ngame\n*start\n"
                     "aviwriteopen \"cap.avi\", 15, 2\n"
                     "bg \"red.bmp\", 1\n"
                     "aviwrite 1\n"
                     "bg \"blue.bmp\", 1\n"
                     "aviwrite 0\n"
                     "aviwriteclose\n"
                     "end\n");
    RunResult run = RunEngine(game);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string avi = game.ReadBytes("cap.avi");
    // Each frame is an 8-byte chunk header and its pixels, so the index starts at 242 + 2 * 4568 =
    // 9378. With its own header and two 16-byte entries the file ends at 9418. The size is
    // asserted first because every later read relies on these positions.
    const size_t index = kFirstChunk + 2 * (8 + kFrameBytes);
    ASSERT_EQ(avi.size(), index + 8 + 2 * 16);

    EXPECT_EQ(avi.substr(0, 4), "RIFF");
    EXPECT_EQ(U32(avi, 4), avi.size() - 8);
    // The length is passed because the text holds zero bytes, at which a plain literal would be
    // cut. The list size 0xD2 is 210, and counted from byte 20 it ends at 230, where the next LIST
    // begins.
    EXPECT_EQ(avi.substr(8, 16), std::string("AVI LIST\xD2\0\0\0hdrl", 16));
    EXPECT_EQ(avi.substr(24, 4), "avih");
    EXPECT_EQ(U32(avi, 28), 56u);
    EXPECT_EQ(U32(avi, 32), 66666u);  // microseconds a frame at 15 a second
    EXPECT_EQ(U32(avi, 44), 0x10u);   // has an index
    EXPECT_EQ(U32(avi, 48), 2u);
    EXPECT_EQ(U32(avi, 56), 1u);
    EXPECT_EQ(U32(avi, 64), 50u);
    EXPECT_EQ(U32(avi, 68), 30u);
    EXPECT_EQ(avi.substr(88, 4), "LIST");
    EXPECT_EQ(avi.substr(96, 8), std::string("strlstrh", 8));
    EXPECT_EQ(U32(avi, 104), 56u);
    EXPECT_EQ(avi.substr(108, 8), "vidsDIB ");
    EXPECT_EQ(U32(avi, 128), 1u);   // scale
    EXPECT_EQ(U32(avi, 132), 15u);  // rate
    EXPECT_EQ(U32(avi, 140), 2u);   // length
    EXPECT_EQ(U32(avi, 148), 0xFFFFFFFFu);
    EXPECT_EQ(avi.substr(164, 4), "strf");
    EXPECT_EQ(U32(avi, 168), 40u);
    EXPECT_EQ(U32(avi, 176), 50u);
    EXPECT_EQ(U32(avi, 180), 30u);
    EXPECT_EQ(U16(avi, 186), 24u);
    // The size 9 counts the name and its closing zero; the second zero pads the chunk to an even
    // length and is not counted.
    EXPECT_EQ(avi.substr(212, 18), std::string("strn\x09\0\0\0Video #1\0\0", 18));
    EXPECT_EQ(avi.substr(230, 4), "LIST");
    EXPECT_EQ(U32(avi, 234), index - 238);
    EXPECT_EQ(avi.substr(238, 4), "movi");

    // Frame 1 (red) was written first, yet the chunks lie in frame order, as readers take the
    // first index entry to name the first chunk.
    EXPECT_EQ(avi.substr(kFirstChunk, 4), "00db");
    EXPECT_EQ(U32(avi, kFirstChunk + 4), kFrameBytes);
    EXPECT_EQ(avi.substr(index, 4), "idx1");
    EXPECT_EQ(U32(avi, index + 4), 32u);
    // Index offsets count from the "movi" tag at 238, not from the start of the file: 4 leads to
    // the first chunk at 242, and 4572 to the second at 4810. The pixels follow 8 bytes later.
    const uint32_t expectedOffsets[2] = {4, 4 + 8 + kFrameBytes};
    const uint32_t expectedColours[2] = {kBlue, kRed};
    for (size_t i = 0; i < 2; ++i) {
        const size_t entry = index + 8 + 16 * i;
        EXPECT_EQ(avi.substr(entry, 4), "00db");
        EXPECT_EQ(U32(avi, entry + 4), 0x10u);
        EXPECT_EQ(U32(avi, entry + 8), expectedOffsets[i]);
        EXPECT_EQ(U32(avi, entry + 12), kFrameBytes);
        const size_t data = 238 + expectedOffsets[i] + 8;
        EXPECT_EQ(U32(avi, data) & 0xFFFFFF, expectedColours[i]) << i;  // B, G, R bytes
        EXPECT_EQ(avi.substr(data + 150, 2), std::string(2, '\0')) << "row padding";
    }
}

TEST(MediaToolsE2E, PictureToolsWriteTheirFiles) {
    GameFolder game;
    game.WriteBytes("grid.bmp", Bmp24(40, 20, [](int x, int) { return x < 20 ? kRed : kBlue; }));
    // The two pictures differ only in columns 0 and 7, black in one and white in the other, which
    // marks those columns as transparent for bw2a. The six columns between are equal in both and
    // so opaque.
    game.WriteBytes("pic_b.bmp", Bmp24(8, 4, [](int x, int) { return x == 0 || x == 7 ? 0 : 0x336699; }));
    game.WriteBytes("pic_w.bmp", Bmp24(8, 4, [](int x, int) { return x == 0 || x == 7 ? 0xFFFFFF : 0x336699; }));
    game.WriteScript("0.txt",
                     "*define\ngame\n*start\n"
                     "bmpcut \"grid.bmp\", 2, 1\n"
                     "chainbmp \"pic_b.bmp\"\n"
                     "chainbmp \"grid.bmp\"\n"
                     "bw2a \"pic\"\n"
                     "grptest \"pic_b.bmp\"\n"
                     "font2bmp \"ＭＳ ゴシック\", 8, 16\n"
                     "end\n");
    RunResult run = RunEngine(game);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const BmpLook left = Look(game.ReadBytes("_grid.bmp00.bmp"));
    const BmpLook right = Look(game.ReadBytes("_grid.bmp10.bmp"));
    EXPECT_EQ((std::array{left.width, left.height, right.width, right.height}), (std::array{20, 20, 20, 20}));
    EXPECT_EQ(left.topLeft, kRed);
    EXPECT_EQ(right.topLeft, kBlue);

    // Widths add up, 8 + 40 = 48, and the height is that of the taller picture, 20.
    const BmpLook chained = Look(game.ReadBytes("out.bmp"));
    EXPECT_EQ((std::array{chained.width, chained.height}), (std::array{48, 20}));

    const BmpLook masked = Look(game.ReadBytes("out/pic.bmp"));
    // The width of 12 is twice the six opaque columns, where keeping the transparent edges would
    // give 16. The top-left pixel is therefore already the opaque colour.
    EXPECT_EQ((std::array{masked.width, masked.height}), (std::array{12, 4}));
    EXPECT_EQ(masked.topLeft, 0x336699u);

    const std::string report = platform::Cp932ToUtf8(game.ReadBytes("out.txt"));
    EXPECT_EQ(report.substr(0, report.find('\n') + 1), "\"pic_b.bmp\" 解析結果\n");
    // The leading line break ties the match to the start of a line, so an entry such as "10 = "
    // cannot satisfy it.
    EXPECT_TRUE(Contains(report, "\n0 = ")) << report;

    const BmpLook font = Look(game.ReadBytes("testfont.bmp"));
    EXPECT_EQ((std::array{font.width, font.height}), (std::array{57 * 8, 16}));
}

// The script's own "end" would exit with 0, so a non-zero code shows that it stopped at chainbmp.
TEST(MediaToolsE2E, AToolThatCannotReadItsPictureEndsTheScriptWithTheLoadersMessage) {
    GameFolder game;
    game.WriteScript("0.txt", "*define\ngame\n*start\nchainbmp \"nothing.bmp\"\nend\n");
    RunResult run = RunEngine(game);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(Contains(run.err, "ロードエラー: ファイルnothing.bmpを開けません。")) << run.err;
}

}  // namespace
}  // namespace e2e
