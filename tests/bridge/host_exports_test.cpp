/*
 * Calls the engine's exported functions directly, as a plug-in would, and checks what they leave
 * in the engine's own state. Picture calls are judged by pixels: the Draw functions paint the
 * shown screen, while RenderSprite paints the composition. Command calls run against a loaded
 * script whose position must survive them unless they jump. Input calls see injected events only
 * after the message queue has been pumped.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "host/core/dispatch/interpreter_state.h"
#include "host/core/state/input_state.h"
#include "host/graphics/surfaces/image_loader.h"
#include "include/zent/host_exports.h"
#include "platform/window/window.h"
#include "tests/graphics/composition_fixtures.h"
#include "tests/interpreter/command_fixture.h"

namespace zent::test {
namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// Sprite 3: three cells of 2 x 2 pixels, red, green and blue.
class PictureExportsTest : public SmallScreenTest {
protected:
    void SetUp() override {
        SmallScreenTest::SetUp();
        DIBSurface& sprite = ShowSprite(3, 0, 0);
        // Cell n covers columns 2n and 2n + 1 of the strip, so a pixel's colour tells which cell
        // was drawn.
        Paint(sprite, 6, 2, [](int x, int) { return x < 2 ? kRed : x < 4 ? kGreen : kBlue; });
        sprite.cellCount = 3;
    }
    static DIBSurface& Sprite3() { return Sprites().surfaces[3]; }
};

// The cell and alpha passed in, then the values expected in the sprite afterwards.
struct StoredCase {
    int cell, alpha;
    int storedCell, storedAlpha;
};

TEST_F(PictureExportsTest, DrawSpClampsWhatItStoresAndDrawsOntoTheShownPicture) {
    // Cells are held within 0..2 for this three-cell sprite and alpha within 0..255.
    for (const StoredCase c : {StoredCase{7, 300, 2, 255}, StoredCase{-1, -4, 0, 0}, StoredCase{1, 128, 1, 128}}) {
        DrawSP(3, c.cell, c.alpha, 1, 1);
        EXPECT_EQ(Sprite3().cell, c.storedCell) << c.cell;
        EXPECT_EQ(Sprite3().alpha, c.storedAlpha) << c.alpha;
    }
    // Wipes what the loop above drew, so the pixels below come from the next call alone. Its cell
    // 7 becomes 2, the blue one.
    DrawClear();
    DrawSP(3, 7, 255, 1, 1);
    EXPECT_EQ(Pixel(Screens().screen, 1, 1), kBlue);
    EXPECT_EQ(Pixel(Screens().screen, 2, 2), kBlue);
    // The cell is two pixels wide and starts at x = 1, so x = 3 is the first column outside it.
    EXPECT_EQ(Pixel(Screens().screen, 3, 1), 0u);
    EXPECT_EQ(Pixel(Screens().newPicture, 1, 1), 0u) << "the composition is left alone";
}

TEST_F(PictureExportsTest, RenderSpriteKeepsCellAndAlphaAsGivenAndDrawsIntoTheComposition) {
    RenderSprite(3, 1, 2, 3, 255);
    EXPECT_EQ(Composed(2, 3), kGreen);
    EXPECT_EQ(Composed(3, 4), kGreen);
    EXPECT_EQ(Composed(4, 3), 0u);
    EXPECT_EQ(Pixel(Screens().screen, 2, 3), 0u);

    // Fills the composition with a known colour, so that a draw which does nothing can be told
    // from one that paints black.
    MarkNewPicture();
    RenderSprite(3, 9, 0, 0, 300);
    // Unlike DrawSP, this call stores what it was given, even a cell that does not exist.
    EXPECT_EQ(Sprite3().cell, 9);
    EXPECT_EQ(Sprite3().alpha, 300);
    EXPECT_EQ(Composed(0, 0), 0x5A5A5Au) << "a cell the image lacks draws nothing";
}

TEST_F(PictureExportsTest, SpriteQueriesDescribeTheSpritesOwnPixels) {
    DibInfo info{};
    GetSpriteDIB(3, &info);
    // The width is that of the whole strip, 6, not of one cell. No palette colours means the
    // pixels hold their colours directly.
    EXPECT_EQ((std::array{info.width, info.height, info.paletteColours}), (std::array{6, 2, 0}));
    ASSERT_EQ(info.bits, Sprite3().desc.bits);
    // `bits` is the sprite's own memory, so writing through it changes the sprite. Rows run from
    // the bottom up: the first three bytes are the pixel at x = 0, y = 1.
    std::memset(info.bits, 0xFF, 3);  // bottom row, first pixel
    EXPECT_EQ(Pixel(Sprite3(), 0, 1), 0xFFFFFFu);

    int cellWidth = 0, height = 0, cells = 0;
    EXPECT_EQ(GetSpriteData(3, &cellWidth, &height, &cells), 3);
    EXPECT_EQ((std::array{cellWidth, height, cells}), (std::array{2, 2, 3}));
    EXPECT_EQ(GetSpriteCellNum(3), 3);
    Sprite3().transMode = kTransMaskBeside;  // each cell carries its mask: half of it shows
    // Outputs that are not wanted may be null. The cell is still 2 wide in memory, but half of
    // that is mask.
    GetSpriteData(3, &cellWidth, nullptr, nullptr);
    EXPECT_EQ(cellWidth, 1);
}

TEST_F(PictureExportsTest, SpriteNumbersWithoutAnImageReadAsEmptyAndDrawNothing) {
    for (int sprite : {-1, 4, 1000}) {
        // The sevens show which fields the call writes.
        DibInfo info{7, 7, 7, &info};
        GetSpriteDIB(sprite, &info);
        EXPECT_EQ(info.width, 0) << sprite;
        EXPECT_EQ(info.height, 7) << "only the width is written";
        DrawSP(sprite, 0, 255, 0, 0);
        RenderSprite(sprite, 0, 0, 0, 255);
        // The drawing calls have nothing to compare; they must simply return for such numbers.
        DrawSP2(sprite, 0, 255, 4, 3, 100, 100, 0);
    }
    int cellWidth = 1, height = 1, cells = 1;
    EXPECT_EQ(GetSpriteData(1000, &cellWidth, &height, &cells), 0);
    // Here all three outputs are set to zero, while GetSpriteDIB writes the width alone.
    EXPECT_EQ((std::array{cellWidth, height, cells}), (std::array{0, 0, 0}));
    EXPECT_EQ(GetSpriteCellNum(-1), 0);
}

TEST_F(PictureExportsTest, FillsAndBackgroundReachTheShownPicture) {
    // The name is set so that its removal can be seen: after a fill the screen no longer shows
    // that picture.
    SetSurfaceName(Screens().screen, "named.bmp");
    DrawFill(0x112, 0x34, -0x100 + 0x56);  // only the low bytes count
    EXPECT_EQ(Pixel(Screens().screen, 0, 0), 0x123456u);
    EXPECT_EQ(Pixel(Screens().screen, kWidth - 1, kHeight - 1), 0x123456u);
    EXPECT_TRUE(SurfaceName(Screens().screen).empty());

    PaintBackground(kGreen);
    DrawBG();
    EXPECT_EQ(Pixel(Screens().screen, kWidth - 1, kHeight - 1), kGreen);
    DrawClear();
    EXPECT_EQ(Pixel(Screens().screen, 3, 3), 0u);

    // Both values differ from what DrawBG2 leaves behind, so the checks below prove that it sets
    // them.
    Screens().background.transMode = kTransTopLeft;
    Screens().background.alpha = 10;
    DrawBG2(kWidth / 2, kHeight / 2, 100, 100, 0);
    EXPECT_EQ(Screens().background.transMode, kTransOpaque);
    EXPECT_EQ(Screens().background.alpha, 255);
    EXPECT_EQ(Pixel(Screens().screen, kWidth / 2, kHeight / 2), kGreen);
}

TEST_F(PictureExportsTest, AllocDibHandsOutAPrivateCopyOrNothing) {
    DibInfo info{};
    AllocDIB(&info, ":c;>5,3,#102030");
    ASSERT_NE(info.bits, nullptr);
    EXPECT_EQ((std::array{info.width, info.height, info.paletteColours}), (std::array{5, 3, 0}));
    const auto* bits = static_cast<const uint8_t*>(info.bits);
    // Bytes are in blue, green, red order, the reverse of #102030.
    EXPECT_EQ((std::array{bits[0], bits[1], bits[2]}), (std::array<uint8_t, 3>{0x30, 0x20, 0x10}));
    // Five pixels take 15 bytes, so the second row starts at 16. This is the red byte of its last
    // pixel.
    EXPECT_EQ(bits[16 + 3 * 4 + 2], 0x10) << "rows are padded to 16 bytes";
    FreeDIB(&info);

    // Without this a missing file would be reported as an error. The loader is shared, so the flag
    // is put back right after the call.
    ImageLoader().noLoadError = true;
    DibInfo missing{1, 1, 1, &missing};
    AllocDIB(&missing, "no-such-picture.bmp");
    ImageLoader().noLoadError = false;
    EXPECT_EQ(missing.width, 0);
    EXPECT_EQ(missing.height, 0);
    EXPECT_EQ(missing.bits, nullptr);
    // Freeing a result without pixels is allowed, so a caller need not check first.
    FreeDIB(&missing);
}

// --- Commands from plug-ins ---

class ExecWordTest : public CommandFixture {
protected:
    static constexpr const char* kScript = "mov %0, 1\nmov %0, 2\n*there\nmov %1, 5\n";
    void SetUp() override {
        CommandFixture::SetUp();
        Load(kScript);
        // The caller's statement begins there, as the interpreter notes for each statement.
        Script().position = Script().statementStart = OffsetOf("mov %0, 2");
    }
};

TEST_F(ExecWordTest, ACommandThatDoesNotJumpReturnsToTheCaller) {
    EXPECT_EQ(ZentExecWord("mov %2, 42"), 0);
    EXPECT_EQ(N(2), 42);
    // The command runs from an area of its own, and afterwards the script stands where it stood
    // before the call. The -1 below means that no such call is in progress.
    EXPECT_EQ(Script().position, OffsetOf("mov %0, 2"));
    EXPECT_EQ(Script().execCallerPosition, -1);
}

TEST_F(ExecWordTest, AJumpKeepsItsNewPosition) {
    ZentExecWord("goto *there");
    // The jump lands on the statement after the label, and the caller's old position is not put
    // back.
    EXPECT_EQ(Script().position, OffsetOf("mov %1, 5"));
}

TEST_F(ExecWordTest, TheCommandAreaHoldsAtMost1535Bytes) {
    std::string command = "mov %3, 9";
    // Trailing spaces bring the command to the limit without changing what it does; one more is
    // fatal.
    command.resize(1535, ' ');
    ZentExecWord(command.c_str());
    EXPECT_EQ(N(3), 9);

    command += ' ';
    const FatalReport report = MessageOnly(ExpectFatal([&] { ZentExecWord(command.c_str()); }));
    EXPECT_EQ(report.text, "ZentExecWordに与える命令が長すぎます。");
}

TEST_F(ExecWordTest, AnErrorInTheCommandNamesTheCallersLine) {
    const FatalReport report = ExpectFatal([] { ZentExecWord("nosuchcommand"); });
    EXPECT_NE(report.text.find("line:2\n"), std::string::npos) << report.text;
}

TEST_F(ExecWordTest, SystemCallsByWord) {
    Interpreter().skipMode = true;
    Input().autoMode = true;
    ZentSystemCall("skipoff");
    EXPECT_FALSE(Interpreter().skipMode);
    EXPECT_FALSE(Input().autoMode);

    // Words must match exactly, including case, and any word not known is fatal, even an empty
    // one.
    for (const char* word : {"Skipoff", "quit", ""}) {
        const FatalReport report = MessageOnly(ExpectFatal([word] { ZentSystemCall(word); }));
        EXPECT_EQ(report.caption, "エラー");
        EXPECT_EQ(report.text, "システムコールの文字列が不正です。") << word;
    }
}

// --- Input ---

intptr_t IgnoreMessage(const platform::Message&) { return 0; }

class InputExportsTest : public ::testing::Test {
protected:
    // The window is made once for the suite, and the tests below take its size as the far edge.
    static void SetUpTestSuite() {
        ASSERT_TRUE(platform::InitDisplay(true));
        platform::CreateMainWindow(Screen().width, Screen().height, IgnoreMessage);
    }
    static void Pump() {
        // Injected input waits in the queue; until it is processed the exports still report the
        // old state.
        while (platform::ProcessOneMessage()) {
        }
    }
    static void MoveTo(int x, int y) {
        platform::InjectInput({platform::msg::MouseMove, 0, platform::MakePointParam(x, y)});
        Pump();
    }
};

TEST_F(InputExportsTest, KeysByNameWhileHeld) {
    struct KeyCase {
        const char* name;
        int key;
    };
    for (const KeyCase c : {KeyCase{"a", 'A'}, KeyCase{"pageup", platform::vk::Prior}, KeyCase{"F12", platform::vk::F12},
                            KeyCase{"Enter", platform::vk::Return}}) {
        EXPECT_EQ(ZentGetKey(c.name), 0) << c.name;
        platform::InjectKey(c.key, true);
        Pump();
        EXPECT_EQ(ZentGetKey(c.name), 1) << c.name;
        // The key is released again, so no key stays down for the next case.
        platform::InjectKey(c.key, false);
        Pump();
        EXPECT_EQ(ZentGetKey(c.name), 0) << c.name;
    }
    EXPECT_EQ(ZentGetKey("NOSUCHKEY"), 0);
    EXPECT_EQ(ZentGetKey(""), 0);
    EXPECT_EQ(ZentGetKey(nullptr), 0);
}

TEST_F(InputExportsTest, MouseCountsBothFarEdgesAsInside) {
    int x = 0, y = 0;
    // The last pixel is at width - 1, but width itself still counts as inside. One further, both
    // coordinates become -1, although y = 5 is within the window.
    MoveTo(Screen().width, Screen().height);
    ZentGetMouse(&x, &y);
    EXPECT_EQ((std::array{x, y}), (std::array{Screen().width, Screen().height}));
    MoveTo(Screen().width + 1, 5);
    ZentGetMouse(&x, &y);
    EXPECT_EQ((std::array{x, y}), (std::array{-1, -1}));
    MoveTo(0, 0);
    ZentGetMouse(&x, &y);
    EXPECT_EQ((std::array{x, y}), (std::array{0, 0}));
}

TEST_F(InputExportsTest, WindowAndScreenSize) {
    EXPECT_NE(ZentGetWindow(), nullptr);
    // Repeated calls must give the same handle.
    EXPECT_EQ(ZentGetWindow(), ZentGetWindow());
    int width = 0, height = 0;
    ZentGetWindowSize(&width, &height);
    EXPECT_EQ((std::array{width, height}), (std::array{Screen().width, Screen().height}));
    EXPECT_EQ(ZentDoEvents(), 0);
}

}  // namespace
}  // namespace zent::test
