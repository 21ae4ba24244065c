#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/bmp_file.h"
#include "tests/e2e/game_runner.h"
#include "tests/e2e/shot.h"

namespace e2e {
namespace {

// Each turn shows a page of 500 characters, waits for a click and saves its slot eight times,
// so the slot carries a long history (up to 60 lines) and most of the time goes to writing it.
// The slot's number comes from "slot.csv". With "check.flag" in the folder the game instead
// loads every slot from 1 to kSlots in turn; each loaded game goes on at its save point and,
// seeing the flag (a global, which a load keeps), writes its counters to "resultN.csv" (or -1
// when the slot would not load). The slot number %16 is a global too, so it counts on across
// the loads.
constexpr int kSlots = 20;

std::string SavingGame() {
    std::string page;
    for (int i = 0; i < 500; ++i) page += "あ";
    const std::string saves = "savegame %16:savegame %16:savegame %16:savegame %16:"
                              "savegame %16:savegame %16:savegame %16:savegame %16";
    return ";$V20G10\n*define\nmaxkaisoupage 60\ngame\n*start\n"
           "setwindow 8,16,40,20,14,14,0,2,0,0,0,#000000,0,0,639,479\n"
           "fileexist %15,\"check.flag\"\n"
           "if %15==1 goto *check\n"
           "csvopen \"slot.csv\",\"r\"\ncsvread %16\ncsvclose\n"
           "*loop\n"
           "add %1,1:mov %2,%1*3\n" +
           page + "\\\n" + "notif %15==1 " + saves + "\n" +
           "if %15==1 goto *report\n"
           "goto *loop\n"
           "*check\nmov %16,0\n"
           "*next\nadd %16,1\nif %16>" + std::to_string(kSlots) + " end\n"
           "savefileexist %17,%16\nif %17==0 goto *next\n"
           "loadgame %16\nmov %1,-1\n"
           "*report\nitoa $11,%16\ncsvopen \"result\"+$11+\".csv\",\"w\"\ncsvwrite %1,%2\ncsvclose\ngoto *next\n";
}

std::string ClickEvery10Ms(int count) {
    std::string lines;
    for (int i = 1; i <= count; ++i) lines += std::to_string(10 * i) + " click 100 100\n";
    return lines;
}

// The engine on the game with its clicks, in a process of its own that the test may kill.
pid_t StartSavingGame(const GameFolder& game) {
    const std::string lockFolder = game.Path() + "/.run";
    std::filesystem::create_directories(lockFolder);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("XDG_RUNTIME_DIR", lockFolder.c_str(), 1);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        const std::string input = game.Path() + "/.input";
        ::execl(ZENT_BINARY, ZENT_BINARY, "--headless", "--virtual-clock", "--time-limit", "600000", "--input",
                input.c_str(), game.Path().c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

using Clock = std::chrono::steady_clock;

constexpr int kSavesPerTurn = 8;

// Counts the slot's saves as they land, however slowly a loaded machine makes them: each save
// replaces the file, so its inode changes. False when `saves` have not landed by `giveUp`.
bool SavesLand(const std::string& path, int saves, Clock::time_point giveUp) {
    ino_t last = 0;
    for (int seen = 0; seen < saves;) {
        if (Clock::now() > giveUp) return false;
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && st.st_ino != last) {
            last = st.st_ino;
            ++seen;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

// Killed at any moment, also in the middle of writing a slot, the game leaves a slot that
// loads whole: every save replaces the file in one step. Each killed run saves into a slot of
// its own, and one last run loads them all. A run is killed once it has landed one save, or a
// turn or two of saves more, and then a few milliseconds later, wherever its writing stands;
// a slot must load at least as far as the saves seen landing. A slow machine gets through
// fewer runs in the time the test allows itself, never a weaker check of the runs it made.
TEST(SaveSlotsE2E, ASlotSurvivesKillingTheGameAtAnyMoment) {
    GameFolder game;
    game.WriteScript("0.txt", SavingGame());
    game.WriteInput(ClickEvery10Ms(60000));
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> killAfterMs(0, 20);
    const Clock::time_point stopStarting = Clock::now() + std::chrono::seconds(90);
    std::vector<std::pair<int, int>> killed;  // the slot and the turns its landed saves reached
    for (int slot = 1; slot <= kSlots && (killed.size() < 5 || Clock::now() < stopStarting); ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        game.WriteBytes("slot.csv", std::to_string(slot) + "\r\n");
        const pid_t pid = StartSavingGame(game);
        ASSERT_GT(pid, 0);
        const int turns = 1 + slot % 3;
        const bool saved = SavesLand(game.Path() + "/save" + std::to_string(slot) + ".dat",
                                     1 + (turns - 1) * kSavesPerTurn, Clock::now() + std::chrono::seconds(240));
        if (saved) std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(saved) << "the game did not save as often as asked";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended before it was killed";
        killed.emplace_back(slot, turns);
    }

    game.WriteBytes("check.flag", "");
    RunResult check = RunEngine(game);
    ASSERT_EQ(check.exitCode, 0) << check.err;
    for (const auto& [slot, landedTurns] : killed) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const std::string result = game.ReadBytes("result" + std::to_string(slot) + ".csv");
        const size_t comma = result.find(',');
        ASSERT_NE(comma, std::string::npos) << "the slot did not load: " << result << check.err;
        const int turns = std::stoi(result.substr(0, comma));
        EXPECT_GE(turns, landedTurns) << "the slot lost a save that had landed";
        EXPECT_EQ(std::stoi(result.substr(comma + 1)), 3 * turns);
    }
    // The clean run removed what the killed ones were writing.
    for (const auto& entry : std::filesystem::directory_iterator(game.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".zent-"), std::string::npos) << entry.path();
}

// The save point is the line the save stands on, also when the lines before it changed a
// global and drew a random number: the loaded game neither raises the global again nor
// draws another number. The first pass keeps what it drew in global %14, then loads.
TEST(SaveSlotsE2E, ALoadedGameResumesAtTheLineOfTheSave) {
    GameFolder game;
    game.WriteScript("0.txt",
                     ";$V20G10\n*define\nglobalon\ngame\n*start\n"
                     "click\n"
                     "add %12,1\n"
                     "rnd %1,30000\n"
                     "if %14==0 mov %14,%1\n"
                     "savegame 1\n"
                     "add %13,1\n"
                     "if %13==1 loadgame 1\n"
                     "csvopen \"result.csv\",\"w\"\ncsvwrite %12,%13,%1,%14\ncsvclose\nend\n");
    RunResult run = RunEngineWithInput(game, "1000 click 100 100\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string result = game.ReadBytes("result.csv");
    int global = 0, passes = 0, drawn = 0, firstDrawn = 0;
    ASSERT_EQ(std::sscanf(result.c_str(), "%d,%d,%d,%d", &global, &passes, &drawn, &firstDrawn), 4) << result;
    EXPECT_EQ(global, 1);
    EXPECT_EQ(passes, 2);  // the game did load
    EXPECT_EQ(drawn, firstDrawn);
}

// A slot of zeros, or a record under the version word of the other format, is damaged: it
// does not end where a whole slot would. The player is told and the game goes on where it was.
TEST(SaveSlotsE2E, ASlotOfZerosOrUnderAnotherFormatsVersionIsReportedAsDamaged) {
    GameFolder game;
    game.WriteScript("0.txt",
                     "*define\ngame\n*start\n"
                     "fileexist %15,\"load.flag\"\n"
                     "if %15==0 savegame 1:end\n"
                     "mov %1,7\n"
                     "loadgame 1\n"
                     "csvopen \"result.csv\",\"w\"\ncsvwrite %1\ncsvclose\nend\n");
    RunResult save = RunEngine(game);
    ASSERT_EQ(save.exitCode, 0) << save.err;
    const std::string slot = game.ReadBytes("save1.dat");
    ASSERT_GT(slot.size(), 8u);
    game.WriteBytes("load.flag", "");
    auto withVersion = [&](int32_t version) {
        std::string bytes = slot;
        std::memcpy(bytes.data(), &version, 4);
        return bytes;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"all zeros", std::string(slot.size(), '\0')},
        {"version word 0 over a record with bars", withVersion(0)},
        {"negative version word over a record with bars", withVersion(-1)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        game.WriteBytes("save1.dat", bytes);
        game.WriteBytes("result.csv", "");
        RunResult load = RunEngine(game);
        ASSERT_EQ(load.exitCode, 0) << load.err;
        EXPECT_NE(load.err.find("エラー: セーブデータが壊れています。"), std::string::npos) << load.err;
        EXPECT_EQ(game.ReadBytes("result.csv"), "7");
    }
}

// Little-endian 32-bit integers and NUL-terminated strings, in the order they are added.
class SlotBytes {
public:
    SlotBytes& Int(int32_t value, int times = 1) {
        for (int i = 0; i < times; ++i)
            for (int shift = 0; shift < 32; shift += 8) bytes_ += static_cast<char>(static_cast<uint32_t>(value) >> shift);
        return *this;
    }
    SlotBytes& Str(const std::string& text, int times = 1) {
        for (int i = 0; i < times; ++i) bytes_ += text + '\0';
        return *this;
    }
    SlotBytes& Raw(const std::string& bytes) {
        bytes_ += bytes;
        return *this;
    }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

constexpr int kSprites = 1000;
constexpr int kTurnedSprites = 256;

// A slot in the format without bars and number displays (version 0), field by field, for a
// script of ten local variables and no arrays, saved at the first statement of script line
// `line`: a green background, a blue standing image in the centre, a red sprite 3, %1 = 42,
// $2 = "ok" and one line of history, with a save text behind it.
std::string VersionZeroSlot(int32_t line) {
    SlotBytes r;
    r.Int(0);  // version: no bars and number displays
    // The text window: two setwindow words, the history line's length, the right-click mode,
    // three text colour words, two names, the window effect and its image.
    r.Int(0, 2).Int(0).Int(1).Int(255, 3).Str("", 2).Int(0, 2).Str("");
    // setwindow: text position, characters and lines, font size, pitches, window colour, speed,
    // window rectangle, window image; then six text cursor words.
    r.Int(8).Int(16).Int(20).Int(10).Int(26).Int(26).Int(28).Int(30).Int(0).Int(20);
    r.Int(0).Int(0).Int(639).Int(479).Str("").Int(0, 6);
    // The background and the standing images: tags, x, y and the two animation words each.
    r.Str("#00ff00").Str("").Str(">20,20,#0000ff").Str("");
    r.Int(0).Int(300).Int(0).Int(0).Int(400).Int(0).Int(0, 3).Int(1, 3);
    for (int n = 0; n < kSprites; ++n) {
        if (n == 3) r.Str(">20,20,#ff0000").Int(30).Int(40).Int(1).Int(0).Int(1);
        else r.Str("").Int(0, 3).Int(0).Int(1);
    }
    for (int n = 0; n < 10; ++n) r.Int(n == 1 ? 42 : 0).Str(n == 2 ? "ok" : "");
    r.Int(0);  // call stack depth
    r.Int(0).Int(0, 3).Int(0);  // monochrome and its colour, negative
    r.Str("", 2).Int(0, 5);     // the application record's words
    r.Int(0).Str("");
    r.Int(0).Int(0);  // erase mode, text mode
    // No bars and number displays in this format: the reserved word, all sprites hidden, the
    // history flag and the extra surface follow at once.
    r.Int(0).Int(0).Int(1).Str("");
    r.Int(0).Int(0).Str("", 2).Int(0).Int(0).Int(0).Str("").Int(0);  // effect speed to ruby
    for (int n = 0; n < kTurnedSprites; ++n) r.Str("").Int(0, 5).Int(-1).Int(0).Int(0);
    r.Int(0, 7).Str("");  // history and interpreter words, hidden flags, MP3 state and name
    r.Int(1);             // display mode
    r.Int(160).Int(320).Int(480).Int(0);  // standing image positions, underline
    // The history, its tags, and the place of the save point.
    r.Int(1).Str("earlier text").Int(1).Str("Name").Int(line).Int(0);
    r.Raw("\"memo\"*");
    return r.Bytes();
}

// A slot of the format without bars loads whole: the game resumes at its save point with its
// pictures, variables and history.
TEST(SaveSlotsE2E, ASlotWithoutBarsAndNumberDisplaysLoads) {
    GameFolder game;
    const std::string script =
        ";$V20G10\n*define\ngame\n*start\n"
        "fileexist %15,\"load.flag\"\n"
        "if %15==1 loadgame 1\n"
        "end\n"
        "*resume\n"
        "getbgname $3\n"
        "getlog $4,1\n"
        "gettaglog $5,1\n"
        "print 1\n"
        "csvopen \"result.csv\",\"w\"\ncsvwrite %1,$2,$3,$4,$5\ncsvclose\n"
        "click\n"
        "end\n";
    game.WriteScript("0.txt", script);
    const int32_t resumeLine = static_cast<int32_t>(std::count(script.begin(), script.begin() + script.find("getbgname"), '\n'));
    game.WriteBytes("save1.dat", VersionZeroSlot(resumeLine));
    game.WriteBytes("load.flag", "");
    RunResult run = RunEngineWithInput(game, "3000 shot loaded\n3100 click 10 10\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(game.ReadBytes("result.csv"), "42,ok,#00ff00,earlier text,Name");
    ShotPicture loaded(game.Path() + "/loaded.png");
    ASSERT_TRUE(loaded.Loaded());
    EXPECT_EQ(loaded.Rgb(5, 5), 0x00FF00u);
    EXPECT_EQ(loaded.Rgb(35, 45), 0xFF0000u);
    EXPECT_EQ(loaded.Rgb(305, 405), 0x0000FFu);
}

// A save made right after a load, before the game passes another save point, is the slot it
// came from: here the save point follows text that ran over two lines without a wait, so the
// history was in the middle of a line. The load calls the `loadgosub` label, which saves.
TEST(SaveSlotsE2E, ASaveRightAfterALoadIsTheSlotItCameFrom) {
    GameFolder game;
    game.WriteScript("0.txt",
                     "*define\nloadgosub *afterload\ngame\n*start\n"
                     "あいう@\n"
                     "えお\n"
                     "if %200==0 savegame 1\n"
                     "if %200==1 goto *done\n"
                     "mov %200,1\n"
                     "saveoff\n"
                     "loadgame 1\n"
                     "*afterload\n"
                     "savegame 2\n"
                     "saveon\n"
                     "return\n"
                     "*done\n"
                     "end\n");
    RunResult run = RunEngineWithInput(game, "2000 click 10 10\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string saved = game.ReadBytes("save1.dat");
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(FirstDifference(game.ReadBytes("save2.dat"), saved), std::string::npos);
}

// A loaded game shows the pictures of the save, also where a plug-in drew into a sprite's
// pixels after the save (the test plug-in in layer slot 3 paints sprite 1 blue).
TEST(SaveSlotsE2E, ALoadedGameShowsItsSpritesAsSavedAfterAPluginDrewIntoThem) {
    GameFolder game;
    game.WriteBytes("green.bmp", Bmp24(40, 40, [](int, int) { return 0x00FF00u; }));
    game.WriteScript("0.txt",
                     "*define\nsetlayer 3, 50, \"zent_test_layer.dll/000000\"\ngame\n*start\n"
                     "waittimer 2000\n"
                     "bg white,1\n"
                     "lsp 1,\"green.bmp\",0,100\n"
                     "print 1\n"
                     "savegame 1\n"
                     "if %200==1 goto *loaded\n"
                     "mov %200,1\n"
                     "layermessage 3,\"paint 1\"\n"
                     "print 1\n"
                     "wait 500\n"
                     "loadgame 1\n"
                     "*loaded\n"
                     "print 1\n"
                     "wait 1000\n"
                     "end\n");
    RunResult run = RunEngineWithInput(game, "2250 shot painted\n3000 shot loaded\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ShotPicture painted(game.Path() + "/painted.png");
    ShotPicture loaded(game.Path() + "/loaded.png");
    ASSERT_TRUE(painted.Loaded() && loaded.Loaded());
    EXPECT_EQ(painted.Rgb(20, 120), 0x0000FFu);
    EXPECT_EQ(loaded.Rgb(20, 120), 0x00FF00u);
}

// A run killed while writing leaves its temporary file; the next run removes such files of
// ended runs from the game and save folders, and nothing else: not the files of a run still at
// work, not a player's files that merely look like them.
TEST(SaveSlotsE2E, ACleanRunRemovesTheWriteFilesOfKilledRuns) {
    GameFolder game;
    game.WriteScript("0.txt", "*define\nsavedir \"sv\"\ngame\n*start\nend\n");
    const std::string ended = std::to_string(EndedProcess());
    const std::string running = std::to_string(::getpid());
    // Two that differ only in letter case, which the folder's case-blind listing holds as one name.
    std::vector<std::string> leftovers;
    for (const char* name : {"save1.dat", "SAVE1.DAT", "gloval.sav", "sv/save2.dat", "sv/kidoku.dat"})
        leftovers.push_back(WriteFileOfRun(name, ended));
    for (const std::string& name : leftovers) game.WriteBytes(name, "half");
    const std::string kept[] = {"chapter1.tmp4000001",
                                "memo.txt.tmp3999999",
                                "chapter2.tmp" + ended,
                                "sv/memo.txt.tmp" + ended,
                                "notes.tmp",
                                WriteFileOfRun("save3.dat", running),
                                "save1.dat.zent-" + ended + ".part",
                                ".save1.dat.zent-" + ended,
                                ".zent-" + ended + ".part",
                                ".save1.dat.zent-" + ended + "x.part"};
    for (const std::string& name : kept) game.WriteBytes(name, "mine");
    RunResult run = RunEngine(game);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const std::string& name : leftovers) EXPECT_FALSE(game.Exists(name)) << name;
    for (const std::string& name : kept) EXPECT_EQ(game.ReadBytes(name), "mine") << name;
}

// With `errorsave` on, a fatal error saves the game into slot 999, from which the player can go
// on: whether it is met in the game's lines or in the ":end" callback while the game ends.
TEST(SaveSlotsE2E, AFatalErrorSavesSlot999WhenErrorSaveIsOn) {
    struct Case {
        const char* where;
        const char* define;  // after *define
        const char* start;   // after *start
        const char* message;
        bool saved;
    };
    const Case cases[] = {
        {"in a line", "errorsave\n", "mov %1,5\nmov %99999,1\nend\n", "エラー: 変数番号が範囲外をさしています。", true},
        {"in the end callback", "errorsave\nluacall end\n", "mov %1,5\nend\n",
         "エラー: 終了時のコールバック関数がエラーを返しています。", true},
        {"in the end callback, errorsave off", "luacall end\n", "mov %1,5\nend\n",
         "エラー: 終了時のコールバック関数がエラーを返しています。", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        GameFolder game;
        game.WriteBytes("ztlua.dll", "");
        game.WriteScript("system.lua", "function ZTCALL_end() error('broken') end\n");
        game.WriteScript("0.txt", std::string("*define\n") + c.define + "game\n*start\n" + c.start);
        const RunResult run = RunEngine(game);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(game.Exists("save999.dat"), c.saved);
    }
}

}  // namespace
}  // namespace e2e
