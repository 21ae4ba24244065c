#include "host/graphics/surfaces/bmp_io.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/system/files.h"
#include "tests/graphics/image_fixtures.h"

namespace zent {
namespace {

using test::BmpSpec;
using test::MakeBmp;

struct StrideCase {
    int bitCount;
    int width;
    int32_t stride;
};

TEST(BmpStride, RowsArePaddedToFourBytes) {
    const StrideCase cases[] = {{24, 1, 4}, {24, 3, 12}, {24, 4, 12}, {8, 5, 8}, {4, 3, 4}, {4, 9, 8}, {1, 32, 4}, {1, 33, 8}};
    for (const StrideCase& c : cases) EXPECT_EQ(DibStride(c.bitCount, c.width), c.stride) << c.bitCount << "x" << c.width;
}

// Reading then writing a canonical file of every depth gives the same bytes back.
TEST(BmpRoundTrip, EveryDepthIsWrittenBackByteForByte) {
    test::TempGameFolder folder;
    const BmpSpec specs[] = {
        {.bitCount = 1, .width = 13, .height = 3, .palette = {0x000000, 0xFFFFFF}, .pixel = [](int x, int y) { return static_cast<uint32_t>((x + y) % 2); }},
        {.bitCount = 4, .width = 5, .height = 3, .palette = test::GreyPalette(16), .pixel = [](int x, int y) { return static_cast<uint32_t>(x * 3 + y) % 16; }},
        {.bitCount = 8, .width = 3, .height = 2, .palette = test::GreyPalette(256)},
        {.bitCount = 8, .width = 3, .height = 2, .clrUsed = 20, .palette = test::GreyPalette(20), .pixel = [](int x, int y) { return static_cast<uint32_t>(x + 7 * y); }},
        {.bitCount = 24, .width = 3, .height = 2},
    };
    for (const BmpSpec& spec : specs) {
        SCOPED_TRACE(testing::Message() << spec.bitCount << " bits, colours used " << spec.clrUsed);
        const std::vector<uint8_t> file = MakeBmp(spec);
        DIBDescriptor desc;
        ASSERT_TRUE(ReadBMPMemory(desc, file));
        ASSERT_TRUE(WriteBMPFile(desc, "copy.bmp"));
        std::optional<std::string> written = platform::ReadWholeFile("copy.bmp", 1 << 20);
        ASSERT_TRUE(written);
        EXPECT_EQ(std::vector<uint8_t>(written->begin(), written->end()), file);
    }
}

TEST(BmpRead, ShortPaletteFillsAFullSizedBlock) {
    BmpSpec spec{.bitCount = 8, .width = 2, .height = 1, .clrUsed = 20, .palette = test::GreyPalette(20),
                 .pixel = [](int x, int) { return static_cast<uint32_t>(x * 19); }};
    DIBDescriptor desc;
    ASSERT_TRUE(ReadBMPMemory(desc, MakeBmp(spec)));
    EXPECT_EQ(desc.paletteEntries, 256);
    EXPECT_EQ(uint32_t{desc.infoHeader.clrUsed}, 20u);  // copied: the header is packed
    EXPECT_EQ(desc.palette[19 * 4], 255);  // the last entry read
    EXPECT_EQ(desc.palette[20 * 4], 0);    // the block's rest is empty
    EXPECT_EQ(desc.bits[1], 19);
}

// Files the reader must take as they are meant: later header versions, a gap before the rows,
// rows stored top-down.
TEST(BmpRead, HonoursHeaderSizeRowOffsetAndRowOrder) {
    const BmpSpec specs[] = {
        {.infoSize = 124},
        {.infoSize = 108, .gapBeforeRows = 6},
        {.bitCount = 8, .infoSize = 124, .palette = test::GreyPalette(256), .gapBeforeRows = 10},
        {.topDown = true},
        {.width = 3, .height = 4, .topDown = true, .infoSize = 56},
    };
    for (const BmpSpec& spec : specs) {
        SCOPED_TRACE(testing::Message() << "header " << spec.infoSize << " gap " << spec.gapBeforeRows << " top-down " << spec.topDown);
        DIBSurface surface;
        ASSERT_TRUE(SurfaceLoadBMP(surface, MakeBmp(spec)));
        EXPECT_EQ(surface.desc.height, spec.height);
        EXPECT_EQ(int32_t{surface.desc.infoHeader.height}, spec.height);  // kept bottom-up
        for (int y = 0; y < spec.height; ++y)
            for (int x = 0; x < spec.width; ++x) {
                uint32_t want = spec.bitCount == 24 ? spec.pixel(x, y) : spec.palette[spec.pixel(x, y) & 0xFF];
                EXPECT_EQ(test::PixelOf(surface, x, y), want) << x << "," << y;
            }
    }
}

TEST(BmpRead, MalformedFilesAreLoadErrorsWithoutAPicture) {
    auto truncated = MakeBmp({});
    truncated.pop_back();
    auto badMagic = MakeBmp({});
    badMagic[0] = 'X';
    auto offsetPastEnd = MakeBmp({});
    offsetPastEnd[10] = 0xF0;
    auto offsetInsideHeader = MakeBmp({});
    offsetInsideHeader[10] = 20;
    auto headersOnly = MakeBmp({});
    headersOnly.resize(30);
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"empty", {}},
        {"headers cut short", headersOnly},
        {"truncated rows", truncated},
        {"wrong magic", badMagic},
        {"rows offset past the end", offsetPastEnd},
        {"rows offset inside the header", offsetInsideHeader},
        {"run-length compressed", MakeBmp({.bitCount = 8, .compression = 1, .palette = test::GreyPalette(256)})},
        {"bit fields", MakeBmp({.compression = 3})},
        {"core header", MakeBmp({.infoSize = 12})},
        {"16 bits", MakeBmp({.bitCount = 16})},
        {"zero width", MakeBmp({.width = 0})},
        {"zero height", MakeBmp({.height = 0})},
        {"wider than the limit", MakeBmp({.width = kMaxImageSide + 1, .height = 1})},
    };
    for (const auto& [what, file] : cases) {
        DIBSurface surface;
        EXPECT_FALSE(SurfaceLoadBMP(surface, file)) << what;
        EXPECT_FALSE(SurfaceIsLoaded(surface)) << what;
    }
}

// A header claiming a huge picture is refused before anything is allocated for it.
TEST(BmpRead, HugeDimensionsAreRefusedFromTheHeaderAlone) {
    std::vector<uint8_t> file = MakeBmp({.width = 1, .height = 1});
    BitmapInfoHeader info;
    std::memcpy(&info, file.data() + 14, sizeof info);
    for (auto [w, h] : {std::pair{1 << 30, 1}, {1, -(1 << 30)}, {20000, 20000}, {INT32_MAX, INT32_MAX}}) {
        info.width = w;
        info.height = h;
        std::memcpy(file.data() + 14, &info, sizeof info);
        DIBDescriptor desc;
        EXPECT_FALSE(ReadBMPMemory(desc, file)) << w << "x" << h;
    }
    info.height = INT32_MIN;
    info.width = 1;
    std::memcpy(file.data() + 14, &info, sizeof info);
    DIBDescriptor desc;
    EXPECT_FALSE(ReadBMPMemory(desc, file));
}

TEST(BmpFile, MissingFileReadsNothingAndUnloadedSurfaceWritesNothing) {
    test::TempGameFolder folder;
    DIBSurface surface;
    EXPECT_FALSE(SurfaceLoadBMPFile(surface, "nothing.bmp"));
    EXPECT_EQ(surface.dc, &surface);  // the loader still made its context
    EXPECT_FALSE(SurfaceSaveBMP(surface, "out.bmp"));
    EXPECT_FALSE(platform::FileExists("out.bmp"));
}

TEST(BmpFile, FoundWithoutRegardToCaseOrSeparator) {
    test::TempGameFolder folder;
    folder.Write("pics/Face.BMP", MakeBmp({.width = 3, .height = 1}));
    DIBSurface surface;
    ASSERT_TRUE(SurfaceLoadBMPFile(surface, "PICS\\face.bmp"));
    EXPECT_EQ(surface.desc.width, 3);
}

}  // namespace
}  // namespace zent

namespace zent {
namespace {

bool SamePicture(const DIBDescriptor& a, const DIBDescriptor& b) {
    if (!a.headerBlock || !b.headerBlock) return !a.headerBlock && !b.headerBlock;
    const size_t paletteBytes = 4 * static_cast<size_t>(a.paletteEntries);
    return std::memcmp(&a.fileHeader, &b.fileHeader, sizeof a.fileHeader) == 0 &&
           std::memcmp(&a.infoHeader, &b.infoHeader, sizeof a.infoHeader) == 0 && a.paletteEntries == b.paletteEntries &&
           a.imageBytes == b.imageBytes && std::memcmp(a.palette, b.palette, paletteBytes) == 0 &&
           std::memcmp(a.bits, b.bits, static_cast<size_t>(a.imageBytes)) == 0;
}

// Reading from the opened file, rows straight into the picture, gives what reading the whole
// file's bytes gives, good files and bad alike.
TEST(BmpFile, ReadFromTheOpenedFileEqualsReadFromItsBytes) {
    test::TempGameFolder folder;
    auto truncated = MakeBmp({.width = 5, .height = 3});
    truncated.pop_back();
    auto offsetPastEnd = MakeBmp({});
    offsetPastEnd[10] = 0xF0;
    auto headersOnly = MakeBmp({});
    headersOnly.resize(30);
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"24 bits", MakeBmp({.width = 7, .height = 5, .pixel = [](int x, int y) { return static_cast<uint32_t>(x * 977 + y * 131071); }})},
        {"8 bits, short palette", MakeBmp({.bitCount = 8, .width = 3, .height = 2, .clrUsed = 20, .palette = test::GreyPalette(20),
                                           .pixel = [](int x, int y) { return static_cast<uint32_t>(x + 7 * y); }})},
        {"1 bit", MakeBmp({.bitCount = 1, .width = 13, .height = 3, .palette = {0x000000, 0xFFFFFF},
                           .pixel = [](int x, int y) { return static_cast<uint32_t>((x + y) % 2); }})},
        {"later header, gap before the rows", MakeBmp({.infoSize = 108, .gapBeforeRows = 6})},
        {"top-down", MakeBmp({.width = 3, .height = 4, .topDown = true})},
        {"empty", {}},
        {"headers cut short", headersOnly},
        {"truncated rows", truncated},
        {"rows offset past the end", offsetPastEnd},
        {"compressed", MakeBmp({.bitCount = 8, .compression = 1, .palette = test::GreyPalette(256)})},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        folder.Write("case.bmp", bytes);
        DIBDescriptor fromBytes, fromFile;
        const bool readBytes = ReadBMPMemory(fromBytes, bytes);
        const std::optional<platform::OpenedFile> file = platform::OpenFileForReading("case.bmp", 1 << 20);
        ASSERT_TRUE(file);
        EXPECT_EQ(ReadBMPOpenFile(fromFile, *file), readBytes);
        EXPECT_TRUE(SamePicture(fromFile, fromBytes));
    }
}

}  // namespace
}  // namespace zent
