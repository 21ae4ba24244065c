#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "tests/e2e/game_runner.h"
#include "tests/e2e/shot.h"

// The utility plug-in's second window as the player uses it: the input lines aim at it with
// `window 2`. The game is 640 x 480; headless the desktop is 1920 x 1080 with 1920 x 1040 usable.
namespace e2e {
namespace {

// A blue picture with a red button (sprite 6, 40 x 20 at 200, 100) that answers 8.
const char kButtonPrologue[] =
    "*define\ngame\n*start\n"
    "bg \"#0000ff\",1\n"
    "lsp 6, \":c/2;>80,20,#ff0000#00ff00\", 200, 100\n"
    "btndef clear\n"
    "spbtn 6,8\n";

const char kReport[] =
    "csvopen \"out.csv\",\"w\"\n"
    "csvwrite %0,%1,%2\n"
    "csvclose\n"
    "end\n";

RunResult RunGame(GameFolder& game, const std::string& body, const std::string& input, RunOptions options = {}) {
    game.WriteScript("0.txt", std::string(kButtonPrologue) + body + kReport);
    game.WriteBytes("ztlua.dll", "");  // the game ships the Lua bridge
    return RunEngineWithInput(game, input, options);
}

TEST(DoubleWindowE2E, TheSecondWindowShowsThePictureScaledAndItsClicksPressTheGamesButtons) {
    GameFolder game;
    const RunResult run = RunGame(game,
                                  "exec_dll \"ZTFennick.dll/makewindow,150\"\n"
                                  "waittimer 2000\n"
                                  "btnwait %0\n"
                                  "exec_dll \"ZTFennick.dll/makewindow,,,1\"\n"
                                  "waittimer 3000\n"
                                  "exec_dll \"ZTFennick.dll/makewindow,50,,0,m\"\n"
                                  "exec_dll \"ZTFennick.dll/makewindow,50,,,m\"\n"
                                  "waittimer 4000\n"
                                  "btnwait %1\n"
                                  "waittimer 5000\n",
                                  "2100 window 2 shot scaled\n"
                                  "2200 window 2 click 330 165\n"
                                  "2800 window 2 shot full\n"
                                  "3100 window 2 shot half\n"
                                  "3200 window 2 size 1000 500\n"
                                  "3300 window 2 shot dragged\n"
                                  "4200 window 2 click 20 20\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(game.ReadBytes("out.csv"), "8,0,0") << "the click at 1.5 times the picture pressed the button";

    ShotPicture scaled(game.Path() + "/scaled.png");
    ASSERT_TRUE(scaled.Loaded());
    EXPECT_EQ(scaled.Width(), 960);
    EXPECT_EQ(scaled.Height(), 720);
    EXPECT_EQ(scaled.Rgb(10, 10), 0x0000FFu);
    EXPECT_EQ(scaled.Rgb(330, 165), 0xFF0000u) << "the button, at 1.5 times its place";
    EXPECT_EQ(scaled.Rgb(400, 165), 0x0000FFu);

    // Full screen over the usable area: a picture of 1386 x 1040, black bars of 267 either side.
    ShotPicture full(game.Path() + "/full.png");
    ASSERT_TRUE(full.Loaded());
    EXPECT_EQ(full.Width(), 1920);
    EXPECT_EQ(full.Height(), 1040);
    EXPECT_EQ(full.Rgb(100, 500), 0x000000u);
    EXPECT_EQ(full.Rgb(1820, 500), 0x000000u);
    EXPECT_EQ(full.Rgb(300, 500), 0x0000FFu);
    EXPECT_EQ(full.Rgb(1620, 500), 0x0000FFu);

    // Back in a window at half size (the shrink letter counts from its second call on).
    ShotPicture half(game.Path() + "/half.png");
    ASSERT_TRUE(half.Loaded());
    EXPECT_EQ(half.Width(), 320);
    EXPECT_EQ(half.Height(), 240);
    EXPECT_EQ(half.Rgb(110, 55), 0x00FF00u) << "the button, with the pointer still over it since the click";

    // A drag to another aspect is corrected to the picture's: 1000 x 500 becomes 666 x 500.
    ShotPicture dragged(game.Path() + "/dragged.png");
    ASSERT_TRUE(dragged.Loaded());
    EXPECT_EQ(dragged.Width(), 666);
    EXPECT_EQ(dragged.Height(), 500);
}

TEST(DoubleWindowE2E, ClicksDroppedFilesAndTheTextFieldAnswerLua) {
    GameFolder game;
    const RunResult run = RunGame(
        game,
        "luastr \"ZL_bind('ZTFennick.dll', 'ZTGetClick_ztfennick', 'getclick') "
        "ZL_bind('ZTFennick.dll', 'ZTGetMouse_ztfennick', 'getmouse') ZL_bind('ZTFennick.dll', 'textfield', 'textfield')\"\n"
        "exec_dll \"ZTFennick.dll/dropfile,1\"\n"
        "exec_dll \"ZTFennick.dll/makewindow,200\"\n"
        "waittimer 2000\n"
        "luastr \"print(getclick())\"\n"
        "waittimer 2400\n"
        "luastr \"print(getclick()) print(getclick()) print(getmouse())\"\n"
        "waittimer 2600\n"
        "luastr \"print(#ZTZTdropfiles, ZTZTdropfiles[1], ZTZTdropfiles[2], ZTZTdropfiles[3])\"\n"
        "luastr \"print(textfield('abc', 100, 100, 200, 30))\"\n"
        "luastr \"print(textfield('tab', 100, 100, 200, 30))\"\n"
        "luastr \"print(textfield('esc', 100, 100, 200, 30))\"\n"
        "luastr \"print(textfield('ret', 100, 100, 200, 30))\"\n"
        "luastr \"print(textfield('in', 100, 100, 200, 30))\"\n",
        "2100 window 2 click 400 300\n"
        "2150 window 2 rclick\n"
        "2200 window 2 wheel down\n"
        "2300 window 2 move 81 41\n"
        "2500 window 2 drop C:\\game\\save 1.dat|D:\\x\\y.txt|C:\\表\\a\"b.txt\n"
        "2800 window 2 shot field\n"
        "2900 window 2 click 20 20\n"
        "3000 window 2 key TAB\n"
        "3100 window 2 key ESC\n"
        "3200 window 2 key RETURN\n"
        "3300 window 2 click 300 230\n"
        "3400 window 2 key RETURN\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "false\tfalse\t0\tfalse\tfalse\n"
              "true\ttrue\t-1\ttrue\ttrue\n"
              "false\tfalse\t0\tfalse\tfalse\n"
              "40\t20\n"
              "3\tC:\\game\\save 1.dat\tD:\\x\\y.txt\tC:\\" "\x95" "\x5C" "\\a\"b.txt\n"  // 表 ends in 0x5C
              "abc\t0\n"   // a click on the second window off the field
              "tab\t1\n"
              "esc\t-1\n"
              "ret\t0\n"
              "in\t0\n")  // a click on the field itself leaves it open
        << run.err;

    // The field sits over its place in the picture at twice its size: 200 x 200 onwards.
    ShotPicture field(game.Path() + "/field.png");
    ASSERT_TRUE(field.Loaded());
    EXPECT_EQ(field.Rgb(150, 150), 0x0000FFu);
    EXPECT_NE(field.Rgb(300, 230), 0x0000FFu);
}

// In full screen the bars beside the picture take no presses; a release there reaches the
// game only while the script captures the mouse. The letter "f" turns Alt+Enter off, "h"
// covers the desktop's panels too, and a scale from the script is bounded.
TEST(DoubleWindowE2E, CaptureTheAltEnterLetterTheTaskbarAndBoundedScales) {
    GameFolder game;
    const RunResult run = RunGame(
        game,
        "luastr \"ZL_bind('ZTFennick.dll', 'ZTGetClick_ztfennick', 'getclick')\"\n"
        "exec_dll \"ZTFennick.dll/makewindow,,,1,f\"\n"
        "waittimer 1000\n"
        "luastr \"print(getclick())\"\n"
        "exec_dll \"ZTFennick.dll/setcapture,1\"\n"
        "waittimer 1500\n"
        "luastr \"print(getclick())\"\n"
        "exec_dll \"ZTFennick.dll/isborderless\" : getret %1\n"
        "exec_dll \"ZTFennick.dll/makewindow,,,0,h\"\n"
        "exec_dll \"ZTFennick.dll/makewindow,,,1,h\"\n"
        "waittimer 2000\n"
        "exec_dll \"ZTFennick.dll/makewindow,,,0,m\"\n"
        "exec_dll \"ZTFennick.dll/makewindow,-500,,,m\"\n"
        "waittimer 2500\n"
        "exec_dll \"ZTFennick.dll/makewindow,90000,,,m\"\n"
        "waittimer 3000\n",
        "500 window 2 press 800 500\n600 window 2 release 100 500\n"
        "700 window 2 key ALT 300\n800 window 2 key RETURN\n"
        "1100 window 2 press 800 500\n1200 window 2 release 100 500\n"
        "1900 window 2 shot whole\n2400 window 2 shot tiny\n2900 window 2 shot huge\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "false\tfalse\t0\ttrue\tfalse\ntrue\tfalse\t0\ttrue\tfalse\n");
    EXPECT_EQ(game.ReadBytes("out.csv"), "0,1,0") << "Alt+Enter left full screen as it was";
    ShotPicture whole(game.Path() + "/whole.png");
    ShotPicture tiny(game.Path() + "/tiny.png");
    ShotPicture huge(game.Path() + "/huge.png");
    ASSERT_TRUE(whole.Loaded() && tiny.Loaded() && huge.Loaded());
    EXPECT_EQ(whole.Height(), 1080) << "the panels are covered too";
    EXPECT_EQ(tiny.Width(), 32);
    EXPECT_EQ(tiny.Height(), 24);
    EXPECT_EQ(huge.Height(), 1040) << "no larger than the usable area";
}

// Several lines: RETURN breaks the line and Shift+RETURN ends; the script's CR LF line
// breaks go in and come back.
TEST(DoubleWindowE2E, AFieldOfSeveralLinesTakesReturnAndEndsWithShiftReturn) {
    GameFolder game;
    const RunResult run = RunGame(game,
                                  "luastr \"ZL_bind('ZTFennick.dll', 'textfield', 'textfield')\"\n"
                                  "exec_dll \"ZTFennick.dll/makewindow\"\n"
                                  "waittimer 1000\n"
                                  "luastr \"local t, c = textfield('a\\r\\nb', 100, 100, 200, 100, 13, 26, 0, 1, 2, true) "
                                  "print(t:gsub('\\r', 'CR'), c)\"\n",
                                  "1200 window 2 type xy\n1300 window 2 key RETURN\n1400 window 2 type z\n"
                                  "1500 window 2 key SHIFT 200\n1600 window 2 key RETURN\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "aCR\nbxyCR\nz\t0\n");
}

// TAB types one tab into a field of several lines, whichever its scroll bars; a field of one
// line ends with it (code 1) and keeps the text it had.
TEST(DoubleWindowE2E, TabTypesOneTabIntoAFieldOfSeveralLinesAndEndsAFieldOfOne) {
    const struct {
        int lines;
        const char* printed;  // the text with each tab shown as "<T>", the tabs counted, the code
    } cases[] = {{0, "a\t0\t1\n"}, {1, "a<T>b\t1\t0\n"}, {2, "a<T>b\t1\t0\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        GameFolder game;
        const RunResult run =
            RunGame(game,
                    "luastr \"ZL_bind('ZTFennick.dll', 'textfield', 'textfield')\"\n"
                    "exec_dll \"ZTFennick.dll/makewindow\"\n"
                    "waittimer 1000\n"
                    "luastr \"local t, c = textfield('', 100, 100, 200, 100, 13, 26, 0, " +
                        std::to_string(c.lines) + ") print((t:gsub('\\t', '<T>')), select(2, t:gsub('\\t', '')), c)\"\n",
                    "1200 window 2 type a\n1300 window 2 key TAB\n1400 window 2 type b\n"
                    "1500 window 2 key SHIFT 200\n1600 window 2 key RETURN\n");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, c.printed);
    }
}

// The pointer is where it is on the screen: over the caption, a border or off the window the
// Lua function and the command answer from there, not from the last point in the client
// area. The window is at scale 2, so client (81, 41) is game (40, 20).
TEST(DoubleWindowE2E, ThePointerOffTheClientAreaIsReadWhereItIs) {
    GameFolder game;
    const std::string report =
        "luastr \"print(getmouse()) print(getmouse(1))\"\n"
        "exec_dll \"ZTFennick.dll/getmousepos,10,11\" : getret $0\n"
        "luastr \"print(ZTGetStrValue(0), ZTGetIntValue(10), ZTGetIntValue(11))\"\n";
    const RunResult run = RunGame(game,
                                  "luastr \"ZL_bind('ZTFennick.dll', 'ZTGetMouse_ztfennick', 'getmouse')\"\n"
                                  "exec_dll \"ZTFennick.dll/makewindow,200\"\n"
                                  "waittimer 1000\n" + report + "waittimer 2000\n" + report +
                                  "waittimer 3000\n" + report + "waittimer 4000\n" + report,
                                  "500 window 2 move 81 41\n"
                                  "900 window 2 move 81 -12\n"    // the caption
                                  "1900 window 2 move -3 41\n"    // the left border
                                  "2900 window 2 move 2300 41\n"  // right of the window
                                  "3500 window 2 move 81 41\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "-1\t-1\n40\t-6\n40,-6\t-1\t-1\n"
              "-1\t-1\n-1\t20\n-1,20\t-1\t-1\n"
              "-1\t-1\n1150\t20\n1150,20\t-1\t-1\n"
              "40\t20\n40\t20\n40,20\t40\t20\n");
}

// While a modal dialog of the host is open the second window is disabled as the game window
// is: clicks, Ctrl (which would skip) and drops there are lost. The dialog itself is drawn over
// the picture and takes the keys typed there. Afterwards a click counts again.
TEST(DoubleWindowE2E, AModalDialogOfTheHostBlocksTheSecondWindow) {
    const struct {
        const char* dialog;
        const char* opens;  // script line
        const char* ends;   // input lines that end it
        const char* printed;
    } cases[] = {
        {"input dialog", "inputstr $0,\"名前\",10,0\n", "1500 window 2 type ab\n2000 window 2 key RETURN\n", "ab\n"},
        {"message box", "luastr \"ZTOkBox('text', 'caption')\"\n", "2000 answer ok\n", "\n"},
        {"file chooser", "luastr \"print(selectfile())\"\n", "2000 answer cancel\n", "\n\n"},
        {"folder chooser", "luastr \"print(selectfolder())\"\n", "2000 answer cancel\n", "\n\n"},
        {"colour chooser", "luastr \"print((choosecolor()))\"\n", "2000 answer cancel\n", "000000\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        GameFolder game;
        const RunResult run = RunGame(
            game,
            std::string("luastr \"for _, n in ipairs({'ZTGetClick_ztfennick', 'selectfile', 'selectfolder', "
                        "'choosecolor'}) do ZL_bind('ZTFennick.dll', n, n) end\"\n"
                        "luastr \"function ZTSystemCall(word) print(word) end\"\n"  // what Ctrl asks for
                        "exec_dll \"ZTFennick.dll/dropfile,1\"\n"
                        "exec_dll \"ZTFennick.dll/makewindow\"\n"
                        "waittimer 1000\n") +
                c.opens +
                "luastr \"print(ZTGetStrValue(0)) print(ZTGetClick_ztfennick()) print(ZTZTdropfiles)\"\n"
                "waittimer 3000\n"
                "luastr \"print(ZTGetClick_ztfennick())\"\n",
            std::string("1200 window 2 click 5 470\n1250 window 2 key CTRL\n1300 window 2 drop /tmp/x.txt\n"
                        "1400 window 2 wheel down\n") +
                c.ends + "2500 window 2 click 5 470\n");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, std::string(c.printed) + "false\tfalse\t0\tfalse\tfalse\nnil\n"
                                                    "true\tfalse\t0\ttrue\tfalse\n");
    }
}

// Sizes beyond the 16 bits a window message holds are bounded, never wrapped: the size line
// leaves the largest window the usable area holds at the picture's aspect, and a pointer
// moved far off by a script reads back at the limit.
TEST(DoubleWindowE2E, SizesAndPointsBeyondSixteenBitsAreBoundedNeverWrapped) {
    GameFolder game;
    const RunResult run = RunGame(game,
                                  "exec_dll \"ZTFennick.dll/makewindow\"\n"
                                  "exec_dll \"ZTFennick.dll/movemousecursor,40000,40000,1\"\n"
                                  "exec_dll \"ZTFennick.dll/getmousepos,10,11,1\" : getret $0\n"
                                  "luastr \"print(ZTGetStrValue(0))\"\n"
                                  "waittimer 2000\n",
                                  "1000 window 2 size 40000 40000\n1100 window 2 shot sized\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ShotPicture sized(game.Path() + "/sized.png");
    ASSERT_TRUE(sized.Loaded());
    EXPECT_EQ(sized.Height(), 1008) << "the usable height less the frame";
    EXPECT_EQ(sized.Width(), 1344);
    EXPECT_EQ(run.out, "32767,32767\n");
}

TEST(DoubleWindowE2E, QuittingOrTheTimeLimitWithAFieldOpenEndsTheProgramAsAsked) {
    const std::string body =
        "luastr \"ZL_bind('ZTFennick.dll', 'textfield', 'textfield')\"\n"
        "exec_dll \"ZTFennick.dll/makewindow\"\n"
        "luastr \"print(textfield('abc'))\"\n";
    {
        GameFolder game;
        RunOptions options;
        options.timeLimitMs = 3000;
        const RunResult run = RunGame(game, body, "", options);
        EXPECT_EQ(run.exitCode, 3) << run.err;
        EXPECT_EQ(run.err.find("luastr"), std::string::npos) << run.err;
        EXPECT_FALSE(game.Exists("out.csv"));
    }
    {
        GameFolder game;
        const RunResult run = RunGame(game, body, "1000 window 2 close\n1000 answer yes\n");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find("終了しますか？"), std::string::npos) << "the close box asks as the game's own does";
        EXPECT_EQ(run.err.find("luastr"), std::string::npos) << run.err;
        EXPECT_FALSE(game.Exists("out.csv"));
    }
}

TEST(DoubleWindowE2E, AltEnterAndTheMaximiseBoxEnlargeAndTheNextClickIsSwallowed) {
    GameFolder game;
    const RunResult run = RunGame(game,
                                  "exec_dll \"ZTFennick.dll/makewindow\"\n"
                                  "waittimer 2000\n"
                                  "exec_dll \"ZTFennick.dll/isborderless\" : getret %1\n"
                                  "btnwait %0\n"
                                  "exec_dll \"ZTFennick.dll/isborderless\" : getret %2\n",
                                  "1500 window 2 key ALT 300\n"
                                  "1600 window 2 key RETURN\n"
                                  "1700 window 2 shot enlarged\n"
                                  "2100 window 2 click 743 238\n"
                                  "4200 window 2 click 743 238\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Enlarged at 1500 ms, the click of the same second is swallowed; the one 2.5 s later
    // lands on the button in the full-screen picture, scaled 1386 / 640 with a bar of 267.
    EXPECT_EQ(game.ReadBytes("out.csv"), "8,1,1");
    ShotPicture enlarged(game.Path() + "/enlarged.png");
    ASSERT_TRUE(enlarged.Loaded());
    EXPECT_EQ(enlarged.Width(), 1920);
    EXPECT_EQ(enlarged.Rgb(100, 500), 0x000000u);

    // The maximise box enlarges a framed window to the usable height, less its frame, at the
    // picture's aspect; pressed again it restores the window.
    GameFolder boxed;
    const RunResult boxedRun = RunGame(boxed, "exec_dll \"ZTFennick.dll/makewindow\"\nwaittimer 2000\n",
                                       "1500 window 2 maximize\n1600 window 2 shot maximised\n"
                                       "1700 window 2 maximize\n1800 window 2 shot restored\n");
    ASSERT_EQ(boxedRun.exitCode, 0) << boxedRun.err;
    ShotPicture maximised(boxed.Path() + "/maximised.png");
    ShotPicture restored(boxed.Path() + "/restored.png");
    ASSERT_TRUE(maximised.Loaded() && restored.Loaded());
    EXPECT_EQ(maximised.Width(), 1344);
    EXPECT_EQ(maximised.Height(), 1008);
    EXPECT_EQ(maximised.Rgb(1000, 1000), 0x0000FFu) << "the picture fills a framed window: no bars";
    EXPECT_EQ(restored.Width(), 640);
    EXPECT_EQ(restored.Height(), 480);
}

TEST(DoubleWindowE2E, TheRedrawSwitchHoldsBackARectangleOfTheGameWindow) {
    GameFolder game;
    const RunResult run = RunGame(game,
                                  "luastr \"ZL_bind('ZTMorrow.dll', 'ZTZTsetredraw', 'setredraw')\"\n"
                                  "luastr \"setredraw(false, 0, 0, 100, 50)\"\n"
                                  "bg \"#00ff00\",1\n"
                                  "waittimer 1000\n"
                                  "luastr \"setredraw(true)\"\n"
                                  "bg \"#ffffff\",1\n"
                                  "waittimer 2000\n",
                                  "900 shot held\n1900 shot whole\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ShotPicture held(game.Path() + "/held.png");
    ASSERT_TRUE(held.Loaded());
    EXPECT_EQ(held.Rgb(99, 49), 0x0000FFu) << "the held rectangle keeps the old picture";
    EXPECT_EQ(held.Rgb(100, 49), 0x00FF00u);
    EXPECT_EQ(held.Rgb(99, 50), 0x00FF00u);
    ShotPicture whole(game.Path() + "/whole.png");
    ASSERT_TRUE(whole.Loaded());
    EXPECT_EQ(whole.Rgb(10, 10), 0xFFFFFFu);
}

// Deadlines fit for a machine many times slower than a developer's: a test waits for the
// event itself and gives up only when it is plainly never coming.
constexpr std::chrono::seconds kEventDeadline{120};

bool Appears(const std::string& path) {
    const auto giveUp = std::chrono::steady_clock::now() + kEventDeadline;
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Two copies meet in real time: the first listens only once its script has called
// `closedoublewindow`, so a second copy before that shows its box and one after it ends quietly.
// The first copy moves on only when the test tells it to, however slowly either copy starts.
TEST(DoubleWindowE2E, ASecondCopyHandsOverToTheRunningCopyThatWatchesForIt) {
    GameFolder running;
    running.WriteScript("0.txt", "*define\ngame\n*start\ncsvopen \"started.csv\",\"w\"\ncsvwrite 1\ncsvclose\n" +
                                     WaitForFileLines("watch") +
                                     "luastr \"ZL_bind('ZTFennick.dll', 'closedoublewindow', 'closedoublewindow') "
                                     "closedoublewindow()\"\n" +
                                     WaitForFileLines("finish") + "end\n");
    running.WriteBytes("ztlua.dll", "");
    RunOptions options;
    options.lockFolder = running.Path() + "/.lock";
    options.virtualClock = false;
    options.timeLimitMs = 600000;
    std::future<RunResult> first = std::async(std::launch::async, [&] { return RunEngine(running, options); });
    // However the test ends, the first copy is told to finish, so the future never waits long.
    struct Finish {
        const GameFolder& game;
        ~Finish() {
            game.WriteBytes("watch", "");
            game.WriteBytes("finish", "");
        }
    } finish{running};

    GameFolder second;
    second.WriteScript("0.txt", "*define\ngame\n*start\nend\n");
    ASSERT_TRUE(Appears(running.Path() + "/started.csv")) << "the first copy holds the lock once its game runs";
    const RunResult refused = RunEngine(second, options);
    EXPECT_EQ(refused.exitCode, 4);
    EXPECT_NE(refused.err.find("起動エラー: 同時に二つ実行しないでください"), std::string::npos) << refused.err;

    running.WriteBytes("watch", "");
    ASSERT_TRUE(Appears(options.lockFolder + "/RurevIrez2.lock.call"));
    const RunResult handedOver = RunEngine(second, options);
    EXPECT_EQ(handedOver.exitCode, 0);
    EXPECT_EQ(handedOver.err, "") << "no box: the running copy comes to the front instead";
    running.WriteBytes("finish", "");
    const RunResult firstRun = first.get();
    EXPECT_EQ(firstRun.exitCode, 0) << firstRun.err;
}

// In a real window the menu bar has a strip of its own above the picture: the game's top rows
// stay in sight, and `shot` is still the picture alone.
TEST(MenuBarE2E, InAWindowTheMenuBarSitsAboveThePictureAndCoversNone) {
    if (!XvfbAvailable()) GTEST_SKIP() << "no xvfb-run";
    GameFolder game;
    game.WriteScript("0.txt", "*define\ngame\n*start\nbg \"#ff0000\",1\nwaittimer 2000\nend\n");
    RunOptions options;
    options.realWindow = true;
    const RunResult run = RunEngineWithInput(game, "1000 screen screen\n1000 shot picture\n", options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ShotPicture picture(game.Path() + "/picture.png");
    ShotPicture screen(game.Path() + "/screen.png");
    ASSERT_TRUE(picture.Loaded() && screen.Loaded());
    EXPECT_EQ(picture.Height(), 480);
    EXPECT_EQ(picture.Rgb(320, 0), 0xFF0000u);
    const int bar = screen.Height() - 480;
    ASSERT_GT(bar, 10) << "the window is the picture's height plus the bar's";
    EXPECT_EQ(screen.Width(), 640);
    EXPECT_NE(screen.Rgb(600, bar / 2), 0xFF0000u) << "the bar";
    for (int x : {0, 320, 639}) {
        EXPECT_EQ(screen.Rgb(x, bar), 0xFF0000u) << "the picture's top row, right below the bar";
        EXPECT_EQ(screen.Rgb(x, bar + 479), 0xFF0000u);
    }

    // The bar belongs to the game window: the second window shows the picture alone, also after
    // an Alt+Enter, whose Alt must not open the hidden window's menu over it.
    GameFolder scaled;
    scaled.WriteScript("0.txt", "*define\ngame\n*start\nbg \"#ff0000\",1\n"
                                "exec_dll \"ZTFennick.dll/makewindow\"\nwaittimer 4000\nend\n");
    const RunResult second = RunEngineWithInput(
        scaled, "2000 window 2 key ALT 300\n2100 window 2 key RETURN\n3000 window 2 shot second\n", options);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    ShotPicture full(scaled.Path() + "/second.png");
    ASSERT_TRUE(full.Loaded());
    const int top = std::max(0, (full.Height() - full.Width() * 3 / 4) / 2);  // bars on a tall screen
    EXPECT_EQ(full.Rgb(full.Width() / 2, top + 5), 0xFF0000u) << "no menu bar";
    EXPECT_EQ(full.Rgb(full.Width() / 4, top + 40), 0xFF0000u) << "no menu opened";
}

// In full screen the game window's `screen` is the whole display as the player sees it: the
// picture scaled up with its aspect kept and black bars beside it, with either renderer. The
// picture is blue with a red quarter at its bottom right; the virtual display is 1920 x 1080,
// so the picture is 1440 x 1080 from x 240.
TEST(MenuBarE2E, TheScreenOfTheGameWindowInFullScreenIsTheWholeDisplay) {
    if (!XvfbAvailable()) GTEST_SKIP() << "no xvfb-run";
    for (const char* renderer : {"software", "opengl"}) {
        SCOPED_TRACE(renderer);
        GameFolder game;
        game.WriteScript("0.txt", "*define\ngame\n*start\nbg \"#0000ff\",1\n"
                                  "lsp 1, \":c;>320,240,#ff0000\", 320, 240\nprint 1\nwaittimer 2000\nend\n");
        RunOptions options;
        options.realWindow = true;
        options.renderDriver = renderer;
        options.displayDpi = 96;
        const RunResult run = RunEngineWithInput(game, "1000 menu 40002\n1500 screen full\n", options);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ShotPicture full(game.Path() + "/full.png");
        ASSERT_TRUE(full.Loaded());
        EXPECT_EQ(full.Width(), 1920);
        EXPECT_EQ(full.Height(), 1080);
        EXPECT_EQ(full.Rgb(100, 540), 0x000000u) << "the bar on the left";
        EXPECT_EQ(full.Rgb(1820, 540), 0x000000u) << "the bar on the right";
        EXPECT_EQ(full.Rgb(600, 300), 0x0000FFu);
        EXPECT_EQ(full.Rgb(1500, 800), 0xFF0000u) << "the red quarter, at the bottom right";
        EXPECT_EQ(full.Rgb(1500, 300), 0x0000FFu);
    }
}

// The second window's first scale follows the display's DPI by the table of monitor scales:
// 144 DPI is a scale of 150 %, 192 DPI one of 200 %; 110 DPI (115 %) is no scale of the table.
TEST(DoubleWindowE2E, TheFirstScaleFollowsTheDisplaysDpi) {
    if (!XvfbAvailable()) GTEST_SKIP() << "no xvfb-run";
    const struct {
        int dpi;
        int width;  // of the second window's client area
    } cases[] = {{144, 960}, {192, 1280}, {110, 640}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        GameFolder game;
        game.WriteScript("0.txt", "*define\ngame\n*start\nbg \"#0000ff\",1\n"
                                  "exec_dll \"ZTFennick.dll/makewindow\"\nwaittimer 2000\nend\n");
        RunOptions options;
        options.realWindow = true;
        options.displayDpi = c.dpi;
        const RunResult run = RunEngineWithInput(game, "1000 window 2 shot scaled\n", options);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ShotPicture scaled(game.Path() + "/scaled.png");
        ASSERT_TRUE(scaled.Loaded());
        EXPECT_EQ(scaled.Width(), c.width);
        EXPECT_EQ(scaled.Height(), c.width * 3 / 4);
    }
}

}  // namespace
}  // namespace e2e
