/*
 * Checks how BMP files become pictures in memory and how pictures are written back. MakeBmp turns
 * a BmpSpec into file bytes, small helpers damage or shorten them, and the readers get the result
 * as bytes, as a file name or as an opened file. Good files are judged by their pixels, headers
 * and palette; bad ones must fail and leave no picture. Tests that use the disk first create a
 * TempGameFolder, because their file names are relative to the current folder.
 */
#include "host/graphics/surfaces/bmp_io.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/system/files.h"
#include "tests/graphics/image_fixtures.h"
#include "tests/support/bmp_writer.h"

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
    // Several cases sit on either side of a boundary: 32 pixels of 1 bit fill 4 bytes exactly,
    // while 33 need 5 bytes and so 8. Likewise 3 pixels of 24 bits take 9 bytes, padded to 12.
    const StrideCase cases[] = {{24, 1, 4}, {24, 3, 12}, {24, 4, 12}, {8, 5, 8}, {4, 3, 4}, {4, 9, 8}, {1, 32, 4}, {1, 33, 8}};
    for (const StrideCase& c : cases) EXPECT_EQ(DibStride(c.bitCount, c.width), c.stride) << c.bitCount << "x" << c.width;
}

// Reading then writing a canonical file of every depth gives the same bytes back.
TEST(BmpRoundTrip, EveryDepthIsWrittenBackByteForByte) {
    test::TempGameFolder folder;
    // The spec with 20 colours matters most: in memory its palette grows to 256 entries, yet the
    // file written must hold 20 again. Its pixels reach 2 + 7 = 9 at most, inside the short
    // palette. The widths 13, 5 and 3 leave padding at the row ends, which must come back
    // unchanged as well.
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
        // Writes what was just read, so a difference below can come from either direction.
        ASSERT_TRUE(WriteBMPFile(desc, "copy.bmp"));
        std::optional<std::string> written = platform::ReadWholeFile("copy.bmp", 1 << 20);
        ASSERT_TRUE(written);
        EXPECT_EQ(std::vector<uint8_t>(written->begin(), written->end()), file);
    }
}

TEST(BmpRead, ShortPaletteFillsAFullSizedBlock) {
    // The two pixels are 0 and 19, the first and last index of the 20-entry palette.
    BmpSpec spec{.bitCount = 8, .width = 2, .height = 1, .clrUsed = 20, .palette = test::GreyPalette(20),
                 .pixel = [](int x, int) { return static_cast<uint32_t>(x * 19); }};
    DIBDescriptor desc;
    ASSERT_TRUE(ReadBMPMemory(desc, MakeBmp(spec)));
    // The block has room for every index a byte can hold, so a pixel past the 20 colours still
    // finds an entry.
    EXPECT_EQ(desc.paletteEntries, 256);
    EXPECT_EQ(uint32_t{desc.infoHeader.clrUsed}, 20u);  // copied: the header is packed
    // Palette entries take 4 bytes each, so entry 19 starts at byte 76 and the first unused one at
    // byte 80.
    EXPECT_EQ(desc.palette[19 * 4], 255);  // the last entry read
    EXPECT_EQ(desc.palette[20 * 4], 0);    // the block's rest is empty
    EXPECT_EQ(desc.bits[1], 19);
}

// Files the reader must take as they are meant: later header versions, a gap before the rows,
// rows stored top-down.
TEST(BmpRead, HonoursHeaderSizeRowOffsetAndRowOrder) {
    // The specs mix the variations, so a reader that assumed a 40-byte header, or rows directly
    // after the palette, would take pixels from the wrong place.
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
        // A top-down file has a negative height in its header; once loaded, the sign is gone and
        // the rows are in the usual order.
        EXPECT_EQ(int32_t{surface.desc.infoHeader.height}, spec.height);  // kept bottom-up
        // PixelOf counts y from the top, so the same expectation serves both row orders.
        for (int y = 0; y < spec.height; ++y)
            for (int x = 0; x < spec.width; ++x) {
                // With 24 bits the spec's pixel is the colour itself; with 8 bits it is a palette
                // index, of which the low byte is kept.
                uint32_t want = spec.bitCount == 24 ? spec.pixel(x, y) : spec.palette[spec.pixel(x, y) & 0xFF];
                EXPECT_EQ(test::PixelOf(surface, x, y), want) << x << "," << y;
            }
    }
}

// The file with a 4-byte header field at `offset` set to `value`.
std::vector<uint8_t> WithField(std::vector<uint8_t> file, size_t offset, uint32_t value) {
    // memcpy works at offsets that are not multiples of 4, such as 10. The value lands in the
    // machine's byte order, which matches BMP on a little-endian machine. The file must reach at
    // least 4 bytes past `offset`; nothing checks it. The parameter is a copy, so the caller's
    // file stays whole.
    std::memcpy(file.data() + offset, &value, sizeof value);
    return file;
}

// Inside the 14-byte file header: where the rows start, counted from the beginning of the file.
constexpr size_t kRowsOffsetField = 10;
// 20 bytes into the info header that follows the 14-byte file header: the size of the image data,
// which run-length files need because it cannot be worked out from width and height.
constexpr size_t kImageSizeField = 14 + 20;

BmpSpec Masked(int bitCount, std::vector<uint32_t> masks) {
    return {.bitCount = bitCount, .compression = test::kBmpBitFields, .masks = std::move(masks)};
}

BmpSpec Masked16(std::vector<uint32_t> masks) { return Masked(16, std::move(masks)); }

// The palette has the full number of entries for the depth, so the coded rows start at a known
// place: 14 + 40 + 4 * 256 = 1078 for 8 bits.
BmpSpec RunLength(int bitCount, uint32_t compression, bool topDown = false) {
    return {.bitCount = bitCount, .topDown = topDown, .compression = compression,
            .palette = test::GreyPalette(DefaultPaletteEntries(bitCount))};
}

// Used to shorten files; a size above the current one would append zero bytes instead.
std::vector<uint8_t> Cut(std::vector<uint8_t> file, size_t size) {
    file.resize(size);
    return file;
}

TEST(BmpRead, MalformedFilesAreLoadErrorsWithoutAPicture) {
    const std::vector<uint8_t> runLength8File = MakeBmp(RunLength(8, test::kBmpRle8));
    const std::vector<uint8_t> masked565 = MakeBmp(Masked16({0xF800, 0x07E0, 0x001F}));
    // One byte past this point is less than the two bytes a run-length code needs, which the last
    // case relies on.
    const size_t runLengthRowsStart = 14 + 40 + 4 * 256;
    auto truncated = MakeBmp({});
    truncated.pop_back();
    auto badMagic = MakeBmp({});
    badMagic[0] = 'X';
    auto offsetPastEnd = MakeBmp({});
    // Changes the low byte of the rows offset, so a small file now points to byte 240, beyond its
    // end.
    offsetPastEnd[10] = 0xF0;
    auto offsetInsideHeader = MakeBmp({});
    // Byte 20 lies in the info header, which starts at byte 14.
    offsetInsideHeader[10] = 20;
    auto headersOnly = MakeBmp({});
    // 30 bytes hold the whole file header but just 16 bytes of the info header.
    headersOnly.resize(30);
    // Each entry has one defect, named by its text. The masks 0xF800 and 0x0FE0 share bit 0x0800;
    // 0x0015 is binary 10101, so its bits are not contiguous; 0x1F0000 lies wholly above a 16-bit
    // pixel. Three masks after a 40-byte header fill bytes 54 to 65, so a rows offset of 58 falls
    // among them, and a cut at 60 leaves the second one half read.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"empty", {}},
        {"headers cut short", headersOnly},
        {"truncated rows", truncated},
        {"wrong magic", badMagic},
        {"rows offset past the end", offsetPastEnd},
        {"rows offset inside the header", offsetInsideHeader},
        {"core header", MakeBmp({.infoSize = 12})},
        {"2 bits", MakeBmp({.bitCount = 2})},
        {"zero bits", MakeBmp({.bitCount = 0})},
        {"embedded JPEG", MakeBmp({.compression = 4})},
        {"zero width", MakeBmp({.width = 0})},
        {"zero height", MakeBmp({.height = 0})},
        {"wider than the limit", MakeBmp({.width = kMaxImageSide + 1, .height = 1})},
        {"32 bits, truncated rows", Cut(MakeBmp({.bitCount = 32}), 14 + 40 + 15)},
        {"masks overlapping", MakeBmp(Masked16({0xF800, 0x0FE0, 0x001F}))},
        {"mask with a gap", MakeBmp(Masked16({0xF800, 0x07E0, 0x0015}))},
        {"mask of no bits", MakeBmp(Masked16({0xF800, 0, 0x001F}))},
        {"mask past 16 bits", MakeBmp(Masked16({0x1F0000, 0x07E0, 0x001F}))},
        {"masks cut off", Cut(masked565, 14 + 40 + 6)},
        {"rows offset inside the masks", WithField(masked565, kRowsOffsetField, 58)},
        {"bit fields on 24 bits", MakeBmp(Masked(24, {0xFF0000, 0xFF00, 0xFF}))},
        {"bit fields on 8 bits", MakeBmp(Masked(8, {0xE0, 0x1C, 0x03}))},
        {"run-length 8 on 4 bits", MakeBmp(RunLength(4, test::kBmpRle8))},
        {"run-length 4 on 8 bits", MakeBmp(RunLength(8, test::kBmpRle4))},
        {"run-length top-down", MakeBmp(RunLength(8, test::kBmpRle8, true))},
        {"run-length coded size past the end", WithField(runLength8File, kImageSizeField, 0x10000)},
        {"run-length without coded pixels", Cut(runLength8File, runLengthRowsStart + 1)},
    };
    for (const auto& [what, file] : cases) {
        DIBSurface surface;
        EXPECT_FALSE(SurfaceLoadBMP(surface, file)) << what;
        // A refused file must also leave the surface unloaded, not with a half-filled picture.
        EXPECT_FALSE(SurfaceIsLoaded(surface)) << what;
    }
}

// A header claiming a huge picture is refused before anything is allocated for it.
TEST(BmpRead, HugeDimensionsAreRefusedFromTheHeaderAlone) {
    std::vector<uint8_t> file = MakeBmp({.width = 1, .height = 1});
    BitmapInfoHeader info;
    // The header is copied out and back with memcpy, as byte 14 of the buffer need not be aligned
    // for the struct.
    std::memcpy(&info, file.data() + 14, sizeof info);
    // The sizes fail in different ways. A width of 2^30 overflows a 32-bit row size. 20000 x 20000
    // at 24 bits is 1,200,000,000 bytes, which still fits an int32_t, so a check for overflow
    // alone would let it pass. The negative height is the same claim for a top-down file.
    for (auto [w, h] : {std::pair{1 << 30, 1}, {1, -(1 << 30)}, {20000, 20000}, {INT32_MAX, INT32_MAX}}) {
        info.width = w;
        info.height = h;
        std::memcpy(file.data() + 14, &info, sizeof info);
        DIBDescriptor desc;
        EXPECT_FALSE(ReadBMPMemory(desc, file)) << w << "x" << h;
    }
    // INT32_MIN has no positive counterpart in 32 bits, so the reader must refuse it without
    // simply negating it.
    info.height = INT32_MIN;
    info.width = 1;
    std::memcpy(file.data() + 14, &info, sizeof info);
    DIBDescriptor desc;
    EXPECT_FALSE(ReadBMPMemory(desc, file));
}

// 3 x 2 pixels of a 16- or 32-bit file, stored and shown (0xRRGGBB) in reading order.
struct WideCase {
    const char* what;
    BmpSpec spec;
    // The raw pixel values as they go into the file, top row first.
    std::array<uint32_t, 6> stored;
    std::array<uint32_t, 6> shown;
};

// 16- and 32-bit files, plain or with masks, become 24-bit pictures: each field widened so that
// its largest value is 255, the bits no mask holds ignored, the rows' padding skipped.
TEST(BmpRead, WideDepthsBecome24BitPictures) {
    const uint32_t kLater = 124;
    // Widening rounds to the nearest value: 16 of 31 gives 131.6, so 0x84; 32 of 63 gives 129.5,
    // so 0x82; 512 of 1023 gives 127.6, so 0x80. In the plain 16-bit case 0x8000 sets a bit
    // outside all three fields and shows as black. In the 56- and 124-byte headers the masks are
    // part of the header itself; with 40 bytes they follow it.
    const WideCase cases[] = {
        {"16 bits, 5-5-5", {.bitCount = 16},
         {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x4210, 0x8000},
         {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x848484, 0x000000}},
        {"16 bits, 5-6-5 masks", Masked16({0xF800, 0x07E0, 0x001F}),
         {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x8410, 0x0821},
         {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x848284, 0x080408}},
        {"16 bits, 5-5-5 masks in a 56-byte header",
         {.bitCount = 16, .infoSize = 56, .compression = test::kBmpBitFields, .masks = {0x7C00, 0x03E0, 0x001F, 0}},
         {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x4210, 0x8000},
         {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x848484, 0x000000}},
        {"32 bits", {.bitCount = 32},
         {0x00FF0000, 0xAB00FF00, 0x000000FF, 0x12345678, 0xFFFFFFFF, 0},
         {0xFF0000, 0x00FF00, 0x0000FF, 0x345678, 0xFFFFFF, 0x000000}},
        {"32 bits, top-down", {.bitCount = 32, .topDown = true},
         {0x00FF0000, 0xAB00FF00, 0x000000FF, 0x12345678, 0xFFFFFFFF, 0},
         {0xFF0000, 0x00FF00, 0x0000FF, 0x345678, 0xFFFFFF, 0x000000}},
        {"32 bits, masks with alpha in a later header",
         {.bitCount = 32, .infoSize = kLater, .compression = test::kBmpBitFields,
          .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
         {0x80FF0000, 0x0000FF00, 0xFF0000FF, 0x7F123456, 0xFFFFFFFF, 0xFF000000},
         {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000}},
        {"32 bits, red in the low byte", Masked(32, {0xFF, 0xFF00, 0xFF0000}),
         {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00563412, 0x00FFFFFF, 0},
         {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000}},
        {"32 bits, 10-bit fields", Masked(32, {0x3FF00000, 0xFFC00, 0x3FF}),
         {0x3FF00000, 0x000FFC00, 0x000003FF, 0x20080200, 0x3FFFFFFF, 0},
         {0xFF0000, 0x00FF00, 0x0000FF, 0x808080, 0xFFFFFF, 0x000000}},
    };
    // A copy of the case, since its spec is completed below. The lambda refers to this copy, which
    // lives until the end of the round and so outlasts MakeBmp.
    for (WideCase c : cases) {
        SCOPED_TRACE(c.what);
        // Three 16-bit pixels take 6 bytes, padded to 8, so the second row comes out wrong if
        // padding is read as pixels.
        c.spec.width = 3;
        c.spec.height = 2;
        c.spec.pixel = [&c](int x, int y) { return c.stored[static_cast<size_t>(3 * y + x)]; };
        DIBSurface surface;
        ASSERT_TRUE(SurfaceLoadBMP(surface, MakeBmp(c.spec)));
        // The header must describe the converted picture, not the file: 24 bits, no palette and
        // two rows of 12 bytes.
        EXPECT_EQ(uint32_t{surface.desc.infoHeader.bitCount}, 24u);
        EXPECT_EQ(surface.desc.paletteEntries, 0);
        EXPECT_EQ(surface.desc.imageBytes, 2 * DibStride(24, 3));
        for (int i = 0; i < 6; ++i) EXPECT_EQ(test::PixelOf(surface, i % 3, i / 3), c.shown[i]) << "pixel " << i;
    }
}

// Run-length coded files load with their palette and their depth, and blank pixels: every
// pixel shows the palette's first entry, whatever the coded rows hold.
TEST(BmpRead, RunLengthFilesLoadWithTheirPaletteAndBlankPixels) {
    for (auto [compression, bitCount] : {std::pair{test::kBmpRle8, 8}, {test::kBmpRle4, 4}}) {
        SCOPED_TRACE(testing::Message() << bitCount << " bits");
        // The coded pixels are 1 or 2, never 0. A reader that decoded the rows would show red or
        // green, so the expected first colour proves that the pixels were left blank.
        const BmpSpec spec{.bitCount = bitCount, .width = 5, .height = 3, .compression = compression,
                           .clrUsed = 3, .palette = {0x2040C0, 0xFF0000, 0x00FF00},
                           .pixel = [](int x, int y) { return static_cast<uint32_t>(1 + (x + y) % 2); }};
        DIBSurface surface;
        ASSERT_TRUE(SurfaceLoadBMP(surface, MakeBmp(spec)));
        EXPECT_EQ(int{surface.desc.infoHeader.bitCount}, bitCount);
        // The rows in memory are plain, so the header no longer names a compression.
        EXPECT_EQ(uint32_t{surface.desc.infoHeader.compression}, 0u);
        // The file has 3 colours, but the palette block has the full size for the depth.
        EXPECT_EQ(surface.desc.paletteEntries, DefaultPaletteEntries(bitCount));
        for (int y = 0; y < spec.height; ++y)
            for (int x = 0; x < spec.width; ++x) EXPECT_EQ(test::PixelOf(surface, x, y), 0x2040C0u) << x << "," << y;
    }
}

TEST(BmpFile, MissingFileReadsNothingAndUnloadedSurfaceWritesNothing) {
    test::TempGameFolder folder;
    DIBSurface surface;
    EXPECT_FALSE(SurfaceLoadBMPFile(surface, "nothing.bmp"));
    EXPECT_EQ(surface.dc, &surface);  // the loader still made its context
    EXPECT_FALSE(SurfaceSaveBMP(surface, "out.bmp"));
    // The refused save must not leave an empty file behind either.
    EXPECT_FALSE(platform::FileExists("out.bmp"));
}

TEST(BmpFile, FoundWithoutRegardToCaseOrSeparator) {
    test::TempGameFolder folder;
    folder.Write("pics/Face.BMP", MakeBmp({.width = 3, .height = 1}));
    DIBSurface surface;
    // Folder name, file name and separator all differ from what was written, so each part of the
    // path has to be matched.
    ASSERT_TRUE(SurfaceLoadBMPFile(surface, "PICS\\face.bmp"));
    EXPECT_EQ(surface.desc.width, 3);
}

}  // namespace
}  // namespace zent

namespace zent {
namespace {

// Two descriptors without a header block count as the same, which is how two failed reads compare;
// one with and one without do not. The order of the tests matters: the palette sizes are compared
// before the palettes and the image sizes before the rows, so neither memcmp runs past the shorter
// block.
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
    // Five 24-bit pixels take 15 bytes and one of padding, so the byte removed is the last row's
    // padding.
    auto truncated = MakeBmp({.width = 5, .height = 3});
    truncated.pop_back();
    auto offsetPastEnd = MakeBmp({});
    offsetPastEnd[10] = 0xF0;
    auto headersOnly = MakeBmp({});
    headersOnly.resize(30);
    // Neighbouring pixels and rows get different values, so a row put in the wrong place shows.
    // The high byte is filled too, which a 32-bit reader must drop.
    const auto wide = [](int x, int y) { return static_cast<uint32_t>(x * 977 + y * 131071 + 0x5A000000); };
    // 300 pixels of 4 bytes make 1200 bytes a row, and 301 rows make 361,200: more than one slice
    // of 262,144 bytes and less than two. The slice size is no multiple of the row size, so a
    // slice cannot end exactly with a row when filled to the brim.
    const BmpSpec manyRows32{.bitCount = 32, .width = 300, .height = 301, .pixel = wide};
    BmpSpec manyRows32TopDown = manyRows32;
    manyRows32TopDown.topDown = true;
    const std::vector<uint8_t> runLength8 = MakeBmp(RunLength(8, test::kBmpRle8));
    // Good and bad files stand side by side without an expected result, because the bytes reader
    // supplies it. The last case lacks one byte of its 361,200, so the fault appears after the
    // first slice has been read, and the rows already taken must not survive as a picture.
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
        {"run-length 8 bits", runLength8},
        {"run-length coded size past the end", WithField(runLength8, kImageSizeField, 0x10000)},
        {"16 bits, top-down", MakeBmp({.bitCount = 16, .width = 3, .height = 4, .topDown = true})},
        {"32-bit masks, later header", MakeBmp({.bitCount = 32, .width = 5, .height = 3, .infoSize = 124,
                                                .compression = test::kBmpBitFields, .masks = {0xFF, 0xFF00, 0xFF0000},
                                                .pixel = wide})},
        {"masks cut off", Cut(MakeBmp(Masked16({0xF800, 0x07E0, 0x001F})), 14 + 40 + 6)},
        // Slices of 256 KiB: the rows of 1200 bytes of these need two.
        {"32 bits, rows in several slices", MakeBmp(manyRows32)},
        {"32 bits, top-down, rows in several slices", MakeBmp(manyRows32TopDown)},
        {"24 bits, top-down, rows in several slices",
         MakeBmp({.width = 400, .height = 301, .topDown = true, .pixel = wide})},
        {"32 bits, truncated in the last slice", Cut(MakeBmp(manyRows32), 14 + 40 + 1200 * 301 - 1)},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        // The same name is used each time; Write truncates the file, so nothing of a longer
        // earlier case remains.
        folder.Write("case.bmp", bytes);
        DIBDescriptor fromBytes, fromFile;
        const bool readBytes = ReadBMPMemory(fromBytes, bytes);
        const std::optional<platform::OpenedFile> file = platform::OpenFileForReading("case.bmp", 1 << 20);
        // Even the empty and damaged files must open, so that a failure below comes from the BMP
        // reader.
        ASSERT_TRUE(file);
        EXPECT_EQ(ReadBMPOpenFile(fromFile, *file), readBytes);
        // Also checked after a failed read, where it demands that neither descriptor holds a
        // picture.
        EXPECT_TRUE(SamePicture(fromFile, fromBytes));
    }
}

}  // namespace
}  // namespace zent
