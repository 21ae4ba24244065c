// What a real window shows, read back from the screen, against the picture `shot` keeps: the
// window is given only the rows that changed, so a sprite moving over a picture whose every
// pixel differs shows any row given wrongly or left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/bmp_file.h"
#include "tests/e2e/game_runner.h"
#include "tests/e2e/shot.h"
#include "tests/e2e/x_server.h"

namespace e2e {
namespace {

uint32_t Noise(int x, int y) { return static_cast<uint32_t>(x * 2654435761u ^ y * 40503u) & 0xFFFFFF; }

// Every pixel of the picture below the bar, byte for byte.
void ExpectScreenShowsPicture(const std::string& folder, const std::string& name) {
    SCOPED_TRACE(name);
    ShotPicture picture(folder + "/" + name + ".png");
    ShotPicture screen(folder + "/" + name + "_screen.png");
    ASSERT_TRUE(picture.Loaded() && screen.Loaded());
    ASSERT_EQ(screen.Width(), picture.Width());
    const int bar = screen.Height() - picture.Height();
    ASSERT_GE(bar, 0);
    int wrong = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) wrong += screen.Rgb(x, bar + y) != picture.Rgb(x, y);
    EXPECT_EQ(wrong, 0);
}

TEST(WindowScreenE2E, TheWindowShowsEveryFrameAsThePictureHoldsIt) {
    if (!XvfbAvailable()) GTEST_SKIP() << "no xvfb-run";
    GameFolder game;
    game.WriteBytes("bg.bmp", Bmp24(640, 480, Noise));
    game.WriteBytes("spr.bmp", Bmp24(50, 40, [](int x, int y) { return Noise(y, x) ^ 0x808080u; }));
    game.WriteScript("0.txt",
                     "*define\ngame\n*start\nbg \"bg.bmp\",1\nwaittimer 1500\n"
                     "lsp 1,\"spr.bmp\",100,100\nprint 1\nwaittimer 2500\n"
                     "msp 1,37,-61\nprint 1\nwaittimer 3500\n"
                     "csp 1\nprint 1\nwaittimer 4500\nend\n");
    RunOptions options;
    options.realWindow = true;
    const std::string input =
        "1000 shot first\n1000 screen first_screen\n2000 shot sprite\n2000 screen sprite_screen\n"
        "3000 shot moved\n3000 screen moved_screen\n4000 shot cleared\n4000 screen cleared_screen\n";
    const RunResult run = RunEngineWithInput(game, input, options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* name : {"first", "sprite", "moved", "cleared"}) ExpectScreenShowsPicture(game.Path(), name);
    ShotPicture moved(game.Path() + "/moved.png");
    ShotPicture cleared(game.Path() + "/cleared.png");
    ASSERT_TRUE(moved.Loaded() && cleared.Loaded());
    EXPECT_NE(moved.Rgb(140, 45), Noise(140, 45)) << "the moved sprite is in the picture";
    EXPECT_EQ(cleared.Rgb(140, 45), Noise(140, 45)) << "and gone again";
}

// The menu bar's strip of a `screen` capture, as a player reads it: a light bar with dark
// letters on it, not the black of a strip never drawn.
std::string MenuBarFault(const std::string& path) {
    ShotPicture screen(path);
    if (!screen.Loaded()) return "no capture";
    const int bar = screen.Height() - 480;
    if (bar < 10) return "no strip above the picture";
    int light = 0, dark = 0;
    for (int y = 0; y < bar; ++y)
        for (int x = 0; x < screen.Width(); ++x) {
            const uint32_t rgb = screen.Rgb(x, y);
            light += (rgb & 0xFF) > 200;
            dark += (rgb & 0xFF) < 100;
        }
    const int all = bar * screen.Width();
    if (light < all / 2) return "the bar is not drawn";
    if (dark < 100) return "the bar has no item names";
    return "";
}

// The bar is drawn from the first frame, before any input, and every capture shows it, also
// after input made the widgets draw again, whichever clock runs the game.
TEST(WindowScreenE2E, EveryScreenCaptureShowsTheMenuBarFromTheFirstFrameOn) {
    if (!XvfbAvailable()) GTEST_SKIP() << "no xvfb-run";
    for (const bool virtualClock : {true, false}) {
        SCOPED_TRACE(virtualClock ? "virtual clock" : "real clock");
        GameFolder game;
        game.WriteScript("0.txt", "*define\ngame\n*start\nbg \"#ff0000\",1\nwaittimer 7500\nend\n");
        RunOptions options;
        options.realWindow = true;
        options.virtualClock = virtualClock;
        // The first capture waits long enough for the window of a slow start on the real clock.
        const RunResult run = RunEngineWithInput(
            game, "5000 screen before\n5500 move 100 300\n6000 screen moved\n6500 click 100 300\n7000 screen clicked\n",
            options);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        for (const char* name : {"before", "moved", "clicked"})
            EXPECT_EQ(MenuBarFault(game.Path() + "/" + name + ".png"), "") << name;
    }
}

// A dark pixel of a dialog's letters, on its light grey or pale blue.
bool Ink(uint32_t rgb) { return (rgb >> 16) < 110 && ((rgb >> 8) & 0xFF) < 110 && (rgb & 0xFF) < 110; }

// The rows and columns a run of letters covers, one box per glyph: columns with ink next to
// each other are one glyph (a kanji's parts may stand apart).
struct GlyphBox {
    int left, right, top, bottom;
    int Height() const { return bottom - top + 1; }
};
std::vector<GlyphBox> GlyphsIn(const ShotPicture& shot, int left, int top, int right, int bottom) {
    std::vector<GlyphBox> glyphs;
    bool inGlyph = false;
    for (int x = left; x <= right; ++x) {
        int first = -1, last = -1;
        for (int y = top; y <= bottom; ++y)
            if (Ink(shot.Rgb(x, y))) {
                if (first < 0) first = y;
                last = y;
            }
        if (first < 0) {
            inGlyph = false;
            continue;
        }
        if (!inGlyph) glyphs.push_back({x, x, first, last});
        GlyphBox& g = glyphs.back();
        g.right = x;
        g.top = std::min(g.top, first);
        g.bottom = std::max(g.bottom, last);
        inGlyph = true;
    }
    return glyphs;
}

// The pale blue of an active dialog's title bar, and the grey of its body.
constexpr uint32_t kTitleBar = 0xCCDBF5;
constexpr uint32_t kDialogBody = 0xF0F0F0;

// Where a dialog centred on the picture stands in a capture: its title bar's rows, found down
// the middle column, and its body's columns, found along a row of its top margin.
struct BoxPlace {
    int titleTop = -1, titleBottom = -1, left = 0, right = 0;
    bool Found() const { return titleTop >= 0; }
};
BoxPlace FindBox(const ShotPicture& shot) {
    BoxPlace place;
    const int middle = shot.Width() / 2;
    for (int y = 0; y < shot.Height(); ++y) {
        if (shot.Rgb(middle, y) != kTitleBar) continue;
        if (place.titleTop < 0) place.titleTop = y;
        place.titleBottom = y;
    }
    if (!place.Found()) return place;
    const int margin = place.titleBottom + 4;
    for (place.left = middle; place.left > 0 && shot.Rgb(place.left - 1, margin) == kDialogBody;) --place.left;
    for (place.right = middle; place.right + 1 < shot.Width() && shot.Rgb(place.right + 1, margin) == kDialogBody;)
        ++place.right;
    return place;
}

// A message box is one of the engine's dialogs: its caption in its title bar, its text in the
// dialogs' one font, kanji and Latin letters alike, drawn over the picture while it waits for
// its answer. Afterwards the game goes on.
TEST(WindowScreenE2E, AMessageBoxShowsItsCaptionAndTextInOneSizeUntilItsAnswer) {
    if (!XvfbAvailable()) GTEST_SKIP() << "no xvfb-run";
    GameFolder game;
    game.WriteBytes("ztlua.dll", "");
    game.WriteScript("0.txt", "*define\ngame\n*start\nbg \"#2040c0\",1\nwaittimer 1000\n"
                              "luastr \"ZTOkBox('結果：Hb', '確認')\"\nbg \"#00ff00\",1\nwaittimer 4000\nend\n");
    RunOptions options;
    options.realWindow = true;
    const RunResult run =
        RunEngineWithInput(game, "1500 screen box\n2000 answer ok\n3000 screen after\n", options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("確認: 結果：Hb"), std::string::npos) << run.err;

    ShotPicture box(game.Path() + "/box.png");
    ASSERT_TRUE(box.Loaded());
    const BoxPlace place = FindBox(box);
    ASSERT_TRUE(place.Found()) << "no dialog over the picture";
    // The close box stands at the title bar's right end; the caption at its left.
    const std::vector<GlyphBox> caption =
        GlyphsIn(box, place.left, place.titleTop, place.left + (place.right - place.left) / 2, place.titleBottom);
    ASSERT_GE(caption.size(), 2u) << "the caption's two kanji";
    EXPECT_GE(caption.front().Height(), 9);

    const std::vector<GlyphBox> text =
        GlyphsIn(box, place.left + 2, place.titleBottom + 2, place.right - 2, place.titleBottom + 30);
    ASSERT_GE(text.size(), 5u) << "結, 果, the colon, H and b";
    const GlyphBox& kanji = text.front();
    for (const GlyphBox& latin : {text[text.size() - 2], text.back()}) {
        EXPECT_GE(latin.Height() * 10, kanji.Height() * 7) << "H and b stand nearly as tall as 結";
        EXPECT_LE(latin.Height(), kanji.Height());
        EXPECT_GE(latin.bottom, kanji.bottom - 2) << "on the same base line";
    }

    ShotPicture after(game.Path() + "/after.png");
    ASSERT_TRUE(after.Loaded());
    EXPECT_EQ(after.Rgb(after.Width() / 2, after.Height() / 2), 0x00FF00u) << "the box closed and the game went on";
}

// The display as the player sees it: the picture 640 x 480 scaled by 1.6 over the whole of a
// 1024 x 768 display, red with a green quarter from (512, 384) on.
struct FullPicture {
    int x, y;
    uint32_t rgb;
};
constexpr FullPicture kFullScreenPoints[] = {
    {4, 4, 0xFF0000},     {1019, 4, 0xFF0000},  {4, 763, 0xFF0000},   {1019, 763, 0x00FF00},
    {508, 380, 0xFF0000}, {516, 388, 0x00FF00}, {200, 600, 0xFF0000}, {800, 200, 0xFF0000},
};

std::string WrongPoints(const RootPicture& root) {
    if (root.width != 1024 || root.height != 768) return "no 1024 x 768 display";
    std::string wrong;
    for (const FullPicture& p : kFullScreenPoints) {
        if (root.At(p.x, p.y) == p.rgb) continue;
        char line[64];
        std::snprintf(line, sizeof line, "(%d, %d) is %06x; ", p.x, p.y, root.At(p.x, p.y));
        wrong += line;
    }
    return wrong;
}

// On a bare X session no window manager sizes the window for full screen: the game still fills
// the display, as the X server itself shows it.
TEST(WindowScreenE2E, FullScreenFillsTheDisplayWithoutAWindowManager) {
    GameFolder game;
    OwnXServer x(1024, 768, game.Path() + "/xvfb.log");
    if (!x.Running()) GTEST_SKIP() << "no Xvfb";
    game.WriteScript("0.txt",
                     "*define\ngame\n*start\nbg \"#ff0000\",1\n"
                     "lsp 1, \":c;>320,240,#00ff00\", 320, 240\nprint 1\n" +
                         WaitForFileLines("done") + "end\n");
    RunOptions options;
    options.realWindow = true;
    options.xDisplay = x.Name();
    options.virtualClock = false;
    options.timeLimitMs = 600000;
    std::future<RunResult> run =
        std::async(std::launch::async, [&] { return RunEngineWithInput(game, "500 menu 40002\n", options); });
    // However the test ends, the game is told to finish, so the future never waits long.
    struct Finish {
        const GameFolder& game;
        ~Finish() { game.WriteBytes("done", ""); }
    } finish{game};
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::string wrong = WrongPoints(ReadRootWindow(x.Name()));
    while (!wrong.empty() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        wrong = WrongPoints(ReadRootWindow(x.Name()));
    }
    EXPECT_EQ(wrong, "");
    game.WriteBytes("done", "");
    const RunResult result = run.get();
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

}  // namespace
}  // namespace e2e
