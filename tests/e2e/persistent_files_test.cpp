#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/codepage.h"
#include "tests/e2e/game_runner.h"
#include "tests/sound/media_fixtures.h"
#include "tests/sound/wave_fixtures.h"

namespace e2e {
namespace {

using namespace std::string_literals;
using zent::test::PictureTrack;
using zent::test::ToneTrack;
using zent::test::WriteMediaFile;

std::string Cp932(const std::string& utf8) { return platform::Utf8ToCp932(utf8); }

// The first script line puts the global border at 10 among 20 variables.
void WriteGame(const GameFolder& game, const std::string& utf8Define, const std::string& utf8Start) {
    game.WriteScript("0.txt", ";$V20G10\n*define\n" + utf8Define + "game\n*start\n" + utf8Start + "end\n");
}

const char* const kCountingGame =
    "csvopen \"seen.csv\",\"w\"\n"
    "csvwrite %10,$10,%1\n"
    "csvclose\n"
    "add %10,1\n"
    "mov $10,\"二回目\"\n"
    "mov %1,5\n";

TEST(PersistentFilesE2E, GlobalVariablesOutliveARunWithGlobalOn) {
    GameFolder game;
    WriteGame(game, "globalon\n", kCountingGame);
    RunResult first = RunEngine(game);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(game.ReadBytes("seen.csv"), "0,,0");
    RunResult second = RunEngine(game);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    // The global came back; the local did not.
    EXPECT_EQ(game.ReadBytes("seen.csv"), Cp932("1,二回目,0"));
    EXPECT_TRUE(game.Exists("envdata"));
}

TEST(PersistentFilesE2E, WithoutGlobalOnNoGlobalsAreKept) {
    GameFolder game;
    WriteGame(game, "", kCountingGame);
    ASSERT_EQ(RunEngine(game).exitCode, 0);
    ASSERT_EQ(RunEngine(game).exitCode, 0);
    EXPECT_EQ(game.ReadBytes("seen.csv"), "0,,0");
    EXPECT_FALSE(game.Exists("gloval.sav"));
}

TEST(PersistentFilesE2E, LabelLogRemembersPassedLabelsAcrossRuns) {
    GameFolder game;
    WriteGame(game, "labellog\n",
              "csvopen \"seen.csv\",\"w\"\n"
              "if lchk *scene csvwrite 1\n"
              "notif lchk *scene csvwrite 0\n"
              "csvclose\n"
              "goto *scene\n"
              "*scene\n");
    ASSERT_EQ(RunEngine(game).exitCode, 0);
    EXPECT_EQ(game.ReadBytes("seen.csv"), "0");
    ASSERT_EQ(RunEngine(game).exitCode, 0);
    EXPECT_EQ(game.ReadBytes("seen.csv"), "1");
}

// A damaged log is reported and moved out of the way; the globals load, the game runs and the
// other files are written as usual.
TEST(PersistentFilesE2E, ADamagedFileIsReportedAndTheGameGoesOn) {
    GameFolder game;
    WriteGame(game, "globalon\nlabellog\n", kCountingGame);
    game.WriteBytes("Zentllog.dat", "10001\n");
    game.WriteBytes("gloval.sav", "\x04\0\0\0x\0"s);
    RunResult run = RunEngine(game);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("エラー: Zentllog.datが壊れているため、読めた名前だけを読み込みました。\n"
                           "元のファイルはZentllog.dat.damaged-1として残しました。"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(game.ReadBytes("seen.csv"), "4,x,0");
    EXPECT_TRUE(game.Exists("envdata"));
}

std::string Le(int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// A "gloval.sav" that ends inside its third record keeps the two before it and what it holds
// of the third; the globals behind it start at 0 and "".
TEST(PersistentFilesE2E, AGlobalFileCutShortKeepsItsFirstRecords) {
    GameFolder game;
    WriteGame(game, "globalon\n",
              "csvopen \"seen.csv\",\"w\"\ncsvwrite %10,$10,%11,$11,%12,$12,%13\ncsvclose\n");
    game.WriteBytes("gloval.sav", Le(4) + "a\0"s + Le(5) + "bc\0"s + Le(6) + "de"s);
    RunResult run = RunEngine(game);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("gloval.sav"), std::string::npos) << run.err;
    EXPECT_EQ(game.ReadBytes("seen.csv"), "4,a,5,bc,6,de,0");
}

// Globals too large for the writer to store again would end the game at its first save of
// them, on every start: such a file is reported and not used, and the game goes on and saves
// its globals as usual.
TEST(PersistentFilesE2E, AGlobalFileTooLargeToWriteAgainIsRefused) {
    GameFolder game;
    WriteGame(game, "globalon\n", kCountingGame);
    const std::string big(110000, 'x');
    game.WriteBytes("gloval.sav", Le(4) + big + "\0"s + Le(5) + big + "\0"s);
    RunResult run = RunEngine(game);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("エラー: gloval.savが壊れているため読み込みませんでした。"), std::string::npos) << run.err;
    EXPECT_EQ(game.ReadBytes("seen.csv"), "0,,0");
    EXPECT_EQ(game.ReadBytes("gloval.sav").substr(0, 4), Le(1));
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) out += {digits[b >> 4], digits[b & 15]};
    return out;
}

// A name log file: the count line, then each name scrambled and quoted.
std::string NameLogBytes(const std::vector<std::string>& names) {
    std::string out = std::to_string(names.size()) + "\n";
    for (const std::string& name : names) {
        out += '"';
        for (char c : name) out += static_cast<char>(c ^ 0x5B);
        out += '"';
    }
    return out;
}

// Every file a small game leaves for the next run, byte for byte: the save folder takes the
// globals, the read flags and both name logs; the settings stay beside the script.
TEST(PersistentFilesE2E, EachPersistentFileHasItsExactBytes) {
    GameFolder game;
    WriteGame(game, "savedir \"sv\"\nglobalon\nlabellog\nfilelog\nkidokuskip\n",
              "mov %10, 258 : mov $11, \"あ\"\n"
              "bg \"white\", 1\n"
              "goto *next\n"
              "*next\n");
    RunResult run = RunEngine(game);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Globals 10 to 19: a 32-bit little-endian number and a NUL-ended string each.
    EXPECT_EQ(game.ReadBytes("sv/gloval.sav"), "\x02\x01\0\0\0"s + "\0\0\0\0\x82\xa0\0"s + std::string(8 * 5, '\0'));
    // A count line, then each upper-cased name scrambled and quoted.
    EXPECT_EQ(game.ReadBytes("sv/Zentllog.dat"), "2\n\"\x08\x0f\x1a\x09\x0f\"\"\x15\x1e\x03\x0f\""s);
    // The file log holds the engine's own default pictures too, loaded whether the game ships
    // them or not: the lookback buttons at start-up, the click cursors at the reset.
    EXPECT_EQ(game.ReadBytes("sv/Zentflog.dat"), NameLogBytes({"UONCUR.BMP", "UOFFCUR.BMP", "DONCUR.BMP",
                                                                 "DOFFCUR.BMP", "CURSOR0.BMP", "CURSOR1.BMP"}));
    // One bit per script byte, from the statement behind `kidokuskip` on.
    EXPECT_EQ(Hex(game.ReadBytes("sv/kidoku.dat")), "00000000000000000c800070001800060008000000000000000000000000");
    EXPECT_EQ(Hex(game.ReadBytes("envdata")), "00000000010000000100000000000000826c827220835383568362834e00"
              "010000000000000000000000000000000000000000000000007376009f860100");
}

// A label log that lost its last byte (its closing quote) is read with every name it holds,
// and the next write keeps them beside the labels this run passed.
TEST(PersistentFilesE2E, ACutNameLogKeepsItsNames) {
    GameFolder game;
    WriteGame(game, "labellog\n", "goto *scene\n*scene\n");
    const std::string old = NameLogBytes({"EARLIER", "ENDING"});
    game.WriteBytes("Zentllog.dat", old.substr(0, old.size() - 1));
    RunResult run = RunEngine(game);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("Zentllog.dat"), std::string::npos) << run.err;
    EXPECT_EQ(game.ReadBytes("Zentllog.dat"), NameLogBytes({"EARLIER", "ENDING", "START", "SCENE"}));
}

// A label log as other writers leave it: the count line ended by CR LF (a text-mode write) or by
// blanks, blank lines between entries, more entries than the count says. Every name it holds
// outlives the run beside the labels this run passed; one that cannot be read whole is moved
// aside with its bytes as they were, and the player is told.
TEST(PersistentFilesE2E, NameLogsOfOtherWritersKeepTheirNames) {
    const std::string earlier = NameLogBytes({"EARLIER"}).substr(2), ending = NameLogBytes({"ENDING"}).substr(2);
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> names;
        bool keptAside;
    } cases[] = {
        {"count ended by CR LF", "2\r\n" + earlier + ending, {"EARLIER", "ENDING", "START", "SCENE"}, false},
        {"count ended by a blank", "2 \n" + earlier + ending, {"EARLIER", "ENDING", "START", "SCENE"}, false},
        {"entries on lines of their own",
         "2\r\n" + earlier + "\r\n" + ending + "\r\n",
         {"EARLIER", "ENDING", "START", "SCENE"},
         false},
        {"count too small", "1\n" + earlier + ending, {"EARLIER", "ENDING", "START", "SCENE"}, false},
        {"count that is no number", "two\n" + earlier + ending, {"START", "SCENE"}, true},
        {"junk behind the count", "2 junk\n" + earlier + ending, {"START", "SCENE"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder game;
        WriteGame(game, "labellog\n", "goto *scene\n*scene\n");
        game.WriteBytes("Zentllog.dat", c.bytes);
        const RunResult run = RunEngine(game);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(game.ReadBytes("Zentllog.dat"), NameLogBytes(c.names));
        EXPECT_EQ(game.Exists("Zentllog.dat.damaged-1"), c.keptAside);
        EXPECT_EQ(run.err.find("Zentllog.dat") != std::string::npos, c.keptAside) << run.err;
        if (c.keptAside) {
            EXPECT_EQ(game.ReadBytes("Zentllog.dat.damaged-1"), c.bytes);
        }
    }
}

struct FileIdentity {
    ino_t inode = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {st.st_ino, int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// A game run again that changes nothing leaves every persistent file as it was: not written
// again, so neither its inode nor its time moves.
TEST(PersistentFilesE2E, AFileWhoseBytesDidNotChangeIsNotWrittenAgain) {
    GameFolder game;
    WriteGame(game, "savedir \"sv\"\nglobalon\nlabellog\nfilelog\nkidokuskip\n",
              "mov %10, 258\nbg \"white\", 1\ngoto *next\n*next\n");
    const char* const files[] = {"sv/gloval.sav", "sv/kidoku.dat", "sv/Zentllog.dat", "sv/Zentflog.dat", "envdata"};
    RunResult first = RunEngine(game);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    std::vector<FileIdentity> before;
    for (const char* file : files) before.push_back(IdentityOf(game.Path() + "/" + file));
    RunResult second = RunEngine(game);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    for (size_t i = 0; i < std::size(files); ++i) {
        EXPECT_NE(before[i].inode, 0u) << files[i];
        EXPECT_EQ(IdentityOf(game.Path() + "/" + files[i]), before[i]) << files[i];
    }
}

// The globals as "gloval.sav" holds them: %10 first.
int32_t FirstGlobal(const std::string& bytes) {
    if (bytes.size() < 4) return -1;
    return static_cast<int32_t>(static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8 |
                                static_cast<uint8_t>(bytes[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bytes[3])) << 24);
}

// Whether the read flags mark the statement that starts with `statement` in the script as read.
bool MarkedRead(const std::string& flags, const std::string& cp932Script, const std::string& statement) {
    const size_t position = cp932Script.find(statement);
    return position != std::string::npos && position / 8 < flags.size() &&
           (static_cast<uint8_t>(flags[position / 8]) >> (position % 8) & 1) != 0;
}

// The game is played with `input` and no time limit that could end it first, and killed with
// SIGKILL once `reached` holds (asked every millisecond), as a crash or a power cut ends it:
// none of the end's steps runs. Sent `signal` instead, it ends as the signal ends it. A run
// that never gets there is killed at the deadline.
struct KilledRun {
    RunResult run;
    bool reached = false;
};

KilledRun RunUntilKilled(const GameFolder& game, const std::string& input, const std::function<bool()>& reached,
                         int signal = SIGKILL, std::chrono::seconds deadline = std::chrono::seconds(240)) {
    RunOptions options;
    options.timeLimitMs = 0xF0000000;
    options.launcher = "sh -c 'echo $$ >" + game.Path() + "/.pid; exec \"$@\"' sh";
    options.killAfterSeconds = static_cast<unsigned>(deadline.count()) + 60;  // should the pid never show
    KilledRun killed;
    std::thread engine([&] { killed.run = RunEngineWithInput(game, input, options); });
    const auto giveUp = std::chrono::steady_clock::now() + deadline;
    while (!(killed.reached = reached()) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int pid = std::atoi(game.ReadBytes(".pid").c_str());
    if (pid > 0) ::kill(pid, signal);
    engine.join();
    return killed;
}

// Once the game is past what a test looks at, it says so in "mark.csv" and spins where no wait
// comes: the clock stands still and nothing more is written until it is killed.
const char kMarkAndSpin[] = "csvopen \"mark.csv\",\"w\"\ncsvwrite 1\ncsvclose\n*spin\ngoto *spin\n";

// The game is played with `input` until it has reached the mark and the disk holds `expected` as
// the first global (-1: no "gloval.sav"), and is killed there: the restart, which writes what is
// pending, would hide what the waits wrote. A value no wait should have written yet would have
// been handed to the writer before the mark, and lands in moments.
void ExpectGlobalOnDiskAtTheMark(const GameFolder& game, const std::string& input, int32_t expected) {
    const KilledRun killed = RunUntilKilled(
        game, input, [&] { return game.Exists("mark.csv") && FirstGlobal(game.ReadBytes("gloval.sav")) == expected; });
    EXPECT_TRUE(killed.reached) << "the game did not get there with that on the disk";
    EXPECT_EQ(killed.run.exitCode, 137) << killed.run.err;
    EXPECT_EQ(FirstGlobal(game.ReadBytes("gloval.sav")), expected);
}

// A long wait writes what changed once its minute is due, at most once a minute of the game's
// clock, whatever the files' size (read flags of 256 KB: a script of 2 MB). The first wait
// writes a second into it; the second begins within that minute and is clicked at the time
// given.
TEST(PersistentFilesE2E, ALongWaitWritesWhatChangedAtMostOnceAMinute) {
    struct Case {
        const char* name;
        const char* input;
        bool largeFlags;
        int32_t onDisk;
    };
    const Case cases[] = {
        {"a change within the minute of the last write waits for it", "2000 click 10 10\n60000 click 10 10\n", false,
         1},
        {"the wait writes it once the minute is due", "2000 click 10 10\n63000 click 10 10\n", false, 2},
        {"large files are not held back longer", "2000 click 10 10\n63000 click 10 10\n", true, 2},
    };
    std::string padding;
    for (int line = 0; line < 20480; ++line) padding += ";" + std::string(100, 'x') + "\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder game;
        WriteGame(game, c.largeFlags ? "globalon\nkidokuskip\n" : "globalon\n",
                  "mov %10, 1\nあ@\nmov %10, 2\nい@\n"s + kMarkAndSpin + (c.largeFlags ? padding : std::string()));
        ExpectGlobalOnDiskAtTheMark(game, c.input, c.onDisk);
    }
}

// A long wait that found nothing to write leaves the files alone for a minute: the comparison
// with the disk is not made again at every pass. A file the game removes in that minute is
// written again once the minute is due, by a wait that has run all along. The first wait
// writes a second into it and the second compares a minute later; the file goes at 63 s.
TEST(PersistentFilesE2E, AWaitThatFoundNothingChangedComparesAgainAMinuteLater) {
    struct Case {
        const char* name;
        const char* input;
        int32_t onDisk;
    };
    const Case cases[] = {
        {"a wait within the minute does not look",
         "2000 click 10 10\n61500 click 10 10\n63000 click 10 10\n70000 click 10 10\n", -1},
        {"the wait that is running when the minute is due writes the file again",
         "2000 click 10 10\n61500 click 10 10\n63000 click 10 10\n125000 click 10 10\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder game;
        WriteGame(game, "globalon\n", "mov %10, 1\nあ@\nい@\nう@\nfileremove \"gloval.sav\"\nえ@\n"s + kMarkAndSpin);
        ExpectGlobalOnDiskAtTheMark(game, c.input, c.onDisk);
    }
}

// `definereset` starts the game again from the files on the disk, and nothing of the last minute
// is lost: a global changed and a label passed just before it are there after the restart,
// though a wait wrote the files less than a minute before.
TEST(PersistentFilesE2E, TheRestartKeepsWhatChangedJustBeforeIt) {
    GameFolder game;
    WriteGame(game, "globalon\nlabellog\n",
              "fileexist %1, \"again.txt\"\nif %1 = 1 goto *seen\nfilecreate \"again.txt\"\n"
              "mov %10, 1\nあ@\nmov %10, 2\ngoto *scene\n*scene\ndefinereset\n"
              "*seen\nif lchk *scene mov %2, 1\ncsvopen \"seen.csv\",\"w\"\ncsvwrite %10,%2\ncsvclose\n");
    const RunResult run = RunEngineWithInput(game, "2000 click 10 10\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(game.ReadBytes("seen.csv"), "2,1");
}

// A file the game removed with its own file command after a wait wrote it is written again at
// the end: what the disk holds is asked, not remembered.
TEST(PersistentFilesE2E, AFileTheGameRemovedIsWrittenAgainAtTheEnd) {
    GameFolder game;
    WriteGame(game, "globalon\n", "mov %10, 5\nあ@\nfileremove \"gloval.sav\"\n");
    RunResult run = RunEngineWithInput(game, "2000 click 10 10\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FirstGlobal(game.ReadBytes("gloval.sav")), 5);
}

// `end` and the time limit both end the game the same way: what changed since the last write,
// within its minute, is written at once, also the read flags; each keeps its exit code.
TEST(PersistentFilesE2E, TheEndAndTheTimeLimitWriteWhatIsPending) {
    struct Case {
        const char* name;
        const char* input;
        int exitCode;
        int32_t written;
    };
    const Case cases[] = {
        {"end", "2000 click 10 10\n3000 click 10 10\n", 0, 3},
        {"the time limit in a wait", "2000 click 10 10\n", 3, 2},
    };
    const std::string body = "mov %10, 1\nあ@\nmov %10, 2\nい@\nmov %10, 3\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder game;
        WriteGame(game, "globalon\nkidokuskip\n", body);
        RunOptions options;
        options.timeLimitMs = 30000;
        RunResult run = RunEngineWithInput(game, c.input, options);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(FirstGlobal(game.ReadBytes("gloval.sav")), c.written);
        EXPECT_TRUE(MarkedRead(game.ReadBytes("kidoku.dat"), game.ReadBytes("0.txt"), "mov %10, 2"));
    }
}

// What a case of the test below needs beside its script.
enum class WaitAsset { None, Movie, Lua, LongSound };

void WriteWaitAsset(const GameFolder& game, WaitAsset asset) {
    switch (asset) {
        case WaitAsset::None: break;
        case WaitAsset::Movie:  // two seconds
            ASSERT_TRUE(WriteMediaFile(game.Path() + "/op.avi", "avi", ToneTrack{"pcm_s16le", 2000},
                                       PictureTrack{32, 24, 1, {0xFF0000, 0x00FF00}}));
            break;
        case WaitAsset::Lua: game.WriteBytes("ztlua.dll", ""); break;  // the game ships the Lua bridge
        case WaitAsset::LongSound: {  // silence of 8-bit mono frames, longer than the run
            zent::test::WaveLayout layout;
            layout.bits = 8;
            layout.channels = 1;
            game.WriteBytes("long.wav", zent::test::RiffWave(zent::test::Chunk("fmt ", zent::test::FormatBodyOf(layout)) +
                                                             zent::test::Chunk("data", std::string(44100 * 200, '\x80'))));
            break;
        }
    }
}

// A global changed and lines read within the minute of the last write reach the disk once
// their minute is due, in any wait of 75 s (for a click, a button, a choice, the clock, a
// looping movie, the player's answer to a message box or a dialog), or a wait nobody ends (a
// click wait, a sprite's slow animation, the lookback view, the hidden text window, the save
// menu, a text field, a loop of short waits, of transitions, of Lua's sleeps or events, the
// utility plug-in's text field, the streaming plug-in's play that waits for its end): a kill
// after the wait, or during the idle one, finds them there. Nothing after the wait writes, so
// the kill needs only to wait for the writer to land what the wait handed it, or for the clock
// of a wait nobody ends to pass 130 s: the minute's write was handed over at 61 s, and the
// comparison at 121 s waited for it to land.
TEST(PersistentFilesE2E, ChangesReachTheDiskWithinAMinuteInALongWait) {
    struct Case {
        const char* name;
        const char* wait;
        const char* input;
        bool marks;  // the wait ends and the game marks it; the idle one never ends
        WaitAsset asset = WaitAsset::None;
    };
    const Case cases[] = {
        {"a click wait clicked after 75 s", "い@\n", "77000 click 10 10\n", true},
        {"a click wait timed to 75 s", "autoclick 75000\nい@\n", "", true},
        {"a button wait clicked after 75 s", "btnwait %1\n", "77000 click 10 10\n", true},
        {"the button table's wait right-clicked after 75 s",
         "lsp 3, \":c/2;>80,20,#ff0000#00ff00\", 100, 100\nbsp 3\nbexec $1\n", "77000 rclick\n", true},
        {"a click wait nobody ends", "い@\n", "", false},
        {"wait 75 s", "wait 75000\n", "", true},
        {"delay 75 s", "delay 75000\n", "", true},
        {"the script timer's wait of 75 s", "resettimer\nwaittimer 75000\n", "", true},
        {"a sprite's wait for a last cell that is days away",
         "lsp 3, \":c/2,100000000,1;>80,20,#ff0000#00ff00\", 100, 100\nspwait 3\n", "", false},
        {"a left-or-right click wait clicked after 75 s", "lrclick\n", "77000 click 10 10\n", true},
        {"a choice taken after 75 s", "selnum %1, \"一\", \"二\"\n", "77000 key DOWN\n77200 key RETURN\n", true},
        {"a looping movie clicked after 75 s", "movie \"op.avi\", loop, click\n", "77000 click 10 10\n", true,
         WaitAsset::Movie},
        {"the lookback view nobody leaves", "い@\n", "3000 wheel up\n", false},
        {"the hidden text window nobody brings back", "systemcall windowerase\n", "", false},
        {"the save menu nobody leaves", "systemcall save\n", "", false},
        {"a text field nobody leaves", "textfield $1,0,0,100,20,8,16,0\n", "", false},
        {"a yes/no box answered after 75 s", "yesnobox %1,\"終わる？\",\"確認\"\n", "77000 answer yes\n", true},
        {"a message box answered after 75 s", "mesbox \"お知らせ\",\"確認\"\n", "77000 answer ok\n", true},
        {"a text dialog answered after 75 s", "inputstr $1,\"名前は？\",10,0\n", "3000 type abc\n77000 answer ok\n",
         true},
        {"a loop of short waits nobody ends", "*idle\nwait 20\ngoto *idle\n", "", false},
        {"a loop of short button-table waits nobody ends", "*menu\nbtime 20\nbexec $1\ngoto *menu\n", "", false},
        {"a loop of one-second fades nobody ends", "*fade\nbg \"#ff0000\",10,1000\nbg \"#0000ff\",10,1000\ngoto *fade\n",
         "", false},
        {"a Lua loop of events, updates and short sleeps nobody ends",
         "luastr \"repeat ZTUpdate() ZTSleep(16) until ZTDoEvents()\"\n", "", false, WaitAsset::Lua},
        {"a Lua loop of sleeps nobody ends", "luastr \"while true do ZTSleep(20) end\"\n", "", false, WaitAsset::Lua},
        {"the utility plug-in's text field nobody leaves",
         "luastr \"ZL_bind('ZTFennick.dll', 'textfield', 'textfield') textfield('', 20, 150, 200, 30)\"\n", "", false,
         WaitAsset::Lua},
        {"the streaming plug-in's play of a long sound that waits for its end",
         "exec_dll \"ZentrelDS.dll/PLAYEXWAIT|w|long.wav|0|10000|0|0\"\n", "", false, WaitAsset::LongSound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder game;
        WriteWaitAsset(game, c.asset);
        WriteGame(game, "globalon\nkidokuskip\n", "mov %10, 1\nあ@\nmov %10, 2\n" + std::string(c.wait) + kMarkAndSpin);
        const std::string script = game.ReadBytes("0.txt");
        const auto onDisk = [&] {
            return FirstGlobal(game.ReadBytes("gloval.sav")) == 2 &&
                   MarkedRead(game.ReadBytes("kidoku.dat"), script, "mov %10, 2");
        };
        const KilledRun killed =
            RunUntilKilled(game, "2000 click 10 10\n" + std::string(c.input) + "130000 shot late\n", [&] {
                return ((!c.marks || game.Exists("mark.csv")) && onDisk()) || (!c.marks && game.Exists("late.png"));
            });
        EXPECT_TRUE(killed.reached) << "the game did not get there";
        EXPECT_EQ(killed.run.exitCode, 137) << killed.run.err;
        EXPECT_TRUE(onDisk());
    }
}

// A persistent file that cannot be written (a folder or a FIFO nobody reads at its name) is
// told to the player once a run, as a slot that cannot be written is, though the game tries it
// again at each minute and at the end; the game goes on, and the other files are written.
TEST(PersistentFilesE2E, AFileThatCannotBeWrittenIsToldOnce) {
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> make;
    };
    const Case cases[] = {
        {"a folder", [](const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0; }},
        {"a FIFO nobody reads", [](const std::string& path) { return ::mkfifo(path.c_str(), 0644) == 0; }},
    };
    const std::string told = "エラー: セーブファイルを書き込めませんでした。\ngloval.sav";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder game;
        ASSERT_TRUE(c.make(game.Path() + "/gloval.sav"));
        WriteGame(game, "globalon\n", "mov %10, 1\nwait 70000\nmov %10, 2\nwait 70000\n");
        RunOptions options;
        options.timeLimitMs = 300000;
        const RunResult run = RunEngine(game, options);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        size_t times = 0;
        for (size_t at = run.err.find(told); at != std::string::npos; at = run.err.find(told, at + 1)) ++times;
        EXPECT_EQ(times, 1u) << run.err;
        EXPECT_TRUE(game.Exists("envdata"));
    }
}

// A save or a load, through the right-click menu's slot list or by the script, writes the
// persistent files at once, though a wait wrote them less than a minute before: a kill right
// after finds the global there. A loaded game goes on at the slot's save point, where %10, a
// global, sends it to the mark; %11, another, keeps the script's load from saving again there.
TEST(PersistentFilesE2E, SavesAndLoadsWriteTheGlobalsAtOnce) {
    struct Case {
        const char* name;
        std::string body;
        std::string input;
    };
    const std::string menuBody = "savegame 1\nif %10 = 2 goto *loaded\nmov %10, 1\nあ@\nmov %10, 2\nい@\n*loaded\n";
    const std::string openMenu = "2000 click 10 10\n2500 rclick\n";
    const std::string chooseFirstSlotAndGoOn = "3000 click 320 110\n3200 click 250 280\n3500 click 10 10\n";
    const Case cases[] = {
        {"the menu's save", menuBody, openMenu + "2700 click 320 220\n" + chooseFirstSlotAndGoOn},  // セーブ
        {"the menu's load", menuBody, openMenu + "2700 click 320 250\n" + chooseFirstSlotAndGoOn},  // ロード
        {"savegame", "mov %10, 1\nあ@\nmov %10, 2\nsavegame 1\n", "2000 click 10 10\n"},
        {"loadgame",
         "if %11 = 0 savegame 1\nmov %11, 1\nif %10 = 2 goto *loaded\nmov %10, 1\nあ@\nmov %10, 2\nloadgame 1\n"
         "*loaded\n",
         "2000 click 10 10\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder game;
        WriteGame(game, "globalon\nrmenu \"セーブ\",save,\"ロード\",load\nsavenumber 12\n", c.body + kMarkAndSpin);
        const KilledRun killed = RunUntilKilled(game, c.input, [&] { return game.Exists("mark.csv"); });
        ASSERT_TRUE(killed.reached) << killed.run.err;
        EXPECT_EQ(killed.run.exitCode, 137) << killed.run.err;
        EXPECT_EQ(FirstGlobal(game.ReadBytes("gloval.sav")), 2);
    }
}

// A game that ends in its definition block, before the player's files are read, leaves them as
// they are, byte for byte: by `end`, by SIGTERM in a loop there, or at the time limit in that
// loop (on the real clock, which the loop does not stop). The first run leaves a global, a
// passed label, read lines and the click-by-page setting.
TEST(PersistentFilesE2E, AnEndBeforeThePlayersFilesAreReadLeavesThemAlone) {
    enum class End { Script, Signal, TimeLimit };
    struct Case {
        const char* name;
        std::string defineEnd;
        End end;
        int exitCode;
    };
    const Case cases[] = {
        {"end", "end\n", End::Script, 0},
        {"SIGTERM", kMarkAndSpin, End::Signal, 0},
        {"the time limit", kMarkAndSpin, End::TimeLimit, 3},
    };
    const char* const files[] = {"gloval.sav", "kidoku.dat", "Zentllog.dat", "envdata"};
    const std::string define = "globalon\nlabellog\nkidokuskip\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder game;
        WriteGame(game, define, "mov %10, 7\nmenu_click_page\ngoto *scene\n*scene\n");
        const RunResult first = RunEngine(game);
        ASSERT_EQ(first.exitCode, 0) << first.err;
        std::vector<std::string> before;
        for (const char* file : files) before.push_back(game.ReadBytes(file));
        WriteGame(game, define + c.defineEnd, "");
        RunOptions realClock;
        realClock.virtualClock = false;
        realClock.timeLimitMs = 4000;
        realClock.killAfterSeconds = 120;
        const auto marked = [&] { return game.Exists("mark.csv"); };
        const RunResult run = c.end == End::Signal
                                  ? RunUntilKilled(game, "", marked, SIGTERM).run
                                  : RunEngine(game, c.end == End::TimeLimit ? realClock : RunOptions{});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        for (size_t i = 0; i < std::size(files); ++i) {
            EXPECT_FALSE(before[i].empty()) << files[i];
            EXPECT_EQ(game.ReadBytes(files[i]), before[i]) << files[i];
        }
    }
}

// Killed in the middle of its writing, the game leaves a whole "gloval.sav" that holds at least
// what was seen landing: the writer thread replaces the file in one step. The game raises %10
// at every wait, and its waits are a minute apart, so each one writes. Each landing replaces
// the file, so its inode changes; the kill comes once a few have landed.
TEST(PersistentFilesE2E, KillingTheGameLosesNothingThatWasWritten) {
    GameFolder game;
    WriteGame(game, "globalon\n", "*loop\nadd %10, 1\nあ@\ngoto *loop\n");
    std::string input;
    for (int i = 0; i < 20000; ++i) input += std::to_string(2000 + 61000 * i) + " click 10 10\n";
    const std::string path = game.Path() + "/gloval.sav";
    int landed = 0;
    int32_t seen = 0;
    ino_t last = 0;
    const KilledRun killed = RunUntilKilled(game, input, [&] {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && st.st_ino != last) {
            last = st.st_ino;
            ++landed;
            seen = std::max(seen, FirstGlobal(game.ReadBytes("gloval.sav")));
        }
        return landed >= 5;
    });
    EXPECT_TRUE(killed.reached) << "the game did not write as often as asked";
    EXPECT_EQ(killed.run.exitCode, 137) << killed.run.err;
    const std::string globals = game.ReadBytes("gloval.sav");
    EXPECT_EQ(globals.size(), 50u);
    EXPECT_GE(FirstGlobal(globals), std::max(seen, 1));
}

TEST(PersistentFilesE2E, DebugLogTracesEachCommandWithItsLine) {
    GameFolder game;
    WriteGame(game, "", "debuglog 1\nmov %1, 2 : add %1, 3\ndebuglog 0\nmov %2, 1\n");
    RunResult run = RunEngine(game);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(game.ReadBytes("debuglog.txt"),
              Cp932("0.txt line:6 命令:mov\r\n> mov %1, 2 : add %1, 3\n\r\n"
                    "0.txt line:6 命令:add\r\n> mov %1, 2 : add %1, 3\n\r\n"
                    "0.txt line:7 命令:debuglog\r\n> debuglog 0\n\r\n"));
}

// Each value a command reads (a variable, an array element, an alias, a bracketed value) is
// traced below the command while commands are traced.
TEST(PersistentFilesE2E, DebugLogTracesTheValuesCommandsRead) {
    GameFolder game;
    WriteGame(game, "createdebugwindow\nnumalias ten,10\ndim ?0[3]\n",
              "mov %1, 5 : mov $2, \"あ\" : mov ?0[1], 4\n"
              "debuglog 1\n"
              "mov %3, %1 + ten + [2] + ?0[1] : mov $4, $2\n"
              "debuglog 0\n");
    RunResult run = RunEngine(game);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(game.ReadBytes("debuglog.txt"),
              Cp932("0.txt line:10 命令:mov\r\n> mov %3, %1 + ten + [2] + ?0[1] : mov $4, $2\n\r\n"
                    "数字変数%1へアクセス：値5\r\n"
                    "エイリアスtenへアクセス：値10\r\n"
                    "[]内の式の値2\r\n"
                    "配列変数?0へアクセス：値4\r\n"
                    "0.txt line:10 命令:mov\r\n> mov %3, %1 + ten + [2] + ?0[1] : mov $4, $2\n\r\n"
                    "文字列変数$2へアクセス：値\"あ\"\r\n"
                    "0.txt line:11 命令:debuglog\r\n> debuglog 0\n\r\n"));
}

// A statement read before is traced like the first time it was read: the values its
// expressions read, also those taken from their decoded form.
TEST(PersistentFilesE2E, DebugLogTracesTheValuesOfAStatementReadBefore) {
    GameFolder game;
    WriteGame(game, "",
              "for %1 = 1 to 2\n"
              "mov %3, %1 * 2\n"
              "if %1 = 1 debuglog 1\n"
              "next\n"
              "debuglog 0\n");
    RunResult run = RunEngine(game);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(game.ReadBytes("debuglog.txt"),
              Cp932("0.txt line:8 命令:next\r\n> next\n\r\n"
                    "0.txt line:6 命令:mov\r\n> mov %3, %1 * 2\n\r\n"
                    "数字変数%1へアクセス：値2\r\n"
                    "0.txt line:7 命令:if\r\n> if %1 = 1 debuglog 1\n\r\n"
                    "数字変数%1へアクセス：値2\r\n"
                    "0.txt line:8 命令:next\r\n> next\n\r\n"
                    "0.txt line:9 命令:debuglog\r\n> debuglog 0\n\r\n"));
}

}  // namespace
}  // namespace e2e
