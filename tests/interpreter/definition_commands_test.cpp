/*
 * Tests the commands a script may use in its definition block, by running short scripts through
 * the interpreter and then reading the shared records the commands write. Scripts that should
 * succeed go through Define, and scripts that should stop with an error go through DefineFatal,
 * which hands back the reported caption and text. Two parameterised suites cover the simple
 * settings and the error messages, while separate tests cover commands that need files, a font
 * library or a second run. The records outlive a single test, so whatever a script changes is put
 * back by SetUp, by TearDown or by the test itself. The last few tests call the menu keyword
 * lookup and the trace text directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/commands/script/definition_commands.h"
#include "host/core/dispatch/dll_cache.h"
#include "host/core/dispatch/lua_calls.h"
#include "host/core/state/history_log.h"
#include "host/core/state/input_state.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/effect_args.h"
#include "host/graphics/layer_plugins.h"
#include "host/graphics/surfaces/bmp_io.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/graphics/text/glyph_raster.h"
#include "host/graphics/text/text_window.h"
#include "host/interaction/button_list.h"
#include "host/interaction/lookback.h"
#include "host/interaction/selection_menu.h"
#include "host/menus/debug_trace.h"
#include "host/menus/menu_keywords.h"
#include "host/menus/program_dialogs.h"
#include "host/menus/system_menu.h"
#include "host/saves/persistent_files.h"
#include "host/saves/save_game.h"
#include "host/sound/sound_settings.h"
#include "host/storage/save_folder.h"
#include "tests/interpreter/command_fixture.h"

namespace zent::test {
namespace {

// Runs a definition block (UTF-8 lines between "*define" and `game`).
class DefinitionCommandsTest : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        // Event bindings from luacall and the font library from dllfont last until this call, and
        // registering the same luacall event twice is a fatal error, so each test has to start
        // without them.
        ClearDefinitionBindings();
        SoundPrefs() = {};
        SystemMenu().items.clear();
        SystemMenu().rightClickMode = kRightClickSystemMenu;
        Composition().humanz = kDefaultHumanZ;
        // Cleared both here and in TearDown, because the plug-in tests check exact list sizes and
        // the list refuses more than fifty entries.
        ImageLoader().plugins.clear();
    }
    void TearDown() override {
        ImageLoader().plugins.clear();
        // These records are put back because the setting cases first assert that their setting is
        // still off. A value left by an earlier test would fail that assertion before the script
        // ran.
        SaveFolder() = {};
        NameLogs() = NameLogState{};
        PersistentFiles() = {};
        SaveGames().errorSave = false;
        SaveGames().automaticSavePoints = true;
        SaveGames().loadGosubLabel.clear();
        ButtonList().switches = {};
        ForgetLookbackSettings();
        ProgramDialogs() = ProgramDialogSettings{};
        TextWin().windowSprites.clear();
        MenuLook() = {};
        if (DebugWindowOpen()) detail::gProgramDialogState.debugWindow->Hide();  // as its close box does
        // Runs last, so the resets above happen while the base fixture is still set up.
        CommandFixture::TearDown();
    }

    // Resets the lookback fields one by one, passing each button image through SurfaceReset. The
    // lookbackbutton case relies on this, since its probe must find no loaded image before the
    // script runs.
    static void ForgetLookbackSettings() {
        LookbackSettings& lookback = Lookback();
        for (DIBSurface& image : lookback.buttonImages) SurfaceReset(image);
        lookback.spriteButtons = false;
        lookback.olderSprite = lookback.newerSprite = 0;
        lookback.colour = kDefaultLookbackColour;
        lookback.pageTurnSound.clear();
    }

    // Wraps the lines so that they start under the define label and end with the game command. The
    // start label follows, giving the script a place to go on from after the block.
    void LoadDefinition(const std::string& utf8Lines) { LoadText("*define\n" + utf8Lines + "\ngame\n*start\n"); }
    // Passing true to ExecuteScript runs the definition block. The defsub test passes false for
    // the run that begins at the start label.
    void Define(const std::string& utf8Lines) {
        LoadDefinition(utf8Lines);
        ExecuteScript(true);
    }
    // Loads the script outside the lambda, so only errors raised while it executes count as the
    // expected fatal report.
    FatalReport DefineFatal(const std::string& utf8Lines) {
        LoadDefinition(utf8Lines);
        return MessageOnly(ExpectFatal([] { ExecuteScript(true); }));
    }
};

TEST_F(DefinitionCommandsTest, GameEndsTheBlock) {
    Define("mov %1, 1");
    // The assignment before game shows that ordinary commands also run inside the block, and the
    // flag shows that game asked to leave it.
    EXPECT_TRUE(Script().leaveDefinition);
    EXPECT_EQ(N(1), 1);
}

TEST_F(DefinitionCommandsTest, SwitchesReachTheirSettings) {
    Define("globalon\nlabellog\nwindowback\nlinepage\nnotchangedisplaysettings");
    EXPECT_TRUE(PersistentFiles().globalsOn);
    EXPECT_TRUE(NameLogs().labelLogOn);
    EXPECT_TRUE(Composition().windowBack);
    EXPECT_TRUE(Interpreter().text.linePage);
    // TearDown does not cover this flag, so the test puts it back itself.
    Composition().windowBack = false;
}

// One script with a probe that tells whether its setting has taken effect. The probe is a plain
// function pointer, so the lambdas below cannot capture anything. It runs once before the script
// and once after, so it must return false on the default state and must not depend on being called
// only once.
struct SettingCase {
    const char* script;
    bool (*isSet)();
};

class DefinitionSettingTest : public DefinitionCommandsTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(DefinitionSettingTest, ReachesItsRecord) {
    // Proves that the script makes the difference. Without it, a setting that was already on would
    // pass even if the command did nothing.
    ASSERT_FALSE(GetParam().isSet());
    Define(GetParam().script);
    EXPECT_TRUE(GetParam().isSet());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefinitionSettingTest,
    ::testing::Values(
        SettingCase{"errorsave", [] { return SaveGames().errorSave; }},
        SettingCase{"autosaveoff", [] { return !SaveGames().automaticSavePoints; }},
        SettingCase{"usewheel", [] { return ButtonList().switches.useWheel; }},
        SettingCase{"btnnowindowerase", [] { return ButtonList().switches.noWindowErase; }},
        SettingCase{"mode_selune", [] { return ButtonList().switches.noSyntheticMove; }},
        SettingCase{"selectcolor #102030,#405060",
                    [] {
                        // The hex digits keep their order: #102030 is stored as 0x102030.
                        const SelectionColours& colours = ButtonList().switches.selectColours;
                        return colours.first == 0x102030u && colours.second == 0x405060u;
                    }},
        SettingCase{"delbgmvol", [] { return ProgramDialogs().musicVolumeRemoved; }},
        SettingCase{"mode_wave_demo", [] { return SoundPrefs().waveDemoMode; }},
        SettingCase{"nodv", [] { return SoundPrefs().dvVoiceFormOff; }},
        SettingCase{"mode_ext", [] { return std::exchange(Input().autoModeAllowed, false); }},
        SettingCase{"automode", [] { return std::exchange(Input().autoModeAllowed, false); }},
        SettingCase{"zenkakko", [] { return Interpreter().text.bracketTags; }},
        SettingCase{"pagetag", [] { return Interpreter().text.statementEnd; }},
        SettingCase{"pretextgosub *tag", [] { return Interpreter().text.tags && Interpreter().text.textGosubLabel == "tag"; }},
        SettingCase{"english", [] {
                        // The exchange stands on the left of the && so that englishMode is cleared
                        // whatever the second operand gives.
                        return std::exchange(TextWin().englishMode, false) && Interpreter().text.halfWidthText;
                    }},
        SettingCase{"settextspeed 35,7", [] {
                        // The result is taken before the two fields are put back, since the
                        // restoring lines would otherwise wipe out what is being tested. The
                        // script passes 7 as the second argument, and the expected index is 2.
                        const bool set = TextWin().scriptDefaultSpeed == 35 && TextWin().speedIndex == 2;
                        TextWin().scriptDefaultSpeed = kFollowPlayerSpeed;
                        TextWin().speedIndex = 1;
                        return set;
                    }},
        SettingCase{"audiokegplgin \"midi.dll|mid\"\naudiokegplgin \"flac.dll|flac\"", [] {
                        // Repeated commands add to the list in script order, and each string is
                        // kept whole, including the part after the bar.
                        return SoundPrefs().audioPlugins == std::vector<std::string>{"midi.dll|mid", "flac.dll|flac"};
                    }},
        SettingCase{"createdebugwindow", [] { return DebugWindowOpen(); }},
        SettingCase{"loadgosub *afterload", [] { return SaveGames().loadGosubLabel == "afterload"; }},
        SettingCase{"windowchip 12\nwindowchip 3",
                    [] { return TextWin().windowSprites == std::vector<int32_t>{12, 3}; }},
        SettingCase{"lookbacksp 20,21",
                    [] {
                        const LookbackSettings& lookback = Lookback();
                        return lookback.spriteButtons && lookback.olderSprite == 20 && lookback.newerSprite == 21;
                    }},
        SettingCase{"lookbackbutton \">1,1,#000001\",\">1,1,#000002\",\">1,1,#000003\",\">5,2,#000004\"",
                    [] {
                        // Only the fourth string describes a picture 5 wide, the others being 1
                        // wide. Finding width 5 in this slot therefore shows that the fourth
                        // argument landed here, and the loaded check comes first so an empty slot
                        // gives false.
                        const DIBSurface& last = Lookback().buttonImages[kNewerButtonNormal];
                        return SurfaceIsLoaded(last) && last.desc.width == 5;
                    }},
        SettingCase{"lookbackcolor #123456", [] { return Lookback().colour == 0x123456u; }},
        SettingCase{"lookbackvoice \"page.wav\"", [] { return Lookback().pageTurnSound == "page.wav"; }},
        SettingCase{"selectvoice \"open.wav\",\"hover.wav\",\"choose.wav\"", [] {
                        const MenuLooks& looks = MenuLook();
                        return looks.selectionOpenSound == "open.wav" && looks.selectionHoverSound == "hover.wav" &&
                               looks.selectionChooseSound == "choose.wav";
                    }}));

// Runs many commands in one block, so it also shows that they do not disturb one another.
TEST_F(DefinitionCommandsTest, SettingsWithArgumentsReachTheirRecords) {
    Define("humanz 10\n"
           "defvoicevol 30\n"
           "defbgmvol 100\n"
           "maxkaisoupage 4\n"
           "defaultspeed 90,50,20\n"
           "effect 5,10,300,\"rule.bmp\"\n"
           "spi \"tiny,plug\\tiny.dll\"\n"
           "spi \"pic.dll\"\n"
           "rmenu \"セーブ\",save,\"終了\",end\n"
           "menusetwindow 20,22,2,4,1,0,#ff0000\n"
           "stralias hero,\"勇者\"\n"
           "numalias ten,10\n"
           "dim ?3[2][1]");
    EXPECT_EQ(Composition().humanz, 10);
    // The script gives an attenuation and the record holds the volume left over: 100 - 30 = 70 for
    // voice, and 100 - 100 = 0 for music.
    EXPECT_EQ(SoundPrefs().volumes.voice, 70);
    EXPECT_EQ(SoundPrefs().volumes.music, 0);
    EXPECT_EQ(History().maxLines, 4);
    EXPECT_EQ(TextWin().menuSpeeds[2], 20);
    const DefinedEffect& effect = DefinedEffects().slots[5];
    EXPECT_EQ(effect.type, 10);
    EXPECT_EQ(effect.duration, 300);
    EXPECT_EQ(effect.image, "rule.bmp");
    // Stops the test here if the count is wrong, since the next lines index into the list.
    ASSERT_EQ(ImageLoader().plugins.size(), 2u);
    // A name before the comma sets the extension. Without a comma, the extension comes from the
    // file name, so pic.dll serves pic.
    EXPECT_EQ(ImageLoader().plugins[0].extension, "tiny");
    EXPECT_EQ(ImageLoader().plugins[0].dllName, "plug\\tiny.dll");
    EXPECT_EQ(ImageLoader().plugins[1].extension, "pic");
    ASSERT_EQ(SystemMenu().items.size(), 2u);
    EXPECT_EQ(SystemMenu().items[1].action, 10);
    // Pitch is character size plus spacing: 20 + 2 = 22 across and 22 + 4 = 26 down.
    EXPECT_EQ(TextWin().menuText.xPitch, 22);
    EXPECT_EQ(TextWin().menuText.yPitch, 26);
    EXPECT_EQ(TextWin().menuText.colour, 0xFF0000u);
    ASSERT_NE(FindStringAlias("hero"), nullptr);
    EXPECT_EQ(*FindNumericAlias("ten"), 10);
    // Each bound given to dim is the highest index, not a count, so [2][1] holds (2 + 1) * (1 + 1)
    // = 6 values.
    EXPECT_EQ(DeclaredArray(3).values.size(), 6u);
    // Neither SetUp nor TearDown in this class touches these three records, so they are put back
    // here.
    History().maxLines = kDefaultHistoryLines;
    DefinedEffects().slots[5] = {};
    TextWin().menuText = {};
}

TEST_F(DefinitionCommandsTest, SaveDirMakesTheFolderMovesTheLogsAndDropsATrailingBackslash) {
    // mkdtemp writes the generated name over the X characters, so this must be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/zent-savedir-XXXXXX";
    const std::filesystem::path folder = ::mkdtemp(pattern);
    const std::filesystem::path previous = std::filesystem::current_path();
    // The script names a relative folder, so the working directory is moved to keep the new folder
    // inside the temporary one.
    std::filesystem::current_path(folder);
    // After C++ unescaping the script reads savedir "save\", and the backslash before the closing
    // quote does not escape it.
    Define("savedir \"save\\\"");
    const bool made = std::filesystem::is_directory(folder / "save");
    // The old working directory comes back before the temporary folder is deleted, and the
    // folder's existence was already recorded above.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(made);
    EXPECT_EQ(SaveFolder().folder, "save");
    EXPECT_EQ(NameLogs().labels.fileName, "save\\Zentllog.dat");
    // Exactly one backslash joins folder and file, which is why the trailing one has to be dropped
    // from the stored name.
    EXPECT_EQ(InSaveFolder("gloval.sav"), "save\\gloval.sav");
}

TEST_F(DefinitionCommandsTest, DefSubMakesAUserCommand) {
    // Builds its own script because it needs a subroutine label and commands after the start
    // label. The first run registers greet, and the second runs it as a command, which calls the
    // label of the same name and sets %1 to 5.
    LoadText("*define\ndefsub greet\ngame\n*greet\nmov %1, 5\nreturn\n*start\ngreet\nteststop\n");
    ExecuteScript(true);
    JumpToLabel("start");
    ExecuteScript(false);
    EXPECT_EQ(N(1), 5);
}

// Until the Lua library is bound, luacall stores its bindings but lookups find nothing.
TEST_F(DefinitionCommandsTest, LuaCallBindsEventsToTheirFunctions) {
    Define("luacall savepoint\nluacall tag");
    // The key is the event name with a colon in front, and the value is the function name made
    // from the same event.
    EXPECT_EQ(LuaMaps().callbacks.at(":savepoint"), "ZTCALL_savepoint");
    EXPECT_EQ(LuaMaps().callbacks.size(), 2u);
    ClearDefinitionBindings();
    EXPECT_TRUE(LuaMaps().callbacks.empty());
}

TEST_F(DefinitionCommandsTest, ChkDbgLooksForTheMarkerFile) {
    // Setting %1 to 7 first proves that the 0 was written by chkdbg and was not simply left in the
    // variable.
    Define("mov %1, 7\nchkdbg %1");
    EXPECT_EQ(N(1), 0);
}

// One script together with the exact caption and text it must stop with. The caption is compared
// too, because errors are reported under different captions, such as the one for syntax errors.
struct ErrorCase {
    const char* script;
    const char* caption;
    const char* message;
};

class DefinitionErrorTest : public DefinitionCommandsTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(DefinitionErrorTest, ReportsTheCommandsMessage) {
    const ErrorCase& c = GetParam();
    FatalReport report = DefineFatal(c.script);
    EXPECT_EQ(report.caption, c.caption);
    EXPECT_EQ(report.text, c.message);
}

// Numeric cases sit just outside a limit where one is stated: 101 for a volume of 0 to 100, and 1
// and 256 for effect numbers 2 to 255. The duplicate cases need two lines, as the first must
// succeed. The last case shows that wait is rejected as an invalid command inside the definition
// block.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefinitionErrorTest,
    ::testing::Values(
        ErrorCase{"humanz 1000", "エラー", "humanz指定が範囲外です。"},
        ErrorCase{"humanz -1", "エラー", "humanz指定が範囲外です。"},
        ErrorCase{"defsevol 101", "エラー", "ボリュームは０～１００です。"},
        ErrorCase{"defsub _x", "エラー", "defsubサブルーチンの一文字目に_は使えません。"},
        ErrorCase{"luasub main", "エラー", "ztlua.dllがありません。"},
        ErrorCase{"luacall click", "エラー", "定義されていないコールバック関数を登録しようとしました。"},
        ErrorCase{"luacall load\nluacall load", "エラー", "luacallの二重登録です。load"},
        ErrorCase{"stralias a,\"x\"\nstralias a,\"y\"", "エラー", "文字列エイリアスaが二重定義されています。"},
        ErrorCase{"numalias a,1\nnumalias a,2", "エラー", "数字エイリアスaが二重定義されています。"},
        ErrorCase{"effect 1,10,100", "パラメータエラー", "effect命令の第一パラメータは2～255です。"},
        ErrorCase{"effect 256,10,100", "パラメータエラー", "effect命令の第一パラメータは2～255です。"},
        ErrorCase{"dim %1[2]", "エラー", "Dim文の第一引数は~数字です。"},
        ErrorCase{"rmenu \"x\",jump", "エラー", "rmenu命令へのパラメータが間違っています。"},
        ErrorCase{"setlayer 32,0,\"a.dll\"", "エラー", "レイヤ番号が不正です"},
        ErrorCase{"chkdbg $1", "構文エラー", "chkdbgの第一引数は数字変数です。"},
        ErrorCase{"chkdbg %99999", "エラー", "変数番号が範囲外をさしています。"},
        ErrorCase{"wait 10", "構文エラー", "不正な命令\"wait\"です。"}));

TEST_F(DefinitionCommandsTest, OverlongFolderNamesAreErrors) {
    const std::string folder(256, 'd');
    // The two commands word the same kind of error differently, so each is compared with its own
    // message.
    EXPECT_EQ(DefineFatal("savedir \"" + folder + "\"").text, "ディレクトリ名が長すぎます。");
    EXPECT_EQ(DefineFatal("ztadir \"" + folder + "\"").text, "ディレクトリが長すぎます。");
}

TEST_F(DefinitionCommandsTest, PluginNamesAreHeldToFifty) {
    std::string lines;
    // The loop includes 50, so it writes 51 lines. The first fifty are accepted and the last
    // raises the error, leaving the list at fifty.
    for (int i = 0; i <= 50; ++i) lines += "spi \"p" + std::to_string(i) + ".dll\"\n";
    EXPECT_EQ(DefineFatal(lines).text, "SPI設定が多すぎます。");
    EXPECT_EQ(ImageLoader().plugins.size(), 50u);
}

TEST_F(DefinitionCommandsTest, NoDvLeavesDvWordsUnknown) {
    Define("nodv");
    // With nodv in force, a word starting with dv is no longer taken as a voice command and falls
    // through to the unknown command error.
    EXPECT_EQ(RunFatal("dvhello").text, "不正な命令\"dvhello\"です。");
}

TEST_F(DefinitionCommandsTest, AudioPluginsAreHeldToFifty) {
    std::string lines;
    // Writes 51 lines, as in the image plug-in test. SetUp empties the sound settings, so the
    // count starts from zero.
    for (int i = 0; i <= 50; ++i) lines += "audiokegplgin \"a" + std::to_string(i) + ".dll|x\"\n";
    EXPECT_EQ(DefineFatal(lines).text, "Audio keg plug-in設定が多すぎます。");
    EXPECT_EQ(SoundPrefs().audioPlugins.size(), 50u);
}

TEST_F(DefinitionCommandsTest, AFontLibraryDrawsTheCellsUntilTheBlockRunsAgain) {
    const GlyphFont font{"Face", 16, 12, true, false, GlyphStyle::Smooth};
    Define("dllfont \"zent_test_plugin.dll\"");
    const GlyphCell& cell = RasteriseCell(font, "A");
    ASSERT_EQ(cell.width, 16);
    // The library fills an area 8 wide and 12 high, matching the parameters checked below. Pixel
    // (7, 11) is its last corner and (8, 0) is the first column to its right, inside the 16 wide
    // cell but left blank.
    EXPECT_EQ(cell.At(7, 11), 255);
    EXPECT_EQ(cell.At(8, 0), 0);
    // Asks the test library itself which parameters it last received, which shows that the cell
    // came from it and not from an installed font.
    const auto lastParams = reinterpret_cast<const char* (*)()>(GetDllProc("zent_test_plugin.dll", "ZentTestLastFontParams"));
    ASSERT_NE(lastParams, nullptr);
    EXPECT_STREQ(lastParams(), "8,12,Face,b,A");

    ClearDefinitionBindings();
    // Draws the same character with the same font after the bindings are cleared. The corner must
    // now be empty, so a cell drawn by the library may not be handed out again.
    EXPECT_EQ(RasteriseCell(font, "A").At(7, 11), 0) << "the installed font draws no 'A' that fills its corner";
    EXPECT_EQ(DefineFatal("dllfont \"missing.dll\"").text, "フォントDLL\"missing.dll\"が読み込めません。");
}

TEST_F(DefinitionCommandsTest, CreateDummyWritesItsNameOnAWhitePicture) {
    Define("createdummy \"dummy.bmp\"");
    DIBDescriptor picture;
    // An assertion that stops the test, because the checks below read the picture's pixels. The
    // file is then deleted before they run, so a failed check does not leave it behind.
    ASSERT_TRUE(ReadBMPFile("dummy.bmp", picture));
    std::filesystem::remove("dummy.bmp");
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
    // Returns the lowest first byte of any pixel in rows top up to but not including bottom.
    // Pixels take three bytes each, and one byte is enough to tell black letters from a white
    // ground. An all-white band gives 255.
    auto darkest = [&](int top, int bottom) {
        int value = 255;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 640; ++x) value = std::min<int>(value, picture.bits[SurfaceRowAddress(picture, y) + 3 * static_cast<size_t>(x)]);
        return value;
    };
    EXPECT_EQ(darkest(0, 180), 255) << "nothing above the name";
    EXPECT_EQ(darkest(280, 480), 255) << "nothing below the letters";
    EXPECT_LT(darkest(180, 280), 64) << "black letters";
    // The pixel memory is released by hand, after the last call that reads it.
    ReleaseDIB(picture);
}

TEST_F(DefinitionCommandsTest, MenuKeywordsAreFoundInAnyCase) {
    EXPECT_EQ(FindMenuKeyword("reset"), 40028);
    EXPECT_EQ(FindMenuKeyword("AutoSpeed"), 40031);
    // The whole word must match: a known keyword with an extra letter gives -1.
    EXPECT_EQ(FindMenuKeyword("resets"), -1);
}

// --- Debug trace -------------------------------------------------------------------------

TEST_F(DefinitionCommandsTest, TheTraceNamesTheFileLineAndWholeScriptLine) {
    LoadText("mov %1, 1\nbg \"a\", 1\n");
    // Marks every file as ending at the end of the text, so the position falls in the first one
    // and is reported as 0.txt.
    Script().fileEnds.fill(Script().length);
    Script().position = static_cast<int32_t>(std::string("mov %1, 1\nbg ").size());
    // The trace is built in code page 932, so it is converted to UTF-8 before being compared with
    // the literal.
    EXPECT_EQ(platform::Cp932ToUtf8(TraceText("bg")), "0.txt line:2 命令:bg\r\n> bg \"a\", 1\n");
}

TEST_F(DefinitionCommandsTest, TheTraceOfTheLastLineRunsToTheEndOfTheText) {
    LoadText("end");
    // Position 3 is the length of the text, one past its last character. No newline follows, so
    // the quoted line must stop at the end of the text.
    Script().position = 3;
    EXPECT_EQ(platform::Cp932ToUtf8(TraceText("end")), "0.txt line:1 命令:end\r\n> end");
}

}  // namespace
}  // namespace zent::test
