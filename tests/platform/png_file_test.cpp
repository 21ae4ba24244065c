/*
 * Encodes made-up pictures with platform::EncodePng and checks the result twice, once by walking
 * the PNG chunks by hand and once by decoding with stb_image and comparing pixels. MakePicture
 * builds rows with filler at their ends, and Unpadded strips that filler to give the bytes
 * expected back. The last test writes to disk through platform::WritePngFile with a callback that
 * runs out of rows, so it changes the current folder and a global counter that must be set before
 * each write.
 */
#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/png_file.h"
#include "platform/system/files.h"

namespace {

struct Picture {
    int width;
    int height;
    int channels;
    ptrdiff_t stride;
    std::vector<uint8_t> bytes;
};

// Noise beside smooth runs, so that every row filter is the best on some row, and padding bytes
// at the end of each row that must not reach the file.
Picture MakePicture(int width, int height, int channels, ptrdiff_t padding) {
    // The stride counts bytes and includes the padding: 7 pixels of 3 channels with 3 bytes of
    // padding give rows 24 bytes apart.
    Picture p{width, height, channels, static_cast<ptrdiff_t>(width) * channels + padding, {}};
    p.bytes.resize(static_cast<size_t>(p.stride) * height);
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (ptrdiff_t i = 0; i < p.stride; ++i) {
            noise = noise * 1664525u + 1013904223u;
            // Rows go in groups of three: 0 to 2 are smooth, 3 to 5 noise, 6 to 8 smooth again.
            const bool smooth = (y / 3) % 2 == 0;
            p.bytes[static_cast<size_t>(y * p.stride + i)] = i >= width * channels ? 0xAB
                                                             : smooth              ? static_cast<uint8_t>(i + y * 3)
                                                                                   : static_cast<uint8_t>(noise >> 24);
        }
    }
    return p;
}

std::vector<uint8_t> Unpadded(const Picture& p) {
    std::vector<uint8_t> rows;
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* row = p.bytes.data() + y * p.stride;
        rows.insert(rows.end(), row, row + p.width * p.channels);
    }
    return rows;
}

uint32_t BigEndian32(const std::string& s, size_t at) {
    // Each char passes through uint8_t first, since a signed char of 0x80 or more would spread its
    // sign over the higher bytes.
    return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 | static_cast<uint8_t>(s[at + 1]) << 16 |
           static_cast<uint8_t>(s[at + 2]) << 8 | static_cast<uint8_t>(s[at + 3]);
}

// The chunk types in order, each one's check sum verified.
std::vector<std::string> CheckedChunkTypes(const std::string& png) {
    std::vector<std::string> types;
    // Starts past the 8-byte signature. A chunk takes 12 bytes besides its data: length, type and
    // check sum, 4 each.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = BigEndian32(png, at);
        // A chunk that runs past the end stops the walk, which keeps the reads below inside the
        // string; the caller then misses IEND at the back.
        if (at + 12 + length > png.size()) break;
        const auto* typed = reinterpret_cast<const Bytef*>(png.data() + at + 4);
        // The check sum covers the type and the data but not the length field, hence length + 4.
        EXPECT_EQ(crc32(crc32(0, nullptr, 0), typed, length + 4), BigEndian32(png, at + 8 + length));
        types.push_back(png.substr(at + 4, 4));
        at += 12 + length;
    }
    return types;
}

TEST(PngFile, EncodedPicturesDecodeToTheirPixels) {
    struct Case {
        int width, height, channels;
        ptrdiff_t padding;
    };
    // 300 x 300 of noise is larger than one data chunk.
    const Case cases[] = {{1, 1, 3, 0}, {1, 5, 4, 0}, {7, 9, 3, 3}, {33, 17, 4, 12}, {300, 300, 4, 0}, {301, 2, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.channels));
        const Picture picture = MakePicture(c.width, c.height, c.channels, c.padding);
        const std::string png =
            platform::EncodePng(picture.bytes.data(), c.width, c.height, c.channels, picture.stride);
        ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        const std::vector<std::string> types = CheckedChunkTypes(png);
        ASSERT_GE(types.size(), 3u);
        EXPECT_EQ(types.front(), "IHDR");
        EXPECT_EQ(types.back(), "IEND");
        for (size_t i = 1; i + 1 < types.size(); ++i) EXPECT_EQ(types[i], "IDAT");
        // Offset 25 is 8 for the signature, 8 for the length and type of IHDR, 8 for width and
        // height and 1 for the bit depth. Type 6 is RGB with alpha, 2 plain RGB.
        EXPECT_EQ(png[25], c.channels == 4 ? 6 : 2);  // colour type

        int width = 0, height = 0, channels = 0;
        stbi_uc* decoded = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                                                 static_cast<int>(png.size()), &width, &height, &channels, 0);
        ASSERT_NE(decoded, nullptr) << stbi_failure_reason();
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(channels, c.channels);
        const std::vector<uint8_t> pixels(decoded, decoded + static_cast<size_t>(width) * height * channels);
        stbi_image_free(decoded);
        EXPECT_EQ(pixels, Unpadded(picture));
    }
}

TEST(PngFile, PicturesItCannotEncodeGiveNothing) {
    const std::vector<uint8_t> bytes(64, 1);
    EXPECT_EQ(platform::EncodePng(bytes.data(), 0, 1, 3, 3), "");
    EXPECT_EQ(platform::EncodePng(bytes.data(), 2, 1, 2, 4), "");
    EXPECT_EQ(platform::EncodePng(bytes.data(), 4, 2, 3, 6), "");  // rows overlap
}

int rowsAllowed = 0;
// True for as many calls as rowsAllowed held, then false: 10 lets ten calls pass and stops at the
// eleventh.
bool GoesOnForSomeRows() { return rowsAllowed-- > 0; }

// The engine must end while a large picture is encoded: the file already at the name stays as
// it was, and no write file is left beside it.
TEST(PngFile, AnEncodingStoppedBetweenRowsLeavesTheOldFile) {
    // mkdtemp writes the final name over the X's, so the pattern has to be a writable array.
    char pattern[] = "/tmp/zent-png-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    const std::filesystem::path previous = std::filesystem::current_path();
    ASSERT_TRUE(platform::EnterGameFolder(folder));
    std::ofstream(folder + "/output.png", std::ios::binary) << "old";
    const Picture picture = MakePicture(64, 64, 3, 0);

    rowsAllowed = 10;
    EXPECT_FALSE(
        platform::WritePngFile("output.png", picture.bytes.data(), 64, 64, 3, picture.stride, GoesOnForSomeRows));
    std::stringstream kept;
    kept << std::ifstream(folder + "/output.png", std::ios::binary).rdbuf();
    EXPECT_EQ(kept.str(), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    // Enough for one call for each of the 64 rows; a callback asked more often than that would
    // stop this write too.
    rowsAllowed = 64;
    EXPECT_TRUE(
        platform::WritePngFile("output.png", picture.bytes.data(), 64, 64, 3, picture.stride, GoesOnForSomeRows));
    EXPECT_GT(std::filesystem::file_size(folder + "/output.png"), 8u);
    // The folder is left before it is deleted, so that later tests do not start in one that is
    // gone.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

}  // namespace
