#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/system/instance_lock.h"
#include "tests/e2e/game_runner.h"
#include "tests/e2e/pipe_reader.h"

namespace e2e {
namespace {

bool Contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

const char kMinimalGame[] = "*define\ngame\n*start\nこんにちは\nend\n";

TEST(Startup, RunsAGameToItsEnd) {
    GameFolder game;
    game.WriteScript("0.txt", kMinimalGame);
    RunResult r = RunEngine(game);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST(Startup, SecondCopyIsRefusedAndTheFirstGoesOn) {
    GameFolder game;
    game.WriteScript("0.txt", kMinimalGame);
    std::string lockFolder = game.Path() + "/lock";
    std::filesystem::create_directories(lockFolder);
    ::setenv("XDG_RUNTIME_DIR", lockFolder.c_str(), 1);
    // stands for the first copy
    ASSERT_EQ(platform::AcquireInstanceLock("RurevIrez2"), platform::InstanceLockResult::Held);
    RunResult second = RunEngine(game, {.lockFolder = lockFolder});
    EXPECT_EQ(second.exitCode, 4) << "a refused start is a failed start";
    EXPECT_EQ(second.err, "起動エラー: 同時に二つ実行しないでください\n");
    // The box moves the clock past a shot that finds no window yet: nothing to write, no crash.
    RunResult early = RunEngineWithInput(game, "10 shot early\n50 answer ok\n", {.lockFolder = lockFolder});
    EXPECT_EQ(early.exitCode, 4) << early.err;
    EXPECT_EQ(early.err, "zent: shot early: there is no main window\n起動エラー: 同時に二つ実行しないでください\n");
    EXPECT_FALSE(game.Exists("early.png"));
    platform::ReleaseInstanceLock();
    RunResult later = RunEngine(game, {.lockFolder = lockFolder});
    EXPECT_EQ(later.exitCode, 0) << later.err;
    EXPECT_EQ(later.err, "");
}

TEST(Startup, ErrorsNameTheCaptionMessageFileAndLine) {
    const std::string kSmallWindow = "setwindow 100,100,4,2,20,20,0,0,0,0,0,#000000,90,90,600,300\n";  // 4 x 2
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::string expectedErr;
        int expectedCode;
    };
    const std::vector<Case> cases = {
        {"empty folder", {}, "エラー: スクリプトファイルが見つかりません。\n\n@\n\n", 1},
        {"no define label", {{"0.txt", "*start\nend\n"}}, "ラベルエラー: ラベル*defineは存在しません\n\n0.txt line:1\n\n", 1},
        {"unknown command with excerpt",
         {{"0.txt", "*define\ngame\n*start\nbogus 1\n"}},
         "構文エラー: 不正な命令\"bogus\"です。\n\n0.txt line:4\n\n|game\n|*start\n>bogus \n",
         1},
        {"definition command in the game",
         {{"0.txt", "*define\ngame\n*start\nrmenu \"セーブ\",save\n"}},
         "定義ブロックエラー: rmenuは定義ブロック（*defineからgameまで）でしか使えない命令です。\n\n0.txt line:4\n\n|game\n|*start\n>rmenu \n",
         1},
        {"Lua text without the Lua library", {{"0.txt", "*define\ngame\n*start\nluastr \"print(1)\"\n"}},
         "エラー: ztlua.dllがありません。\n\n0.txt line:4\n\n|game\n|*start\n>luastr \"print(1)\"\n", 1},
        // The joined text ends with the empty lines of the absent files: the end named is the
        // last line of the last file that holds text.
        {"end of text", {{"0.txt", "*define\ngame\n*start\n"}},
         "スクリプトエラー: ファイルの終端に達しました。\n\n0.txt line:3\n*define\n|game\n>*start\n", 1},
        {"end of a one-line game", {{"0.txt", "*define\n"}},
         "スクリプトエラー: ファイルの終端に達しました。\n\n0.txt line:1\n*define\n", 1},
        {"end of text in a later file", {{"0.txt", "*define\ngame\n"}, {"12.txt", "*start\n\n;note\n\n"}},
         "スクリプトエラー: ファイルの終端に達しました。\n\n12.txt line:3\n\n|*start\n|\n>;note\n", 1},
        {"text in the definition block", {{"0.txt", "*define\nこんにちは\n"}},
         "定義ブロックエラー: *defineブロックには、表示文はおけません。\n\n0.txt line:2\n*define\n>\n", 1},
        // A text line has read its line feed before it is shown: the error is still its own line's.
        {"text too long for the window",
         {{"0.txt", "*define\ngame\n*start\n" + kSmallWindow + "ああああああああああ\nend\n"}},
         "エラー: 文字が枠をはみ出してしまいました。\n\n0.txt line:5\n\n|*start\n|" + kSmallWindow +
             ">ああああああああああ\n",
         1},
        {"text too long on the last line of a file",
         {{"0.txt", "*define\ngame\n*start\n" + kSmallWindow + "ああああああああああ\n"}, {"1.txt", "end\n"}},
         "エラー: 文字が枠をはみ出してしまいました。\n\n0.txt line:5\n\n|*start\n|" + kSmallWindow +
             ">ああああああああああ\n",
         1},
        {"first line out of range", {{"0.txt", ";$V100\n*define\ngame\n"}},
         "エラー: グローバル変数設定に与える数字が大きすぎます。\n", 255},
        {"malformed first line", {{"0.txt", ";$S800\n*define\ngame\n"}}, "エラー: 一行目の設定が間違っています。\n",
         255},
    };
    for (const Case& c : cases) {
        GameFolder game;
        for (const auto& [name, text] : c.files) game.WriteScript(name, text);
        RunResult r = RunEngine(game);
        EXPECT_EQ(r.exitCode, c.expectedCode) << c.name;
        std::string expected;  // "@" stands for the game folder
        for (char ch : c.expectedErr)
            expected += ch == '@' ? std::filesystem::canonical(game.Path()).string() : std::string(1, ch);
        EXPECT_EQ(r.err, expected) << c.name;
    }
}

// A script saved as UTF-8 by an editor that puts the byte-order mark first is named as such,
// with the way to convert it, before its first line's settings or any label is read, in
// whichever file of the set it is.
TEST(Startup, AScriptSavedAsUtf8WithItsMarkIsNamedWithTheWayToConvertIt) {
    const std::string kMark = "\xEF\xBB\xBF";
    const struct {
        std::vector<std::pair<std::string, std::string>> files;
        std::string named;
    } cases[] = {
        {{{"0.txt", kMark + ";mode800\n*define\ngame\n*start\nend\n"}}, "0.txt"},
        {{{"0.txt", "*define\ngame\n*start\n"}, {"1.txt", kMark + "end\n"}}, "1.txt"},
    };
    for (const auto& c : cases) {
        GameFolder game;
        for (const auto& [name, bytes] : c.files) game.WriteBytes(name, bytes);
        const RunResult r = RunEngine(game);
        EXPECT_EQ(r.exitCode, 1) << c.named;
        EXPECT_EQ(r.err, "エラー: " + c.named + "はUTF-8（BOM付き）で保存されています。\n"
                         "スクリプトはShift-JIS（CP932）で保存してください。\n"
                         "変換の例: tail -c +4 " + c.named + " | iconv -f UTF-8 -t CP932 > 変換後.txt\n\n" +
                         std::filesystem::canonical(game.Path()).string() + "\n\n");
    }
}

// A player who starts the engine where no display opens learns why at once, instead of
// waiting for a window that SDL's off-screen fallback would never show.
TEST(Startup, WithoutADisplayTheStartFailsNamingIt) {
    GameFolder game;
    game.WriteScript("0.txt", "*define\ngame\n*start\nwaittimer 100000\nend\n");
    RunOptions options;
    options.headless = false;
    options.virtualClock = false;
    options.launcher = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER";
    options.killAfterSeconds = 300;  // a start that waits unseen would otherwise run for its whole limit
    const RunResult r = RunEngine(game, options);
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_EQ(r.err, "zent: cannot open the display (neither DISPLAY nor WAYLAND_DISPLAY is set); try --headless\n");
}

TEST(Startup, DefineResetStartsANewPass) {
    GameFolder game;
    // Every pass runs the definition block and the game again, so this loops until the limit.
    game.WriteScript("0.txt", "*define\ngame\n*start\ndefinereset\n");
    RunResult r = RunEngine(game, {.timeLimitMs = 3000});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "");
}

TEST(Startup, TimeLimitEndsWithExitCodeThree) {
    GameFolder game;
    game.WriteScript("0.txt", kMinimalGame);
    RunResult r = RunEngine(game, {.timeLimitMs = 100});
    EXPECT_EQ(r.exitCode, 3);
}

TEST(Startup, ShotsCaptureTheWindowAtTheirTime) {
    GameFolder game;
    game.WriteScript("0.txt", ";mode400\n*define\ngame\n*start\nend\n");
    RunResult r = RunEngineWithInput(game, "100 shot first\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string png = game.ReadBytes("first.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    auto be32 = [&](size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(be32(16), 400);
    EXPECT_EQ(be32(20), 300);
}

// A picture of a window the program does not have says so, whatever the shot folder is like.
TEST(Startup, ShotsOfAWindowThatIsNotThereNameTheMissingWindow) {
    GameFolder game;
    game.WriteScript("0.txt", kMinimalGame);
    RunResult r = RunEngineWithInput(game, "100 window 2 shot second\n100 window 3 screen third\n100 shot first\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "zent: shot second: there is no window 2\nzent: screen third: there is no window 3\n");
    EXPECT_FALSE(game.Exists("second.png"));
    EXPECT_TRUE(game.Exists("first.png")) << "the folder takes the main window's shot";
}

TEST(Startup, CommandLineMistakesAreExplained) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    };
    GameFolder game;
    game.WriteScript("0.txt", kMinimalGame);
    ASSERT_EQ(::mkfifo((game.Path() + "/unread.wav").c_str(), 0600), 0);
    std::filesystem::create_symlink("loop.wav", game.Path() + "/loop.wav");
    const std::vector<Case> cases = {
        {"unknown option", {"--bogus"}, "unknown option --bogus"},
        {"audio file that is a pipe no one reads",
         {"--audio-out", game.Path() + "/unread.wav"},
         "cannot write the audio file " + game.Path() + "/unread.wav: No such device or address"},
        {"audio file in a folder under a file",
         {"--audio-out", game.Path() + "/0.txt/out.wav"},
         "cannot make the folder of the audio file " + game.Path() + "/0.txt: Not a directory"},
        {"audio file that is a folder", {"--audio-out", game.Path()},
         "cannot write the audio file " + game.Path() + ": Is a directory"},
        {"audio file that is a link to itself", {"--audio-out", game.Path() + "/loop.wav"},
         "cannot write the audio file " + game.Path() + "/loop.wav: Too many levels of symbolic links"},
        {"shot folder under a file", {"--shots", game.Path() + "/0.txt/shots"},
         "cannot make the shot folder " + game.Path() + "/0.txt/shots: Not a directory"},
    };
    for (const Case& c : cases) {
        RunResult r = RunEngine(game, {.extraArgs = c.args});
        EXPECT_EQ(r.exitCode, 2) << c.name;
        EXPECT_TRUE(Contains(r.err, "zent: " + c.message + "\n")) << c.name << ": " << r.err;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(game.Path() + "/unread.wav"));
    EXPECT_TRUE(std::filesystem::is_symlink(game.Path() + "/loop.wav"));
}

const char kHalfASecondGame[] = "*define\ngame\n*start\nwaittimer 500\nend\n";

// As every tool writes into /dev/null, the capture is written into a device named for it: a
// null device made in the game folder (never the machine's own) stays one, and the run ends well.
TEST(Startup, TheAudioFileMayBeADevice) {
    GameFolder game;
    game.WriteScript("0.txt", kHalfASecondGame);
    const std::string node = game.Path() + "/null.wav";
    if (::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
        ASSERT_EQ(errno, EPERM);
        GTEST_SKIP() << "device nodes cannot be made here";
    }
    RunResult r = RunEngine(game, {.extraArgs = {"--audio-out", node}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(std::filesystem::is_character_file(std::filesystem::symlink_status(node)));
    EXPECT_FALSE(game.Exists("null.wav.part"));
}

uint32_t Le32(const std::string& bytes, size_t at) {
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
           static_cast<uint8_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

// A pipe its reader reads takes the capture as it is mixed: the header first, naming sizes not
// known yet as streaming writers do, then every frame of the half second.
TEST(Startup, TheAudioFileMayBeAPipeThatIsRead) {
    GameFolder game;
    game.WriteScript("0.txt", kHalfASecondGame);
    const std::string pipe = game.Path() + "/pipe.wav";
    PipeReader reader(pipe);
    RunResult r = RunEngine(game, {.extraArgs = {"--audio-out", pipe}});
    const std::string got = reader.Take();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(pipe)));
    ASSERT_GE(got.size(), 44u);
    EXPECT_EQ(got.substr(0, 4), "RIFF");
    EXPECT_EQ(Le32(got, 4), 0xFFFFFFFFu);
    EXPECT_EQ(got.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(got.substr(36, 4), "data");
    EXPECT_EQ(Le32(got, 40), 0xFFFFFFFFu);
    EXPECT_GE((got.size() - 44) / 4, 500u * 441 / 10) << "every frame of the run";
    EXPECT_EQ((got.size() - 44) % 4, 0u);
}

// Output folders named on the command line are made, for the captured sound as for the shots.
TEST(Startup, TheAudioFileGoesIntoAFolderThatIsMadeForIt) {
    GameFolder game;
    game.WriteScript("0.txt", kMinimalGame);
    RunResult r = RunEngine(game, {.extraArgs = {"--audio-out", game.Path() + "/new/deeper/out.wav"}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(game.ReadBytes("new/deeper/out.wav").substr(0, 4), "RIFF");
}

}  // namespace
}  // namespace e2e
