#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdint>
#include <string>

#include "tests/e2e/game_runner.h"

namespace e2e {
namespace {

// The script leaves %0 to %5 and the global %200 in "out.csv".
const char kReport[] =
    "*report\n"
    "csvopen \"out.csv\",\"w\"\n"
    "csvwrite %0,%1,%2,%3,%4,%5,%200\n"
    "csvclose\n"
    "end\n";

RunResult RunGame(const GameFolder& game, const std::string& definitions, const std::string& body,
                  const std::string& input) {
    game.WriteScript("0.txt", "*define\n" + definitions + "game\n*start\nwaittimer 2000\n" + body + "goto *report\n" +
                                  kReport);
    return RunEngineWithInput(game, input);
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A screenshot decoded to RGB.
class Shot {
public:
    explicit Shot(const std::string& path) { pixels_ = stbi_load(path.c_str(), &width_, &height_, &channels_, 3); }
    ~Shot() { stbi_image_free(pixels_); }
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;
    bool Loaded() const { return pixels_ != nullptr && width_ == 640 && height_ == 480; }
    uint32_t At(int x, int y) const {
        const unsigned char* p = pixels_ + 3 * (static_cast<size_t>(y) * width_ + x);
        return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
    // Whether a letter drawn in `colour` shows inside the box: its solid middle takes the colour.
    // Smoothed edges of a brighter letter may take a darker grey, never a brighter one.
    bool Shows(uint32_t colour, int left, int top, int right, int bottom) const {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                if (At(x, y) == colour) return true;
        return false;
    }

private:
    unsigned char* pixels_ = nullptr;
    int width_ = 0, height_ = 0, channels_ = 0;
};

constexpr uint32_t kUsedSlotColour = 0xAAAAAA;   // the system menu's normal colour
constexpr uint32_t kEmptySlotColour = 0x808080;

// Positions over the 640 x 480 screen with the default 26 x 28 pitches. The two-item menu's
// rows start at y 212 and 240 (x 281 to 358). Twelve slots: the first slot line at y 100 from
// x 86, each label a cell of 26 pixels: "しおり" 86 to 163, the blank that pads a one-digit
// number 164 to 189, the number's last digit 190 to 215, a blank, the time from 242. The
// answer "はい　" at y 268 from x 216.
const char kTwoItemMenu[] = "rmenu \"セーブ\",save,\"ロード\",load\nsavenumber 12\n";

// The game is saved at the first text's save point from the right-click menu, goes on, and is
// loaded back at the second text: the local %1 is as it was at the save point, while the
// global %200 counts both passes.
TEST(SystemMenuE2E, SaveFromTheRightClickMenuAndLoadItBack) {
    GameFolder game;
    const RunResult run = RunGame(game, kTwoItemMenu,
                                  "mov %0, 5\n"
                                  "あ@\n"
                                  "add %1, %0\n"
                                  "inc %200\n"
                                  "if %200 >= 2 goto *report\n"
                                  "い@\n",
                                  "2500 rclick\n"
                                  "2700 click 320 220\n"  // セーブ
                                  "2900 shot save_slots\n"
                                  "3000 click 320 110\n"  // the first slot
                                  "3200 click 250 280\n"  // はい
                                  "3500 click 10 10\n"    // on past the first text
                                  "4000 rclick\n"
                                  "4200 click 320 250\n"  // ロード
                                  "4400 shot load_slots\n"
                                  "4500 click 320 110\n"
                                  "4700 click 250 280\n"
                                  "5000 click 10 10\n");  // on past the first text once more
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(game.Exists("save1.dat"));
    EXPECT_EQ(game.ReadBytes("out.csv"), "5,5,0,0,0,0,2");

    const Shot saving(game.Path() + "/save_slots.png");
    ASSERT_TRUE(saving.Loaded());
    EXPECT_TRUE(saving.Shows(kEmptySlotColour, 86, 100, 553, 127));
    EXPECT_FALSE(saving.Shows(kUsedSlotColour, 86, 100, 553, 127));
    EXPECT_FALSE(saving.Shows(kEmptySlotColour, 164, 100, 189, 127)) << "slot 1 is padded by a blank";
    EXPECT_TRUE(saving.Shows(kEmptySlotColour, 164, 352, 189, 379)) << "slot 10 fills that cell";

    const Shot loading(game.Path() + "/load_slots.png");
    ASSERT_TRUE(loading.Loaded());
    EXPECT_TRUE(loading.Shows(kUsedSlotColour, 242, 100, 553, 127)) << "slot 1 now shows when it was written";
    EXPECT_TRUE(loading.Shows(kEmptySlotColour, 86, 128, 553, 155));
    EXPECT_FALSE(loading.Shows(kUsedSlotColour, 86, 128, 553, 155)) << "slot 2 is still empty";
}

// Loading an empty slot is refused on the list; the player backs out with a right click and
// the game goes on where it was.
TEST(SystemMenuE2E, AnEmptySlotCannotBeLoaded) {
    GameFolder game;
    const RunResult run = RunGame(game, kTwoItemMenu,
                                  "mov %0, 5\n"
                                  "あ@\n"
                                  "mov %1, 1\n",
                                  "2500 rclick\n"
                                  "2700 click 320 250\n"  // ロード
                                  "2900 click 320 110\n"  // the first slot has no file
                                  "3100 rclick\n"         // back to the game
                                  "3400 click 10 10\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(game.Exists("save1.dat"));
    EXPECT_EQ(game.ReadBytes("out.csv"), "5,1,0,0,0,0,0");
}

// "No" lets the game run on (the loop keeps counting); "Yes" ends it with exit code 0 and the
// global variables written.
TEST(SystemMenuE2E, CloseIsAskedAndAnsweredNoThenYes) {
    GameFolder game;
    game.WriteScript("0.txt",
                     "*define\nglobalon\ngame\n*start\nwaittimer 2000\n"
                     "*loop\n"
                     "inc %200\n"
                     "csvopen \"out.csv\",\"w\"\ncsvwrite %200\ncsvclose\n"
                     "wait 100\n"
                     "goto *loop\n");
    const RunResult run = RunEngineWithInput(game, "2500 menu 40001\n2500 answer no\n3500 menu 40001\n3500 answer yes\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Count(run.err, "終了確認: 終了しますか？"), 2u) << run.err;
    EXPECT_GE(std::stoi(game.ReadBytes("out.csv")), 14);  // counting went on past 2500 up to 3500
    EXPECT_TRUE(game.Exists("gloval.sav"));
}

// The window menu's items as the player chooses them, read back by the script; the script's
// own menu_ commands switch them back.
TEST(SystemMenuE2E, WindowMenuCommandsReachTheScript) {
    GameFolder game;
    const RunResult run = RunGame(game, "",
                                  "wait 1000\n"
                                  "ispage %0\n"
                                  "isfull %1\n"
                                  "isskip %2\n"
                                  "menu_click_def\n"
                                  "menu_window\n"
                                  "ispage %3\n"
                                  "isfull %4\n"
                                  "skipoff\n"
                                  "isskip %5\n",
                                  "2200 menu 40007\n2300 menu 40002\n2400 menu 40019\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(game.ReadBytes("out.csv"), "1,1,2,0,0,0,0");
}

// A menu built by the script: its items answer `menu ID`, the program's own items are gone,
// and the reset it offers is confirmed before the game starts again.
TEST(SystemMenuE2E, ScriptBuiltMenuOffersItsOwnItems) {
    GameFolder game;
    const RunResult run = RunGame(game,
                                  "resetmenu\n"
                                  "insertmenu \"終了\",end\n"
                                  "insertmenu \"リセット\",RESET\n"
                                  "insertmenu \"画面\",sub\n"
                                  "insertmenu \"フルスクリーン\",full,1\n",
                                  "inc %200\n"
                                  "if %200 >= 2 goto *done\n"
                                  "wait 2000\n"
                                  "*done\n"
                                  "isfull %0\n"
                                  "ispage %1\n",
                                  "2200 menu 40007\n2300 menu 40002\n2500 menu 40028\n2500 answer yes\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("no menu item 40007"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("リセット確認: リセットしますか？"), std::string::npos) << run.err;
    EXPECT_EQ(game.ReadBytes("out.csv"), "1,0,0,0,0,0,2");
}

}  // namespace
}  // namespace e2e
