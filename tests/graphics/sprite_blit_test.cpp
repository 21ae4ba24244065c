/*
 * Checks sprite drawing from the bottom up: the row kernels that blend bytes, then the straight
 * blit of a cell, the rotated and scaled draw, and the draw through a matrix. The kernels are
 * compared byte for byte with plain reference versions, once as picked for the processor and once
 * as the baseline build. The drawing tests paint small source and target surfaces, set mode, alpha
 * and cell on the source, draw, and read target pixels back. Expected blends are written as sums
 * of alpha table entries, so their rounding is the table's own.
 */
#include "host/graphics/composition/sprite_blit.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "host/graphics/composition/blend_rows.h"
#include "host/graphics/surfaces/alpha_table.h"
#include "host/graphics/surfaces/bmp_io.h"
#include "tests/graphics/composition_fixtures.h"
#include "tests/graphics/image_fixtures.h"

namespace zent {
namespace {

using test::Paint;
using test::PaintMasked;
using test::Pixel;
using test::Solid;

// Spreads one byte over the three channels: 200 is 0xC8 and gives 0xC8C8C8. A value above 255
// would carry into the next channel.
uint32_t Grey(int v) { return static_cast<uint32_t>(v) * 0x010101u; }

// ---- row kernels: the fast forms give the table's bytes ----

// The kernels the processor picks, and the baseline build that other processors run.
struct RowKernels {
    const char* name;
    void (*alphaRow)(uint8_t*, const uint8_t*, int, int);
    void (*maskRow)(uint8_t*, const uint8_t*, const uint8_t*, int);
    void (*maskAlphaRow)(uint8_t*, const uint8_t*, const uint8_t*, int, int);
};

const RowKernels kRowKernels[] = {
    {"picked", BlendAlphaRow, BlendMaskRow, BlendMaskAlphaRow},
    {"baseline", baseline::BlendAlphaRow, baseline::BlendMaskRow, baseline::BlendMaskAlphaRow},
};

TEST(BlendRows, AlphaRowMatchesTheTableForEveryByteAndAlpha) {
    // 65536 pairs rounded up to a multiple of 3 give 21846 pixels. Entry i pairs source byte i /
    // 256 with target byte i % 256; the last two entries repeat earlier pairs.
    std::vector<uint8_t> source(65538), target(source.size());  // every pair of bytes, whole pixels
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i >> 8), target[i] = static_cast<uint8_t>(i);
    const int pixels = static_cast<int>(source.size() / 3);
    for (const RowKernels& kernels : kRowKernels) {
        // Alpha 255 stays out of this range; the BlitSpriteCell cases below cover it as full
        // strength.
        for (int alpha = 0; alpha < 255; ++alpha) {
            // Both versions blend in place, so each needs its own copy of the untouched target.
            std::vector<uint8_t> fast = target, plain = target;
            kernels.alphaRow(fast.data(), source.data(), pixels, alpha);
            reference::BlendAlphaRow(plain.data(), source.data(), pixels, alpha);
            ASSERT_EQ(fast, plain) << kernels.name << " alpha " << alpha;
        }
    }
}

// Every pair of source and target bytes under every mask value, the mask the same over the
// whole row, so that the runs of sixteen take each kind: clear, opaque and mixed.
TEST(BlendRows, MaskRowsMatchTheTableForEveryByteAndMask) {
    std::vector<uint8_t> source(65538), target(source.size()), mask(source.size());
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i >> 8), target[i] = static_cast<uint8_t>(i);
    const int pixels = static_cast<int>(source.size() / 3);
    for (const RowKernels& kernels : kRowKernels) {
        for (int m = 0; m < 256; ++m) {
            std::fill(mask.begin(), mask.end(), static_cast<uint8_t>(m));
            std::vector<uint8_t> fast = target, plain = target;
            kernels.maskRow(fast.data(), source.data(), mask.data(), pixels);
            reference::BlendMaskRow(plain.data(), source.data(), mask.data(), pixels);
            ASSERT_EQ(fast, plain) << kernels.name << " mask " << m;
            // Both ends of the range and three values between them. All 255 alphas under every
            // mask would multiply the work without adding pairs of bytes.
            for (int alpha : {0, 1, 77, 128, 254}) {
                fast = plain = target;
                kernels.maskAlphaRow(fast.data(), source.data(), mask.data(), pixels, alpha);
                reference::BlendMaskAlphaRow(plain.data(), source.data(), mask.data(), pixels, alpha);
                ASSERT_EQ(fast, plain) << kernels.name << " mask " << m << " alpha " << alpha;
            }
        }
    }
}

TEST(BlendRows, MaskRowsMatchTheTableOnRandomRows) {
    // A fixed seed gives the same rows on each run, so a failure can be repeated.
    std::mt19937 random(7);
    auto byte = [&] { return static_cast<uint8_t>(random() & 0xFF); };
    for (int round = 0; round < 600; ++round) {
        // Lengths go from 0, an empty row, to 79, and 600 rounds reach each of them at least seven
        // times.
        const int pixels = round % 80;  // every tail length of the sixteen-pixel runs
        std::vector<uint8_t> source(3 * pixels), target(3 * pixels), mask(3 * pixels);
        for (auto& b : source) b = byte();
        for (auto& b : target) b = byte();
        // Runs of opaque, clear or mixed mask pixels; grey ones, or only the first byte set.
        for (int i = 0; i < pixels;) {
            const int kind = static_cast<int>(random() % 3), length = 1 + static_cast<int>(random() % 40);
            const bool grey = random() % 2;
            for (int end = std::min(pixels, i + length); i < end; ++i) {
                mask[3 * i] = kind == 0 ? 0 : kind == 1 ? 255 : byte();
                // Without grey, a pixel whose first mask byte is 0 or 255 still carries random
                // bytes behind it. The fast rows must treat those as the reference does.
                mask[3 * i + 1] = grey ? mask[3 * i] : byte();
                mask[3 * i + 2] = grey ? mask[3 * i] : byte();
            }
        }
        const int alpha = static_cast<int>(random() % 255);
        for (const RowKernels& kernels : kRowKernels) {
            std::vector<uint8_t> fast = target, plain = target;
            kernels.maskRow(fast.data(), source.data(), mask.data(), pixels);
            reference::BlendMaskRow(plain.data(), source.data(), mask.data(), pixels);
            ASSERT_EQ(fast, plain) << kernels.name;
            fast = plain = target;
            kernels.maskAlphaRow(fast.data(), source.data(), mask.data(), pixels, alpha);
            reference::BlendMaskAlphaRow(plain.data(), source.data(), mask.data(), pixels, alpha);
            ASSERT_EQ(fast, plain) << kernels.name;
            fast = plain = target;
            kernels.alphaRow(fast.data(), source.data(), pixels, alpha);
            reference::BlendAlphaRow(plain.data(), source.data(), pixels, alpha);
            ASSERT_EQ(fast, plain) << kernels.name;
        }
    }
}

// ---- BlitSpriteCell ----

struct BlitCase {
    const char* what;
    int mode;
    int32_t alpha;
    int32_t isString;
    uint32_t source;  // colour of the source pixel
    int mask;         // mode 1
    uint32_t target;
    uint32_t expected;
};

TEST(BlitSpriteCell, BlendsOnePixelByModeAndAlpha) {
    const AlphaTable& T = Alpha();
    // A mask of 128 gives the source a weight of 255 - 128 = 127 and the target 128. With mask 0
    // and alpha 128 the source gets 128 and the target 127. A string sprite is added on top
    // instead: its mask weakens the target alone, so 220 over a target of 100 halved by its mask
    // is about 270 and stops at 255. An alpha outside 0 to 255 counts as full strength.
    const BlitCase cases[] = {
        {"mask 255 leaves the target", kTransMaskBeside, -1, 0, 0xC86432, 255, 0x102030, 0x102030},
        {"mask 0 copies the source", kTransMaskBeside, -1, 0, 0xC86432, 0, 0x102030, 0xC86432},
        {"mask 128 mixes", kTransMaskBeside, -1, 0, Grey(200), 128, Grey(100),
         Grey(T[200][127] + T[100][128])},
        {"mask and alpha", kTransMaskBeside, 128, 0, Grey(200), 0, Grey(100), Grey(T[200][128] + T[100][127])},
        {"alpha 255 is full strength", kTransMaskBeside, 255, 0, Grey(200), 0, Grey(100), Grey(200)},
        {"string sprite adds and saturates", kTransMaskBeside, -1, 1, Grey(220), 128, Grey(100), Grey(255)},
        {"string sprite over its mask", kTransMaskBeside, -1, 1, Grey(20), 128, Grey(100), Grey(T[100][128] + 20)},
        {"string sprite with alpha", kTransMaskBeside, 128, 1, Grey(200), 255, Grey(100), Grey(100 + T[128][200])},
        {"opaque copy", kTransOpaque, -1, 0, 0x123456, 0, 0xFFFFFF, 0x123456},
        {"opaque alpha 128 over black halves", kTransOpaque, 128, 0, Grey(200), 0, 0x000000, Grey(100)},
        {"alpha out of the table is full strength", kTransOpaque, 300, 0, Grey(200), 0, 0x000000, Grey(200)},
        {"negative alpha is full strength", kTransOpaque, -7, 0, Grey(200), 0, 0x000000, Grey(200)},
    };
    for (const BlitCase& c : cases) {
        DIBSurface source, target;
        // A masked source is twice as wide, with its mask in the right half, so it needs another
        // painter than an opaque one.
        if (c.mode == kTransMaskBeside)
            PaintMasked(source, 1, 1, Solid(c.source), [&](int, int) { return c.mask; });
        else
            Paint(source, 1, 1, Solid(c.source));
        source.transMode = c.mode;
        source.alpha = c.alpha;
        source.isStringSprite = c.isString;
        Paint(target, 1, 1, Solid(c.target));
        BlitSpriteCell(nullptr, source, 0, 0, target);
        EXPECT_EQ(Pixel(target, 0, 0), c.expected) << c.what;
    }
}

// A 3 x 2 picture whose top-left pixel is K, top-right pixel R; the colour key is G.
constexpr uint32_t kK = 0x0000FF, kR = 0xFF0000, kG = 0x00FF00, kA = 0x111111, kB = 0x222222;
const uint32_t kKeyPicture[2][3] = {{kK, kA, kR}, {kG, kK, kR}};

// K appears at (0, 0) and (1, 1), so the top-left mode must drop both and not just the corner. R
// fills the right column, and G is the single pixel at (0, 1). Skipped pixels show the target
// colour kB.
TEST(BlitSpriteCell, KeyModesSkipTheKeyColour) {
    struct KeyCase {
        int mode;
        uint32_t row0[3], row1[3];
    } cases[] = {
        {kTransTopLeft, {kB, kA, kR}, {kG, kB, kR}},
        {kTransTopRight, {kK, kA, kB}, {kG, kK, kB}},
        {kTransColourKey, {kK, kA, kR}, {kB, kK, kR}},
    };
    for (const KeyCase& c : cases) {
        DIBSurface source, target;
        Paint(source, 3, 2, [](int x, int y) { return kKeyPicture[y][x]; });
        source.transMode = c.mode;
        // Pure green, the colour kG. The corner modes take their key from the picture, so these
        // fields must not change their result.
        source.keyRed = 0, source.keyGreen = 0xFF, source.keyBlue = 0;
        Paint(target, 3, 2, Solid(kB));
        BlitSpriteCell(nullptr, source, 0, 0, target);
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(Pixel(target, x, 0), c.row0[x]) << "mode " << c.mode << " x " << x;
            EXPECT_EQ(Pixel(target, x, 1), c.row1[x]) << "mode " << c.mode << " x " << x;
        }
    }
}

TEST(BlitSpriteCell, KeyOfAPalettePictureIsItsIndex) {
    // Entries 0 and 1 share a colour: only the index tells the key from the picture.
    DIBSurface source, target;
    // Column 0 uses index 1 and column 1 index 0, both the colour kA. A key compared by colour
    // would drop both columns.
    std::vector<uint32_t> palette = {kA, kA, kR};
    palette.resize(256);
    ASSERT_TRUE(SurfaceLoadBMP(source, test::MakeBmp({.bitCount = 8, .width = 2, .height = 1, .palette = palette,
                                                      .pixel = [](int x, int) { return x == 0 ? 1u : 0u; }})));
    source.transMode = kTransColourKey;
    source.keyIndex = 1;
    Paint(target, 2, 1, Solid(kB));
    BlitSpriteCell(nullptr, source, 0, 0, target);
    EXPECT_EQ(Pixel(target, 0, 0), kB);
    EXPECT_EQ(Pixel(target, 1, 0), kA);
}

TEST(BlitSpriteCell, DrawsTheCurrentCellClippedToTheInclusiveRectangle) {
    DIBSurface source, target;
    // Two 2 x 2 cells: the second is numbered 10 + x + 2y.
    Paint(source, 4, 2, [](int x, int y) { return static_cast<uint32_t>(x < 2 ? 1 : 10 + (x - 2) + 2 * y); });
    source.cellCount = 2;
    source.cell = 1;
    Paint(target, 5, 5, Solid(0));
    const ScreenRect clip{0, 0, 2, 3};  // columns 0..2, rows 0..3
    // The cell would cover columns 2 and 3, but the clip ends with column 2, which is still drawn.
    // Pixel (2, 3) comes from the cell's lower left: 10 + 0 + 2 = 12.
    BlitSpriteCell(&clip, source, 2, 2, target);
    EXPECT_EQ(Pixel(target, 2, 2), 10u);
    EXPECT_EQ(Pixel(target, 2, 3), 12u);
    EXPECT_EQ(Pixel(target, 3, 2), 0u);  // right of the rectangle
    EXPECT_EQ(Pixel(target, 1, 2), 0u);

    Paint(target, 5, 5, Solid(0));
    // Of the 2 x 2 cell just the lower right pixel remains on the target: 10 + 1 + 2 = 13.
    BlitSpriteCell(nullptr, source, -1, -1, target);  // cut on the left and top
    EXPECT_EQ(Pixel(target, 0, 0), 13u);
    EXPECT_EQ(Pixel(target, 1, 0), 0u);

    Paint(target, 5, 5, Solid(0));
    const ScreenRect elsewhere{4, 4, 4, 4};
    BlitSpriteCell(&elsewhere, source, 0, 0, target);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(Pixel(target, x, y), 0u);

    // Cells count from 0, so 1 is the last of two. The target is still all zero because the call
    // before drew nothing.
    source.cell = 2;  // no such cell
    BlitSpriteCell(nullptr, source, 0, 0, target);
    EXPECT_EQ(Pixel(target, 0, 0), 0u);
}

// Each 2-pixel cell is one pixel of colour followed by one of mask. A mask looked up half the
// whole picture further on would read x = 2, which is the colour of cell 1.
TEST(BlitSpriteCell, MaskOfAMultiCellPictureLiesInsideItsCell) {
    DIBSurface source, target;
    // Cell 0: colour 1 with mask 255; cell 1: colour 2 with mask 0.
    Paint(source, 4, 1, [](int x, int) { return x == 0 ? 1u : x == 1 ? Grey(255) : x == 2 ? 2u : Grey(0); });
    source.transMode = kTransMaskBeside;
    source.cellCount = 2;
    Paint(target, 1, 1, Solid(7));
    BlitSpriteCell(nullptr, source, 0, 0, target);
    // Mask 255 keeps the target's 7; with cell 1 and its mask of 0, the same place takes the
    // source's 2.
    EXPECT_EQ(Pixel(target, 0, 0), 7u);
    source.cell = 1;
    BlitSpriteCell(nullptr, source, 0, 0, target);
    EXPECT_EQ(Pixel(target, 0, 0), 2u);
}

// ---- DrawSpriteRotated ----

// A 4 x 4 picture numbered 1 + x + 4y, opaque, drawn into an 8 x 8 target of zeros.
class RotatedTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The number of a source pixel gives its place, so a target value tells which pixel was
        // sampled: 7 is x = 2, y = 1. Zero means that nothing was drawn.
        Paint(source_, 4, 4, [](int x, int y) { return static_cast<uint32_t>(1 + x + 4 * y); });
        source_.alpha = 255;
        Paint(target_, 8, 8, Solid(0));
    }
    // The whole target row by row, for comparing two drawings or checking that nothing at all was
    // drawn.
    std::vector<uint32_t> Target() const {
        std::vector<uint32_t> out;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) out.push_back(Pixel(target_, x, y));
        return out;
    }
    DIBSurface source_, target_;
};

TEST_F(RotatedTest, NoTurnCopiesTheCellAroundTheCentre) {
    DrawSpriteRotated(0, source_, target_, 4, 4, 100, 100, kBlendNormal);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Four pixels centred on 4 cover 2 to 5 in both directions.
            const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
            EXPECT_EQ(Pixel(target_, x, y), inside ? static_cast<uint32_t>(1 + (x - 2) + 4 * (y - 2)) : 0u) << x << "," << y;
        }
    const std::vector<uint32_t> straight = Target();
    // Whole turns, backwards or repeated, must land on the same pixels as no turn, without a
    // rounding shift.
    for (int rotation : {360, -360, 720}) {
        Paint(target_, 8, 8, Solid(0));
        DrawSpriteRotated(rotation, source_, target_, 4, 4, 100, 100, kBlendNormal);
        EXPECT_EQ(Target(), straight) << rotation;
    }
}

TEST_F(RotatedTest, QuarterTurnPutsTheRightEdgeAtTheTop) {
    // The turn runs against the clock: the top row reads 4, 8, 12, 16 and the bottom row 1, 5, 9,
    // 13.
    DrawSpriteRotated(90, source_, target_, 4, 4, 100, 100, kBlendNormal);
    // The top row holds the right column and the bottom row the left one, the source's top at
    // the left.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(Pixel(target_, 2 + k, 2), static_cast<uint32_t>(1 + 3 + 4 * k)) << k;
        EXPECT_EQ(Pixel(target_, 2 + k, 5), static_cast<uint32_t>(1 + 0 + 4 * k)) << k;
        EXPECT_EQ(Pixel(target_, 2 + k, 6), 0u);
    }
}

TEST_F(RotatedTest, DoubleScaleReusesTheFirstColourOfASourcePixel) {
    Paint(source_, 4, 4, Solid(Grey(200)));
    source_.alpha = 128;
    // The target differs from column to column, 0, 20, 40, 60, so a reused colour can be told from
    // one blended anew.
    Paint(target_, 8, 8, [](int x, int) { return Grey(x * 20); });
    DrawSpriteRotated(0, source_, target_, 4, 4, 200, 100, kBlendNormal);
    // Columns 0 and 1 both sample source column 0: both get the blend over column 0.
    const AlphaTable& T = Alpha();
    EXPECT_EQ(Pixel(target_, 0, 3), Grey(T[127][0] + T[128][200]));
    // Blended for itself, column 1 would mix with its own 20; it takes over the result mixed with
    // column 0's 0.
    EXPECT_EQ(Pixel(target_, 1, 3), Grey(T[127][0] + T[128][200]));
    EXPECT_EQ(Pixel(target_, 2, 3), Grey(T[127][40] + T[128][200]));
    EXPECT_EQ(Pixel(target_, 3, 3), Grey(T[127][40] + T[128][200]));
}

TEST_F(RotatedTest, BlendOperationsByMode) {
    // The outcome depends on mode and operation together. Adding gives 300, held at 255;
    // subtracting gives -100, held at 0. For operation 3 the opaque and mask modes leave the
    // target alone, while a key mode treats it as subtraction.
    struct OpCase {
        const char* what;
        int mode;
        int op;
        uint32_t expected;  // source grey 200 over target grey 100
    } cases[] = {
        {"additive saturates", kTransOpaque, kBlendAdd, Grey(255)},
        {"subtractive floors at zero", kTransOpaque, kBlendSubtract, Grey(0)},
        {"unknown operation draws nothing from mode 3", kTransOpaque, 3, Grey(100)},
        {"unknown operation draws nothing from mode 1", kTransMaskBeside, 3, Grey(100)},
        {"unknown operation subtracts in a key mode", kTransColourKey, 3, Grey(0)},
        {"mode outside 0..4 draws nothing", 5, kBlendNormal, Grey(100)},
        {"mask with additive", kTransMaskBeside, kBlendAdd, Grey(255)},
    };
    for (const OpCase& c : cases) {
        if (c.mode == kTransMaskBeside)
            PaintMasked(source_, 4, 4, Solid(Grey(200)), [](int, int) { return 0; });
        else
            Paint(source_, 4, 4, Solid(Grey(200)));
        source_.transMode = c.mode;
        // The key becomes a near-black green, which differs from grey 200, so the key mode skips
        // no pixel here.
        source_.keyGreen = 1;  // no pixel is the key
        Paint(target_, 8, 8, Solid(Grey(100)));
        DrawSpriteRotated(0, source_, target_, 4, 4, 100, 100, c.op);
        EXPECT_EQ(Pixel(target_, 3, 3), c.expected) << c.what;
    }
}

TEST_F(RotatedTest, KeyModesScaleTheSourceByAlphaWithoutTheTarget) {
    Paint(source_, 4, 4, [](int x, int) { return x == 0 ? kK : Grey(200); });
    source_.transMode = kTransTopLeft;
    source_.alpha = 128;
    Paint(target_, 8, 8, Solid(Grey(50)));
    DrawSpriteRotated(0, source_, target_, 4, 4, 100, 100, kBlendNormal);
    EXPECT_EQ(Pixel(target_, 2, 3), Grey(50));   // the key column
    // A blend with the target would add a share of its 50 to this 100.
    EXPECT_EQ(Pixel(target_, 3, 3), Grey(100));  // T[128][200], whatever lay below
}

TEST_F(RotatedTest, ZeroScaleDrawsNothing) {
    // One zero scale is enough to stop the drawing, though the other is 100.
    DrawSpriteRotated(0, source_, target_, 4, 4, 0, 100, kBlendNormal);
    EXPECT_EQ(Target(), std::vector<uint32_t>(64, 0));
}

// ---- DrawSpriteQuad ----

TEST_F(RotatedTest, IdentityMatrixDrawsTheMaskedCellUnscaled) {
    PaintMasked(source_, 4, 4, [](int x, int y) { return static_cast<uint32_t>(1 + x + 4 * y); },
                [](int x, int) { return x == 3 ? 255 : 0; });
    // The matrix is in thousandths, so 1000, 0, 0, 1000 is the identity. Target column 5 shows
    // source column 3, whose mask of 255 leaves it at zero.
    DrawSpriteQuad(source_, target_, 4, 4, 1000, 0, 0, 1000);
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x)
            EXPECT_EQ(Pixel(target_, x, y), x == 5 ? 0u : static_cast<uint32_t>(1 + (x - 2) + 4 * (y - 2))) << x << "," << y;
    EXPECT_EQ(source_.transMode, kTransMaskBeside);
}

TEST_F(RotatedTest, SingularMatrixDrawsNothing) {
    PaintMasked(source_, 4, 4, Solid(Grey(200)), [](int, int) { return 0; });
    // The determinant is 1000 * 1000 - 1000 * 1000 = 0, so there is no way back from a target
    // pixel to a source pixel.
    DrawSpriteQuad(source_, target_, 4, 4, 1000, 1000, 1000, 1000);
    EXPECT_EQ(Target(), std::vector<uint32_t>(64, 0));
}

TEST_F(RotatedTest, QuadOnAnOpaqueSourceReadsItAsImageAndMask) {
    // An opaque 4 x 4 picture is taken as a 2 x 4 image with its mask beside it.
    Paint(source_, 4, 4, [](int x, int) { return x < 2 ? Grey(200) : Grey(0); });
    source_.transMode = kTransOpaque;
    DrawSpriteQuad(source_, target_, 4, 4, 1000, 0, 0, 1000);
    // The call changes the mode of the source itself. A caller that wants to draw the surface as
    // opaque afterwards has to set the mode again.
    EXPECT_EQ(source_.transMode, kTransMaskBeside);
    // The image is 2 pixels wide and centred on 4, so it covers columns 3 and 4.
    EXPECT_EQ(Pixel(target_, 3, 3), Grey(200));
    EXPECT_EQ(Pixel(target_, 5, 3), 0u);  // outside the 2-pixel image
}

}  // namespace
}  // namespace zent
