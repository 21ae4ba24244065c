#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/game_runner.h"
#include "tests/e2e/shot.h"
#include "tests/platform/cursor_files.h"

// The frame the layer draws round the utility plug-in's second window, as the player meets it:
// the script's cursor for each of its areas, and its caption, borders and boxes. The game is
// 640 x 480 and the window opens at that size, centred in the 1920 x 1040 usable area with a
// frame of 4 pixels round it and a caption of 24 above: `window 2 screen` is 648 x 512, and a
// client point (x, y) lies at (x + 4, y + 28) in it. Caption y -24..-1, boxes from x 532 on
// (minimise, maximise 568, close 604), borders 4 pixels wide.
namespace e2e {
namespace {

constexpr int kFrameLeft = 4;
constexpr int kFrameTop = 28;
constexpr uint32_t kFrameColour = 0x2D2D30;
constexpr uint32_t kBlue = 0x0000FF;

struct AreaCursor {
    const char* area;
    uint32_t colour;
};

const AreaCursor kCursors[] = {
    {"def", 0xFF8000},   {"click", 0x00FFFF},   {"caption", 0xFFFF00},
    {"button", 0xFF00FF}, {"move", 0x80FF80},   {"expand", 0x8000FF},
    {"hborder", 0x008080}, {"vborder", 0x808000}, {"cborder", 0xFF8080},
};

uint32_t ColourOf(const std::string& area) {
    for (const AreaCursor& c : kCursors)
        if (area == c.area) return c.colour;
    return 0;
}

// A 2 x 2 cursor of one opaque colour, its hot spot at the top-left pixel.
std::string SolidCursor(uint32_t rgb) {
    const cursor_files::Bytes rows{0xC0, 0, 0, 0, 0xC0, 0, 0, 0};
    return cursor_files::AsString(cursor_files::Cursor(1, 0, 0, {0x000000, rgb}, rows, cursor_files::Bytes(8, 0)));
}

// Every area gets its cursor; after 3 s the drag, border and box cursors are taken away.
std::string CursorScript(const std::string& letters, const std::string& afterwards) {
    std::string script = "*define\ngame\n*start\nbg \"#0000ff\",1\nexec_dll \"ZTFennick.dll/makewindow,,,," + letters + "\"\n";
    for (const AreaCursor& c : kCursors)
        script += std::string("exec_dll \"ZTFennick.dll/setmousecursor,") + c.area + "," + c.area + ".cur\"\n";
    return script + "waittimer 3000\n" + afterwards + "waittimer 6000\nend\n";
}

RunResult RunFramed(GameFolder& game, const std::string& letters, const std::string& input,
                    const std::string& afterwards = "") {
    for (const AreaCursor& c : kCursors) game.WriteBytes(std::string(c.area) + ".cur", SolidCursor(c.colour));
    game.WriteScript("0.txt", CursorScript(letters, afterwards));
    game.WriteBytes("ztlua.dll", "");
    return RunEngineWithInput(game, input);
}

struct PointerCase {
    const char* input;  // the line that leads up to the picture
    int x, y;           // where the pointer is, in client pixels
    const char* shows;  // the area whose cursor shows, or "" for none of the script's
    uint32_t under;     // what lies under the pointer without a cursor
};

TEST(DoubleWindowFrameE2E, EachAreaOfTheFrameShowsTheScriptsCursorPressedOrNot) {
    // The first six use every cursor; from 3 s on drag, border and button are empty.
    const PointerCase cases[] = {
        {"move 100 100", 100, 100, "def", kBlue},
        {"press 100 100", 100, 100, "click", kBlue},
        {"release 100 100", 100, 100, "def", kBlue},
        {"move 100 -12", 100, -12, "caption", kFrameColour},
        {"move 540 -20", 540, -20, "button", kFrameColour},
        {"move -2 200", -2, 200, "hborder", kFrameColour},
        {"move 200 -26", 200, -26, "vborder", kFrameColour},
        {"move 642 482", 642, 482, "cborder", kFrameColour},
        {"press 100 -12", 100, -12, "move", kFrameColour},
        {"press 642 200", 642, 200, "expand", kFrameColour},
        {"press 540 -20", 540, -20, "click", kFrameColour},
        {"press 100 -12", 100, -12, "caption", kFrameColour},
        {"press 642 200", 642, 200, "", kFrameColour},
        {"press 540 -20", 540, -20, "", kFrameColour},
        {"move -2 200", -2, 200, "", kFrameColour},
    };
    std::string input;
    int at = 1000;
    for (size_t i = 0; i < std::size(cases); ++i, at += 100) {
        if (i == 11) at = 3500;
        const std::string time = std::to_string(at);
        input += time + " window 2 " + cases[i].input + "\n" + std::to_string(at + 20) + " window 2 screen s" +
                 std::to_string(i) + "\n";
        // Each press is let go where it was made, after the picture: no drag moves anything.
        if (std::string(cases[i].input).starts_with("press") && i != 1)
            input += std::to_string(at + 50) + " window 2 release " + std::to_string(cases[i].x) + " " +
                     std::to_string(cases[i].y) + "\n";
    }
    GameFolder game;
    const RunResult run = RunFramed(game, "", input,
                                    "exec_dll \"ZTFennick.dll/setmousecursor,drag,\"\n"
                                    "exec_dll \"ZTFennick.dll/setmousecursor,border,\"\n"
                                    "exec_dll \"ZTFennick.dll/setmousecursor,button,\"\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const PointerCase& c = cases[i];
        SCOPED_TRACE(std::to_string(i) + ": " + c.input);
        ShotPicture screen(game.Path() + "/s" + std::to_string(i) + ".png");
        ASSERT_TRUE(screen.Loaded());
        ASSERT_EQ(screen.Width(), 648);
        ASSERT_EQ(screen.Height(), 512);
        const int x = c.x + kFrameLeft;
        const int y = c.y + kFrameTop;
        const uint32_t expected = *c.shows ? ColourOf(c.shows) : c.under;
        EXPECT_EQ(screen.Rgb(x, y), expected);
        if (*c.shows) {
            EXPECT_EQ(screen.Rgb(x + 1, y + 1), expected) << "the whole cursor, from its hot spot";
        }
    }
}

// The window follows a caption drag and stays inside the usable area; a border drag sizes it
// at the picture's aspect. The cursor in the pictures shows where the window went: the pointer
// keeps its place on the screen.
TEST(DoubleWindowFrameE2E, CaptionAndBorderDragsMoveAndSizeTheWindow) {
    GameFolder game;
    const RunResult run = RunFramed(game, "",
                                    "1000 window 2 press 100 -12\n"
                                    "1100 window 2 move 150 -2\n"
                                    "1200 window 2 release 150 -2\n"
                                    "1300 window 2 screen moved\n"
                                    "1400 window 2 press 100 -12\n"
                                    "1500 window 2 release 800 -12\n"
                                    "1600 window 2 screen held\n"
                                    "1700 window 2 press 642 200\n"
                                    "1800 window 2 move 802 260\n"
                                    "1900 window 2 release 802 260\n"
                                    "2000 window 2 shot sized\n"
                                    "2000 window 2 screen sizedscreen\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const uint32_t caption = ColourOf("caption");

    ShotPicture moved(game.Path() + "/moved.png");
    ASSERT_TRUE(moved.Loaded());
    EXPECT_EQ(moved.Rgb(100 + kFrameLeft, -12 + kFrameTop), caption) << "the window moved with the pointer";
    EXPECT_EQ(moved.Rgb(150 + kFrameLeft, -2 + kFrameTop), kFrameColour);

    // The client area started at x 690 after the first drag; 700 more would put its frame past
    // the usable area's right edge at 1920, so it stops at 1276: the pointer lies 114 further in.
    ShotPicture held(game.Path() + "/held.png");
    ASSERT_TRUE(held.Loaded());
    EXPECT_EQ(held.Rgb(214 + kFrameLeft, -12 + kFrameTop), caption);

    ShotPicture sized(game.Path() + "/sized.png");
    ShotPicture sizedScreen(game.Path() + "/sizedscreen.png");
    ASSERT_TRUE(sized.Loaded() && sizedScreen.Loaded());
    EXPECT_EQ(sized.Width(), 800) << "the right border dragged 160 pixels";
    EXPECT_EQ(sized.Height(), 600) << "the height follows the width";
    EXPECT_EQ(sized.Rgb(799, 599), kBlue);
    EXPECT_EQ(sizedScreen.Width(), 808);
    EXPECT_EQ(sizedScreen.Height(), 632);
}

struct BoxCase {
    const char* letters;
    const char* input;
    int width;  // of the client area afterwards
};

TEST(DoubleWindowFrameE2E, TheBoxesAndACaptionDoubleClickReachTheGame) {
    // Enlarged: the usable height less the frame, 1008, at the picture's aspect.
    const BoxCase cases[] = {
        {"", "1000 window 2 click 590 -12\n", 1344},
        {"", "1000 window 2 click 100 -12\n1100 window 2 click 100 -12\n", 1344},
        {"", "1000 window 2 click 100 -12\n1600 window 2 click 100 -12\n", 640},
        {"d", "1000 window 2 click 100 -12\n1100 window 2 click 100 -12\n", 640},
        {"d", "1000 window 2 click 590 -12\n", 1344},
        {"", "1000 window 2 press 590 -12\n1100 window 2 release 100 -12\n", 640},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(std::string(c.letters) + ": " + c.input);
        GameFolder game;
        const RunResult run = RunFramed(game, c.letters, std::string(c.input) + "2000 window 2 shot after\n");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ShotPicture after(game.Path() + "/after.png");
        ASSERT_TRUE(after.Loaded());
        EXPECT_EQ(after.Width(), c.width);
        EXPECT_EQ(after.Height(), c.width * 3 / 4);
    }

    GameFolder game;
    const RunResult run = RunFramed(game, "", "1000 window 2 click 620 -12\n1000 answer yes\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("終了しますか？"), std::string::npos) << "the close box asks as the game's own does";
}

}  // namespace
}  // namespace e2e
