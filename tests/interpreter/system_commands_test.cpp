/*
 * Tests script commands that reach beyond the text: save files, play modes, system calls,
 * screenshots, the save menu's definitions and the window menu. Most tests run a short script and
 * then read the numeric variables it filled, the engine's shared state or the files it wrote.
 * Definition commands are placed between *define and game and carried out with
 * ExecuteScript(true). The states they change outlive a test, so the fixtures reset some before
 * each test, and a test that changes others puts them back itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/app/startup.h"
#include "host/core/engine/app_context.h"
#include "host/core/state/input_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/surfaces/bmp_io.h"
#include "host/graphics/text/text_window.h"
#include "host/interaction/selection_menu.h"
#include "host/menus/program_dialogs.h"
#include "host/menus/save_load_menu.h"
#include "host/menus/system_menu.h"
#include "host/menus/window_menu.h"
#include "host/storage/save_folder.h"
#include "platform/widgets/menu_bar.h"
#include "platform/window/window.h"
#include "tests/interpreter/command_fixture.h"

namespace zent::test {
namespace {

// Commands run with a temporary folder as the game folder.
class SystemCommandsTest : public CommandFixture {
protected:
    // The base class goes first and the folder is made on top of it. mkdtemp writes the final name
    // into the pattern, so that must be a writable array. The old current folder has to be noted
    // before the change, since TearDown returns to it.
    void SetUp() override {
        CommandFixture::SetUp();
        char pattern[] = "/tmp/zent-system-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        Input() = PlayerInput{};
        Interpreter().skipMode = false;
        SystemMenu() = SystemMenuState{};
        SaveFolder() = {};
    }
    void TearDown() override {
        ReleaseScreenSurfaces();  // the screenshot's
        SaveFolder() = {};
        // The current folder is left before it is deleted. The base class is taken down last, in
        // the reverse order of SetUp.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
        CommandFixture::TearDown();
    }
    // A bare name such as save3.dat has an empty parent path, for which there is no folder to
    // create. The stream is a temporary, so the file is written and closed by the end of the
    // statement and a command run next finds it complete.
    static void Touch(const std::filesystem::path& path) {
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << "x";
    }

    std::string folder_;
    std::filesystem::path previous_;
};

TEST_F(SystemCommandsTest, SaveFileExistsLooksOnlyWhereTheSlotsAre) {
    Touch("save3.dat");
    Touch("slots/save4.dat");
    Run("savefileexist %0, 3 : savefileexist %1, 4 : savefileexist %2, 5");
    EXPECT_EQ(N(0), 1);
    EXPECT_EQ(N(1), 0);
    EXPECT_EQ(N(2), 0);
    // The same two slots are asked for again and the answers swap: save4.dat is now in the folder
    // searched and save3.dat is not.
    SaveFolder().folder = "slots";
    Run("savefileexist %0, 3 : savefileexist %1, 4");
    EXPECT_EQ(N(0), 0) << "with a save folder the current folder is not searched";
    EXPECT_EQ(N(1), 1);
}

// The file is found although the script writes its folder and name in another case than the disk
// has.
TEST_F(SystemCommandsTest, FileExistsOnDisk) {
    Touch("pictures/bg.bmp");
    Run("fileexist %0, \"Pictures/BG.BMP\" : fileexist %1, \"none.bmp\"");
    EXPECT_EQ(N(0), 1);
    EXPECT_EQ(N(1), 0);
}

TEST_F(SystemCommandsTest, ModesAsTheScriptReadsThem) {
    const struct {
        const char* name;
        bool autoMode;
        bool skipMode;
        int32_t isskip;
    } cases[] = {
        {"neither", false, false, 0},
        {"skip mode", false, true, 1},
        {"auto mode wins over skip mode", true, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Input().autoMode = c.autoMode;
        Interpreter().skipMode = c.skipMode;
        Run("isskip %0");
        EXPECT_EQ(N(0), c.isskip);
    }
    // The last row left both modes on, so a result of 0 shows that skipoff ends the two together.
    Run("skipoff : isskip %0");
    EXPECT_EQ(N(0), 0);
    EXPECT_FALSE(Input().autoMode);

    TextWin().clickPerPage = true;
    App().fullScreen = 1;
    Run("ispage %0 : isfull %1");
    EXPECT_EQ(N(0), 1);
    EXPECT_EQ(N(1), 1);
    // Put back by hand, as this fixture's SetUp does not reset the text window or the full-screen
    // flag.
    TextWin().clickPerPage = false;
    App().fullScreen = 0;
}

TEST_F(SystemCommandsTest, RightClickModeSwitchesTheMenuOff) {
    Run("rmode 0");
    EXPECT_FALSE(SystemMenu().rightClickEnabled);
    Run("rmode 1");
    EXPECT_TRUE(SystemMenu().rightClickEnabled);
}

// The call is a message to the main window, so it needs the engine's own window procedure;
// creating and destroying the window itself must not start or end a game.
intptr_t GameWindowWithoutLifetime(const platform::Message& message) {
    if (message.id == platform::msg::Create || message.id == platform::msg::Destroy) return 0;
    return MainWndProc(message);
}

TEST_F(SystemCommandsTest, SystemCallAutoModeIsTheMenuCommand) {
    // The window has to exist before the command runs, since the call reaches the engine through
    // it. Auto mode then shows as 2 from isskip.
    platform::CreateMainWindow(Screen().width, Screen().height, GameWindowWithoutLifetime);
    // Set beforehand so that clearing it can be seen.
    SystemMenu().saveLoaded = true;
    Run("systemcall automode : isskip %0");
    EXPECT_EQ(N(0), 2);
    EXPECT_FALSE(SystemMenu().saveLoaded) << "a system call clears the loaded flag";
    platform::DestroyMainWindow();
}

TEST_F(SystemCommandsTest, ScreenshotIsTheScreenShrunkAndWritten) {
    RecreateScreenSurfaces();
    DIBSurface& screen = Screens().screen;
    // Left half white, right half black: each pixel of a 2 x 1 shot averages one half.
    SurfaceFillRect(screen, 0x000000, 0, 0, Screen().width, Screen().height);
    // Drawn after the black fill, which covers the whole screen and would otherwise wipe out the
    // white half.
    SurfaceFillRect(screen, 0xFFFFFF, 0, 0, Screen().width / 2, Screen().height);
    // The order of the three writes matters: savescreenshot2 leaves the picture for the next
    // command, the first savescreenshot writes it and drops it, and the second finds none and
    // makes no file.
    Run("getscreenshot 2, 1 : savescreenshot2 \"kept.bmp\" : savescreenshot \"shot.bmp\" : savescreenshot \"gone.bmp\"");
    DIBDescriptor shot;
    ASSERT_TRUE(ReadBMPFile("shot.bmp", shot));
    ASSERT_EQ(shot.width, 2);
    ASSERT_EQ(shot.height, 1);
    // A pixel takes three bytes, so byte 0 belongs to the left pixel and byte 3 to the right one.
    // Each covers a half of one colour and comes out as pure white or pure black.
    EXPECT_EQ(shot.bits[0], 0xFF);
    EXPECT_EQ(shot.bits[3], 0x00);
    EXPECT_TRUE(std::filesystem::exists("kept.bmp")) << "savescreenshot2 keeps the picture";
    EXPECT_FALSE(std::filesystem::exists("gone.bmp")) << "savescreenshot let it go";
}

TEST_F(SystemCommandsTest, SaveMenuDefinitions) {
    LoadText(
        "*define\n"
        "savenumber 25\n"
        "savename \"記録\",\"読込\",\"栞\"\n"
        "menuselectcolor #FF0000,#00FF00,#0000FF\n"
        "menuselectvoice \"o.wav\",\"c.wav\",\"h.wav\",\"k.wav\",\"w.wav\",\"y.wav\",\"n.wav\"\n"
        "game\n*start\n");
    ExecuteScript(true);
    const SaveMenuSettings& menu = SaveMenu();
    EXPECT_EQ(menu.slotCount, kMaxSaveSlots) << "held to the slots the list can show";
    // The texts are joined in the order of the command's arguments, so two values stored in each
    // other's place fail the comparison. The sounds below are checked the same way.
    EXPECT_EQ(platform::Cp932ToUtf8(menu.saveTitle + menu.loadTitle + menu.slotPrefix), "記録読込栞");
    EXPECT_EQ(MenuLook().systemHoverColour, 0xFF0000u);
    EXPECT_EQ(MenuLook().systemNormalColour, 0x00FF00u);
    EXPECT_EQ(menu.emptySlotColour, 0x0000FFu);
    EXPECT_EQ(MenuLook().systemOpenSound + MenuLook().systemCancelSound + MenuLook().systemHoverSound +
                  MenuLook().systemChooseSound + menu.slotEmptySound + menu.yesSound + menu.noSound,
              "o.wavc.wavh.wavk.wavw.wavy.wavn.wav");
    // Both states are shared and not reset by this fixture, so the titles, colours and sounds set
    // here would carry over into later tests.
    SaveMenu() = SaveMenuSettings{};
    MenuLook() = MenuLooks{};
}

// A script that must fail, with the caption and message expected in UTF-8. WrongArgumentsAreFatal
// runs the script as commands; CustomisationErrors uses it as lines of the *define block.
struct FatalCase {
    const char* script;
    const char* caption;
    const char* message;
};

// Most rows give a string variable, a number or a bare word where a numeric variable is needed.
// The last has the right kind of variable, but 99999 lies far beyond the default 4096. The caption
// depends on the command: the is... commands report a syntax error, the file commands a plain one.
TEST_F(SystemCommandsTest, WrongArgumentsAreFatal) {
    const FatalCase cases[] = {
        {"savefileexist $0, 1", "エラー", "savefileexistの第一引数は数字変数です。"},
        {"fileexist 3, \"a\"", "エラー", "fileexistの第一引数は数字変数です。"},
        {"isskip $1", "構文エラー", "isskipの引数は数字変数です。"},
        {"ispage 1", "構文エラー", "ispageの引数は数字変数です。"},
        {"isfull x", "構文エラー", "isfullの引数は数字変数です。"},
        {"systemcall menu", "エラー", "systemcall命令へのパラメータが間違っています。"},
        {"savefileexist %99999, 1", "エラー", "変数番号が範囲外をさしています。"},
    };
    for (const FatalCase& c : cases) {
        SCOPED_TRACE(c.script);
        const FatalReport report = RunFatal(c.script);
        EXPECT_EQ(report.caption, c.caption);
        EXPECT_EQ(report.text, c.message);
    }
}

// --- The window menu a script builds ---

std::vector<std::string> TopLevelTexts() {
    // Menu texts are kept in code page 932 and are converted here, so tests can compare them with
    // UTF-8 literals. The order is that of the menu bar.
    std::vector<std::string> texts;
    platform::Menu& menu = platform::WindowMenu();
    for (size_t i = 0; i < menu.Count(); ++i) texts.push_back(platform::Cp932ToUtf8(menu.At(i)->text));
    return texts;
}

class WindowMenuTest : public CommandFixture {
protected:
    // The menu and its settings are reset together: a menu left from an earlier test would add
    // items to the lists compared, and resetmenu is accepted only once until the state is fresh.
    // CustomisationErrors calls this again between its cases.
    void SetUp() override {
        CommandFixture::SetUp();
        WindowMenuSettings() = WindowMenuState{};
        platform::WindowMenu().Clear();
    }
    void TearDown() override {
        WindowMenuSettings() = WindowMenuState{};
        platform::WindowMenu().Clear();
        CommandFixture::TearDown();
    }
    void Define(const std::string& utf8Lines) {
        LoadText("*define\n" + utf8Lines + "\ngame\n*start\n");
        ExecuteScript(true);
    }
    FatalReport DefineFatal(const std::string& utf8Lines) {
        // The text is loaded outside ExpectFatal, so an error while loading is not mistaken for
        // the one expected from the definitions.
        LoadText("*define\n" + utf8Lines + "\ngame\n*start\n");
        return MessageOnly(ExpectFatal([] { ExecuteScript(true); }));
    }
};

// Without any customising the menu offers full screen and the default font, but neither the text
// speed dialog nor a reset. Of the pair windowed and full screen, just the first carries a mark.
TEST_F(WindowMenuTest, ProgramMenuHasItsItemsAndMarks) {
    BuildWindowMenu();
    platform::Menu& menu = platform::WindowMenu();
    for (uint16_t command : {menu_command::FullScreen, menu_command::DefaultFont, menu_command::TextSpeedDialog,
                             menu_command::Reset}) {
        SCOPED_TRACE(command);
        const bool offered = command == menu_command::FullScreen || command == menu_command::DefaultFont;
        EXPECT_EQ(menu.FindCommand(command) != nullptr, offered);
    }
    for (uint16_t command : {menu_command::Windowed, menu_command::ClickDefault, menu_command::TextMiddle,
                             menu_command::WaveOn, menu_command::CdOn})
        EXPECT_TRUE(menu.FindCommand(command)->checked) << command;
    EXPECT_FALSE(menu.FindCommand(menu_command::FullScreen)->checked);
    EXPECT_EQ(TopLevelTexts().back(), "終了");
}

// Each item is inserted at index 0, so C, B, A are listed as A, B, C. A trailing 1 puts an item
// into the popup of the top-level item A, again at its top: A1 comes later and stands before A2.
// The name "Full" shows that the case of an item kind does not matter.
TEST_F(WindowMenuTest, ItemsGoInAtTheTopSoTheyAreListedBottomUp) {
    Define(
        "resetmenu\n"
        "insertmenu \"C\",end\n"
        "insertmenu \"B\",Full\n"
        "insertmenu \"A\",sub\n"
        "insertmenu \"A2\",textspeed,1\n"
        "insertmenu \"A1\",skip,1");
    EXPECT_EQ(TopLevelTexts(), (std::vector<std::string>{"A", "B", "C"}));
    platform::Menu& popup = *platform::WindowMenu().At(0)->submenu;
    ASSERT_EQ(popup.Count(), 2u);
    EXPECT_EQ(popup.At(0)->command, menu_command::Skip);
    EXPECT_EQ(popup.At(1)->command, menu_command::TextSpeedDialog);
    EXPECT_TRUE(WindowMenuSettings().textSpeedItem);
}

TEST_F(WindowMenuTest, FontPopupEndsWithTheCheckedDefault) {
    Define("resetmenu\ninsertmenu \"字体\",font");
    platform::Menu& popup = *platform::WindowMenu().At(0)->submenu;
    // The last item is read at Count() - 1, which needs at least one item, so an empty popup ends
    // the test here.
    ASSERT_GE(popup.Count(), 1u);
    const platform::MenuItem& last = *popup.At(popup.Count() - 1);
    EXPECT_EQ(last.command, menu_command::DefaultFont);
    EXPECT_TRUE(last.checked);
    // The items before the default one carry their own index as command number. With the default
    // as the only item the loop has nothing to check.
    for (size_t i = 0; i + 1 < popup.Count(); ++i) EXPECT_EQ(popup.At(i)->command, i);
}

TEST_F(WindowMenuTest, CustomisationErrors) {
    const FatalCase cases[] = {
        {"insertmenu \"A\",end", "エラー", "resetmenuを使わないとメニューをカスタムできません。"},
        {"resetmenu\nresetmenu", "エラー", "resetmenuは一度だけしか使えません。"},
        {"resetmenu\ninsertmenu \"A\",nothing", "エラー", "メニューカスタマイズ指定が間違っています。"},
    };
    for (const FatalCase& c : cases) {
        SCOPED_TRACE(c.script);
        // The second row leaves resetmenu used, so without a fresh state the third row would fail
        // with the message of the second and not reach its own error.
        SetUp();
        const FatalReport report = DefineFatal(c.script);
        EXPECT_EQ(report.caption, c.caption);
        EXPECT_EQ(report.text, c.message);
    }
}

// The list is A, B, C when killmenu runs. Position 1, counted from 0, is B; position 7 lies past
// the end and is passed over without an error.
TEST_F(WindowMenuTest, KillMenuRemovesByPosition) {
    Define("resetmenu\ninsertmenu \"C\",end\ninsertmenu \"B\",full\ninsertmenu \"A\",window\nkillmenu 1\nkillmenu 7");
    EXPECT_EQ(TopLevelTexts(), (std::vector<std::string>{"A", "C"}));
}

// versionstr stores its two arguments separately, and joining them checks their order.
// englishdialog replaces the texts and captions for closing and resetting and also sets a flag in
// the program dialogs' own state.
TEST_F(WindowMenuTest, VersionAndEnglishTexts) {
    Define("versionstr \"一行目\",\"二行目\"\nenglishdialog");
    const WindowMenuState& state = WindowMenuSettings();
    EXPECT_EQ(platform::Cp932ToUtf8(state.versionLine + state.creditLine), "一行目二行目");
    EXPECT_EQ(state.closeText, "Quit Game?");
    EXPECT_EQ(state.closeCaption, "QUIT");
    EXPECT_EQ(state.resetText, "Return to Title?");
    EXPECT_EQ(state.resetCaption, "RESET");
    EXPECT_TRUE(ProgramDialogs().englishDialog);
    // SetUp and TearDown reset the window menu but not the dialogs, so the flag would stay on for
    // later tests.
    ProgramDialogs() = ProgramDialogSettings{};
}

}  // namespace
}  // namespace zent::test
