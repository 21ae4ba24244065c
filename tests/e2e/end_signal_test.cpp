#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/midi_renderer.h"
#include "tests/audio/sound_files.h"
#include "tests/e2e/captured_mix.h"
#include "tests/e2e/game_runner.h"
#include "tests/sound/midi_fixtures.h"

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The engine's standard input: a pipe this program holds open and never writes to, as a
// terminal nobody types in.
int SilentInput() {
    static const int readEnd = [] {
        int ends[2] = {-1, -1};
        return ::pipe2(ends, O_CLOEXEC) == 0 ? ends[0] : -1;  // the write end stays open, unwritten
    }();
    return readEnd;
}

// The engine started in the background on the game, with its own lock folder, no time limit
// that could end it first, its message boxes in the game's ".stderr" and a silent pipe for its
// standard input. With a real window it runs on a virtual X display, and the process to
// signal is the engine itself, not the display's starter: it writes its process id into the
// game's ".pid" first. Headless, `flags` go before the game's folder. `output`, when given, is
// the engine's standard output. Headless runs may take the real clock.
pid_t StartEngine(const GameFolder& game, bool realWindow = false, const std::vector<std::string>& flags = {},
                  int output = -1, bool virtualClock = true) {
    const std::string lock = "XDG_RUNTIME_DIR=" + game.Path();
    std::vector<std::string> args = {ZENT_BINARY, "--headless"};
    if (virtualClock) args.push_back("--virtual-clock");
    args.insert(args.end(), flags.begin(), flags.end());
    args.push_back(game.Path());
    if (realWindow)
        args = {
            "xvfb-run",        "-a",       "sh", "-c", "echo $$ >\"$0/.pid\"; exec \"$@\"", game.Path(), ZENT_BINARY,
            "--virtual-clock", game.Path()};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> settings = {lock, "SDL_AUDIODRIVER=dummy", "SDL_RENDER_DRIVER=software"};
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0 && std::strncmp(*e, "SDL_", 4) != 0) env.push_back(*e);
    for (std::string& setting : settings) env.push_back(setting.data());
    env.push_back(nullptr);
    const std::string errPath = game.Path() + "/.stderr";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (SilentInput() >= 0) posix_spawn_file_actions_adddup2(&files, SilentInput(), STDIN_FILENO);
    if (output >= 0) posix_spawn_file_actions_adddup2(&files, output, STDOUT_FILENO);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&files);
    return failed ? -1 : pid;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const Clock::time_point end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The exit status once the engine has ended, or -1 when it is still running after `limit`
// (it is then killed, so that no test leaves it behind).
int ExitStatusWithin(pid_t pid, std::chrono::milliseconds limit) {
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Deadlines for a machine many times slower than a developer's: the start, and the end that
// saves the globals (slow under the sanitizers).
constexpr std::chrono::seconds kStartDeadline{120};
constexpr std::chrono::seconds kEndDeadline{60};

// The game sets its global %200 and then runs `loop`, which writes "ready.csv" once it is
// where the signal must reach it: the script with kScriptReady, Lua with kLuaReady.
void WriteReadyGame(const GameFolder& game, const std::string& loop) {
    game.WriteScript("0.txt", "*define\nglobalon\ngame\n*start\nmov %200,7\n" + loop);
}
#define kScriptReady "csvopen \"ready.csv\",\"w\"\ncsvwrite 1\ncsvclose\n"
#define kLuaReady "io.open('ready.csv', 'w'):close() "
// Lua that the engine's hook does not reach by itself: a handler that runs inside the hook's
// error, a hook taken away or one of the script's that never returns, a long search inside C
// (its text made first, so that little runs between ready and the search), a command that runs
// for ten minutes.
#define kLuaHandlerThatNeverReturns "local function spin() while true do end end while true do xpcall(spin, spin) end"
#define kLuaHookTakenAway "debug.sethook() while true do end"
#define kLuaHookThatNeverReturns "debug.sethook(function() while true do end end, '', 1000) while true do end"
#define kLuaSearchText "local text, pattern = ('a'):rep(100000), ('.-'):rep(8) .. 'b' "
#define kLuaLongSearch "string.find(text, pattern)"
#define kLuaLongCommand "os.execute('sleep 600')"

std::string SavedFirstGlobal(const GameFolder& game) { return game.ReadBytes("gloval.sav").substr(0, 4); }

// Sends `signalNumber` once the game has written "ready.csv", then expects the end a signal
// makes: exit code 0, the global saved, nothing said.
void ExpectSignalEndsTheGame(const GameFolder& game, pid_t pid, int signalNumber = SIGTERM) {
    const bool ready = WaitFor([&] { return game.Exists("ready.csv"); }, kStartDeadline);
    if (ready) kill(pid, signalNumber);
    const int code = ExitStatusWithin(pid, ready ? kEndDeadline : std::chrono::seconds(0));
    ASSERT_TRUE(ready);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(SavedFirstGlobal(game), std::string("\x07\0\0\0", 4));
    EXPECT_EQ(game.ReadBytes(".stderr"), "");
}

// SIGTERM, SIGINT and SIGHUP end the engine as destroying its window does, without a question: the
// global variables are saved and the exit code is 0. This holds in a loop that never waits as
// well as in a click wait, and inside a Lua chunk that never returns to the engine, even one
// that catches every error it meets, takes the hook away or waits inside a call into C.
TEST(EndSignalE2E, TermAndIntEndTheGameAndSaveItsGlobals) {
    struct Case {
        const char* name;
        int signalNumber;
        const char* loop;
    };
    const Case cases[] = {
        {"SIGTERM in a loop without a wait", SIGTERM, kScriptReady "*l\ngoto *l\n"},
        {"SIGINT in a loop without a wait", SIGINT, kScriptReady "*l\ngoto *l\n"},
        {"SIGHUP in a loop without a wait", SIGHUP, kScriptReady "*l\ngoto *l\n"},
        {"SIGTERM in a click wait", SIGTERM, kScriptReady "*l\nあ@\ngoto *l\n"},
        {"SIGTERM in a Lua loop", SIGTERM, "luastr \"" kLuaReady "while true do end\"\n"},
        {"SIGINT in a Lua loop that catches errors", SIGINT,
         "luastr \"" kLuaReady "while true do pcall(function() while true do end end) end\"\n"},
        {"SIGTERM in a Lua loop that turned the compiler on", SIGTERM,
         "luastr \"" kLuaReady "jit.on() while true do end\"\n"},
        {"SIGTERM after Lua read standard input", SIGTERM, "luastr \"" kLuaReady "io.read() while true do end\"\n"},
        {"SIGTERM in an xpcall handler that never returns", SIGTERM,
         "luastr \"" kLuaReady kLuaHandlerThatNeverReturns "\"\n"},
        {"SIGTERM after Lua took the hook away", SIGTERM, "luastr \"" kLuaReady kLuaHookTakenAway "\"\n"},
        {"SIGTERM in a hook of the script's that never returns", SIGTERM,
         "luastr \"" kLuaReady kLuaHookThatNeverReturns "\"\n"},
        {"SIGTERM in a long pattern search", SIGTERM, "luastr \"" kLuaSearchText kLuaReady kLuaLongSearch "\"\n"},
        {"SIGTERM in a command Lua runs", SIGTERM, "luastr \"" kLuaReady kLuaLongCommand "\"\n"},
    };
    for (const Case& c : cases) {
        GameFolder game;
        game.WriteBytes("ztlua.dll", "");
        WriteReadyGame(game, c.loop);
        SCOPED_TRACE(c.name);
        const pid_t pid = StartEngine(game);
        ASSERT_GT(pid, 0);
        ExpectSignalEndsTheGame(game, pid, c.signalNumber);
    }
}

// The engine's standard output is a pipe whose reader has gone: a Lua print larger than any
// buffer fails as a write, and the game goes on to its `end`, its globals saved.
TEST(EndSignalE2E, APrintToAClosedOutputFailsAsAWrite) {
    GameFolder game;
    game.WriteBytes("ztlua.dll", "");
    WriteReadyGame(game, "luastr \"print(('x'):rep(1000000))\"\nend\n");
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[0]);
    const pid_t pid = StartEngine(game, false, {}, ends[1]);
    ::close(ends[1]);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(ExitStatusWithin(pid, kStartDeadline), 0);
    EXPECT_EQ(SavedFirstGlobal(game), std::string("\x07\0\0\0", 4));
    EXPECT_EQ(game.ReadBytes(".stderr"), "");
}

// A tilt-shift of radius 4000 across a sprite 16384 pixels wide is minutes of work inside the
// effects plug-in. The end signal reaches it between rows: the effect is given up and the
// engine ends as it does anywhere else.
TEST(EndSignalE2E, TermEndsALongEffectOfThePlugIn) {
    GameFolder game;
    game.WriteScript("0.txt", "*define\nglobalon\nsetlayer 0, 0, \"ZTMorrow.dll\"\ngame\n*start\nmov %200,7\n"
                              "lsp 5, \":c;>16384,256,#ff0000#00ff00\", 0, 0\n" kScriptReady
                              "layermessage 0, \"[5]tilt@4000\"\nend\n");
    const pid_t pid = StartEngine(game);
    ASSERT_GT(pid, 0);
    ExpectSignalEndsTheGame(game, pid);
}

// Writing a sprite of 4096 x 4096 pixels as a PNG file takes seconds. The end signal reaches
// the encoding between rows: nothing is written, and the file already at the name stays whole.
TEST(EndSignalE2E, TermGivesUpThePlugInsPictureOutput) {
    GameFolder game;
    game.WriteBytes("big.png", "old");
    game.WriteScript("0.txt", "*define\nglobalon\nsetlayer 0, 0, \"ZTMorrow.dll\"\ngame\n*start\nmov %200,7\n"
                              "lsp 5, \":c;>4096,4096,#ff0000#00ff00\", 0, 0\n" kScriptReady
                              "layermessage 0, \"[5]output@big\"\nend\n");
    const pid_t pid = StartEngine(game);
    ASSERT_GT(pid, 0);
    ExpectSignalEndsTheGame(game, pid);
    EXPECT_TRUE(game.ReadBytes("big.png") == "old") << "the file was replaced";
}

// A process alive: neither gone nor only waiting to be reaped.
bool ProcessRuns(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const size_t nameEnd = line.rfind(')');
    return nameEnd != std::string::npos && line.size() > nameEnd + 2 && line[nameEnd + 2] != 'Z';
}

// Starts the game, sends SIGTERM once a command of its Lua has written the process id of the
// sleep it started into "started.pid", then expects the end a signal makes and the sleep gone.
void ExpectTermEndsTheGameAndItsSleep(const GameFolder& game) {
    const pid_t pid = StartEngine(game);
    ASSERT_GT(pid, 0);
    const auto started = [&] {
        const std::string text = game.Exists("started.pid") ? game.ReadBytes("started.pid") : "";
        return !text.empty() && text.back() == '\n';
    };
    const bool ready = WaitFor(started, kStartDeadline);
    if (ready) kill(pid, SIGTERM);
    const int code = ExitStatusWithin(pid, ready ? kEndDeadline : std::chrono::seconds(0));
    ASSERT_TRUE(ready);
    const pid_t sleeper = std::atoi(game.ReadBytes("started.pid").c_str());
    const bool sleeperEnded = WaitFor([&] { return !ProcessRuns(sleeper); }, kEndDeadline);
    if (!sleeperEnded) kill(sleeper, SIGKILL);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(SavedFirstGlobal(game), std::string("\x07\0\0\0", 4));
    EXPECT_TRUE(sleeperEnded);
}

// The end asked while Lua runs a command ends the command too, with what it started in the
// background: nothing of the game runs on after the engine.
TEST(EndSignalE2E, TermEndsTheCommandLuaRunsWithWhatItStarted) {
    GameFolder game;
    game.WriteBytes("ztlua.dll", "");
    WriteReadyGame(game, "luastr \"os.execute('sleep 600 & echo $! >started.pid; wait')\"\n");
    ExpectTermEndsTheGameAndItsSleep(game);
}

// A command Lua started through a pipe runs on while the game plays; the end of the engine ends
// it with the engine, as it ends os.execute's, whether the command still leads its group or
// left what it started running behind it. Lua blocked on the pipe, reading what the command
// never writes or writing more than it reads, is ended by the watch, which ends the command too.
TEST(EndSignalE2E, TermEndsTheCommandsOfLuasPipes) {
    const char* const chunks[] = {
        "pipe = io.popen('echo $$ >started.pid; exec sleep 600')",
        "pipe = io.popen('sleep 600 & echo $! >started.pid')",
        "io.popen('echo $$ >started.pid; exec sleep 600'):read('*a')",
        "io.popen('echo $$ >started.pid; exec sleep 600', 'w'):write(('x'):rep(1000000))",
    };
    for (const char* chunk : chunks) {
        SCOPED_TRACE(chunk);
        GameFolder game;
        game.WriteBytes("ztlua.dll", "");
        WriteReadyGame(game, std::string("luastr \"") + chunk + "\"\n*l\ngoto *l\n");
        ExpectTermEndsTheGameAndItsSleep(game);
    }
}

// Gigabytes of junk under a movie's name keep the media libraries probing for minutes, within
// the size a movie may have. A SIGTERM then ends the open, and the engine ends as it does
// anywhere else, its globals saved.
TEST(EndSignalE2E, TermEndsASlowOpenOfAMovie) {
    GameFolder game;
    WriteReadyGame(game, kScriptReady "mpegplay \"slow.mp3\",1\n*l\ngoto *l\n");
    game.WriteBytes("slow.mp3", "");
    std::filesystem::resize_file(game.Path() + "/slow.mp3", uint64_t{3} << 30);
    const pid_t pid = StartEngine(game);
    ASSERT_GT(pid, 0);
    ExpectSignalEndsTheGame(game, pid);
}

// Ogg music whose last page lies behind a long stretch of nothing, looped over by the game
// through the shipped Ogg player, the shipped decoder and the streaming audio plug-in: opening
// it scans back from the end, each step over all it has passed again. Within the size a sound
// may have the scan gives up as soon as it has read the file twice over (or at an end
// signal); a file of gigabytes is refused before any scan. A SIGTERM then ends the engine as
// it does anywhere else, its globals saved.
TEST(EndSignalE2E, TermEndsTheScanOfALongOgg) {
    constexpr uint64_t kWithinBound = uint64_t{128} << 20, kGigabytes = uint64_t{3} << 30;
    const struct {
        const char* library;
        const char* open;
        uint64_t size;
    } cases[] = {{"ztogg2.dll", "bgm \"slow.ogg\"\n", kWithinBound},
                 {"oggdec.dll", "dwave 1,\"slow.ogg\"\n", kGigabytes},
                 {"", "exec_dll \"ZentrelDS.dll/PLAYEX|a|slow.ogg|0|10000|0|0\"\n", kWithinBound},
                 {"", "exec_dll \"ZentrelDS.dll/PLAYEX|a|slow.ogg|0|10000|0|0\"\n", kGigabytes}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.open << c.size << " bytes");
        GameFolder game;
        if (*c.library) game.WriteBytes(c.library, "");
        game.WriteBytes("slow.ogg", zentrel::test::EncodeOgg(22050));
        std::filesystem::resize_file(game.Path() + "/slow.ogg", c.size);
        // Ready once the first open is over, so that the signal finds the engine in the next.
        WriteReadyGame(game, "*l\n" + std::string(c.open) + kScriptReady "goto *l\n");
        const pid_t pid = StartEngine(game);
        ASSERT_GT(pid, 0);
        ExpectSignalEndsTheGame(game, pid);
    }
}

// A song of days is rendered as it plays, not before: the game goes on at once, its first
// note sounding, and SIGTERM ends it as anywhere else.
TEST(EndSignalE2E, TermEndsAGameWhileASongOfDaysPlays) {
    if (platform::GeneralMidiSoundFont().empty()) GTEST_SKIP() << "no General MIDI sound font installed";
    GameFolder game;
    game.WriteBytes("days.mid", zent::test::DaysLongMidi());
    WriteReadyGame(game, "play \"days.mid\"\nwaittimer 1000\n" kScriptReady "*l\nあ@\ngoto *l\n");
    const pid_t pid = StartEngine(game, false, {"--audio-out", game.Path() + "/mix.wav"});
    ASSERT_GT(pid, 0);
    ExpectSignalEndsTheGame(game, pid);
    if (::testing::Test::HasFatalFailure()) return;
    const CapturedMix mix(game.ReadBytes("mix.wav"));
    EXPECT_LT(mix.FirstLoudFrame(0, 1000), mix.Frames()) << "the song's first note sounded";
}

// Fifteen megabytes of notes within the size a song may have, all at one tick or spread over a
// hundred: the synthesiser takes them a few hundred at a time while the song plays, not all
// at once on the main thread when `play` opens it, nor all in one piece of the worker under
// the lock that the end takes. The signal comes two seconds into the work; the engine ends
// as it does anywhere else, its globals saved.
TEST(EndSignalE2E, TermEndsAGameWhileADenseSongIsRendered) {
    if (platform::GeneralMidiSoundFont().empty()) GTEST_SKIP() << "no General MIDI sound font installed";
    constexpr uint32_t kNotes = 5'000'000;
    for (const uint32_t ticks : {0u, 100u}) {
        SCOPED_TRACE(testing::Message() << "notes over " << ticks << " ticks");
        GameFolder game;
        game.WriteBytes("m.mid", zent::test::DenseMidi(kNotes, ticks));
        WriteReadyGame(game, kScriptReady "play \"m.mid\"\n*l\nあ@\ngoto *l\n");
        const pid_t pid = StartEngine(game);
        ASSERT_GT(pid, 0);
        const bool ready = WaitFor([&] { return game.Exists("ready.csv"); }, kStartDeadline);
        if (ready) std::this_thread::sleep_for(std::chrono::seconds(2));
        ExpectSignalEndsTheGame(game, pid);
    }
}

// The capture's pipe has a reader that paused (a paused encoder) and takes nothing once the
// pipe is full: the mixer does not wait on it for long, so the game reaches its lines on the
// virtual clock, one SIGTERM ends it with its globals saved, and the capture that could not be
// written is reported.
TEST(EndSignalE2E, TermEndsAGameWhoseCaptureReaderPaused) {
    GameFolder game;
    WriteReadyGame(game, "wait 1000\n" kScriptReady "*l\nwait 1000\ngoto *l\n");
    const std::string pipe = game.Path() + "/take.wav";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int pausedReader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(pausedReader, 0);
    const pid_t pid = StartEngine(game, false, {"--audio-out", pipe});
    ASSERT_GT(pid, 0);
    const bool ready = WaitFor([&] { return game.Exists("ready.csv"); }, kStartDeadline);
    if (ready) kill(pid, SIGTERM);
    const int code = ExitStatusWithin(pid, ready ? kEndDeadline : std::chrono::seconds(0));
    ::close(pausedReader);
    ASSERT_TRUE(ready);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(SavedFirstGlobal(game), std::string("\x07\0\0\0", 4));
    EXPECT_EQ(game.ReadBytes(".stderr"),
              "zent: cannot write the audio file " + pipe + ": nothing was taken for 3 seconds\n");
}

// A data file and a capture the game left open are kept at a signal's end as at `end`: the
// capture whole, its one frame written and its second position an empty frame.
TEST(EndSignalE2E, TermKeepsTheDataFileAndTheCaptureLeftOpen) {
    GameFolder game;
    game.WriteScript("0.txt",
                     ";$S50,30\n*define\nglobalon\ngame\n*start\nmov %200,7\n"
                     "csvopen \"d.csv\",\"w\"\ncsvwrite 1,\"a\"\naviwriteopen \"cap.avi\",10,2\naviwrite 0\n"
                     "filecreate \"ready.csv\"\n*l\nwait 1000\ngoto *l\n");
    const pid_t pid = StartEngine(game);
    ASSERT_GT(pid, 0);
    ExpectSignalEndsTheGame(game, pid);
    EXPECT_EQ(game.ReadBytes("d.csv"), "1,a");
    const std::string capture = game.ReadBytes("cap.avi");
    constexpr size_t kHeaders = 242, kFrame = 8 + 152 * 30, kEmptyFrame = 8, kIndex = 8 + 2 * 16;
    ASSERT_EQ(capture.size(), kHeaders + kFrame + kEmptyFrame + kIndex);
    EXPECT_EQ(capture.substr(0, 4), "RIFF");
    EXPECT_EQ(capture.substr(kHeaders + kFrame + kEmptyFrame, 4), "idx1");
}

// The pipe at a file the engine writes, or at a save slot, has a reader that holds it open and
// takes nothing, its buffer full. A write into it gives up once nothing was taken for a few
// seconds and is reported as a file that could not be written; the game goes on, one SIGTERM ends
// it, and its other files are written.
TEST(EndSignalE2E, TermEndsAGameWhosePipeReaderTakesNothing) {
    const struct {
        const char* file;
        std::string before;
        bool globalsWritten;
    } cases[] = {{"gloval.sav", "", false}, {"save1.dat", "savegame 1\n", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        GameFolder game;
        WriteReadyGame(game, c.before + kScriptReady "*l\nwait 1000\ngoto *l\n");
        const std::string pipe = game.Path() + "/" + c.file;
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        const int pausedReader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const int filler = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(pausedReader, 0);
        ASSERT_GE(filler, 0);
        const std::string piece(4096, 'f');
        while (::write(filler, piece.data(), piece.size()) > 0) {
        }
        const pid_t pid = StartEngine(game);
        ASSERT_GT(pid, 0);
        const bool ready = WaitFor([&] { return game.Exists("ready.csv"); }, kStartDeadline);
        if (ready) kill(pid, SIGTERM);
        const int code = ExitStatusWithin(pid, ready ? kEndDeadline : std::chrono::seconds(0));
        ::close(filler);
        ::close(pausedReader);
        ASSERT_TRUE(ready);
        EXPECT_EQ(code, 0);
        const std::string err = game.ReadBytes(".stderr");
        EXPECT_NE(err.find("エラー: セーブファイルを書き込めませんでした。\n" + std::string(c.file)), std::string::npos)
            << err;
        EXPECT_TRUE(game.Exists("envdata"));
        if (c.globalsWritten) {
            EXPECT_EQ(SavedFirstGlobal(game), std::string("\x07\0\0\0", 4));
        }
    }
}

// Lua that the end request never reaches is ended by the watch, where no exit handler runs:
// the capture is put in place whole all the same, with nothing left beside it.
TEST(EndSignalE2E, TheWatchsEndPutsTheCaptureInPlace) {
    GameFolder game;
    game.WriteBytes("ztlua.dll", "");
    WriteReadyGame(game, "wait 500\nluastr \"" kLuaReady kLuaHookTakenAway "\"\n");
    const pid_t pid = StartEngine(game, false, {"--audio-out", game.Path() + "/mix.wav"});
    ASSERT_GT(pid, 0);
    ExpectSignalEndsTheGame(game, pid);
    if (::testing::Test::HasFatalFailure()) return;
    const CapturedMix mix(game.ReadBytes("mix.wav"));
    EXPECT_TRUE(mix.IsWholeFileOf(500)) << mix.Bytes().size() << " bytes, header naming " << mix.DataSize();
    for (const auto& entry : std::filesystem::directory_iterator(game.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".zent-"), std::string::npos) << entry.path();
}

// Music fading out on the real clock, each step of the fade ten minutes of sleep: a SIGTERM
// meanwhile waits neither for the step's end nor on the sound lock the fade of the two-part
// music held through its steps, and the engine ends as it does anywhere else, its globals saved.
TEST(EndSignalE2E, TermEndsTheGameDuringAFadeOfTheMusic) {
    const struct {
        const char* name;
        const char* play;
        const char* stop;
    } cases[] = {{"two-part music", "loopbgm \"a.wav\",\"b.wav\"\n", "loopbgmstop\n"},
                 {"music", "bgm \"a.wav\"\n", "bgmstop\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder game;
        game.WriteBytes("a.wav", zentrel::test::ToneFrames(44100));
        game.WriteBytes("b.wav", zentrel::test::ToneFrames(44100));
        WriteReadyGame(game, std::string(c.play) + "bgmfadeout 60000000\n" kScriptReady + c.stop + "end\n");
        const pid_t pid = StartEngine(game, false, {}, -1, false);
        ASSERT_GT(pid, 0);
        ExpectSignalEndsTheGame(game, pid);
    }
}

// The window menu's 終了 and the time limit end a fade of the two-part music on the real clock as
// well: the menu's command is taken at the fade's next step, the time limit as it passes.
TEST(EndSignalE2E, TheMenusEndAndTheTimeLimitEndAFadeOfTheMusic) {
    const struct {
        const char* name;
        const char* fadeMs;
        const char* input;
        unsigned limitMs;
        int exitCode;
    } cases[] = {{"終了 from the window menu", "60000", "2000 menu 40001\n2000 answer yes\n", 60000, 0},
                 {"the time limit", "60000000", "", 3000, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder game;
        game.WriteBytes("a.wav", zentrel::test::ToneFrames(44100));
        game.WriteBytes("b.wav", zentrel::test::ToneFrames(44100));
        WriteReadyGame(game, std::string("loopbgm \"a.wav\",\"b.wav\"\nbgmfadeout ") + c.fadeMs +
                                 "\nloopbgmstop\nend\n");
        RunOptions options;
        options.virtualClock = false;
        options.timeLimitMs = c.limitMs;
        options.killAfterSeconds = 120;
        const RunResult run = RunEngineWithInput(game, c.input, options);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(SavedFirstGlobal(game), std::string("\x07\0\0\0", 4));
    }
}

// A message box in a real window is shown by a helper process the engine waits for; the
// signal takes the box away and the engine ends as it ends anywhere else.
TEST(EndSignalE2E, TermEndsTheGameWhileAMessageBoxIsOpen) {
    if (!XvfbAvailable()) GTEST_SKIP() << "no virtual X display";
    GameFolder game;
    WriteReadyGame(game, kScriptReady "mesbox \"text\",\"caption\"\nmov %200,8\nend\n");
    const pid_t starter = StartEngine(game, true);
    ASSERT_GT(starter, 0);
    const bool ready = WaitFor([&] { return game.Exists("ready.csv"); }, kStartDeadline);
    const pid_t engine = ready ? std::atoi(game.ReadBytes(".pid").c_str()) : 0;
    if (engine > 0) kill(engine, SIGTERM);
    const int code = ExitStatusWithin(starter, engine > 0 ? kEndDeadline : std::chrono::seconds(0));
    if (engine > 0 && code < 0) kill(engine, SIGKILL);  // the display's starter is gone, the engine not
    ASSERT_GT(engine, 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(SavedFirstGlobal(game), std::string("\x07\0\0\0", 4)) << "the box took no answer";
}

// On the real clock nothing waits in these loops for the time to be looked at, and still the
// time limit ends each of them (exit code 3), Lua's long calls into C as well. The limit leaves the start time to reach
// the loop on a slow machine. A box nobody answers under a virtual display ends at the limit as well, on either clock:
// waiting for the box lets the virtual one move.
TEST(EndSignalE2E, TheTimeLimitEndsRunsThatNeverWait) {
    struct Case {
        const char* name;
        const char* script;
        bool realWindow;
        bool virtualClock;
        unsigned limitMs;  // a virtual display is slow to start
    };
    const char* const box = "mesbox \"text\",\"caption\"\nend\n";
    const Case cases[] = {
        {"a script loop", "*l\nmov %1,%1+1\ngoto *l\n", false, false, 4000},
        {"a Lua loop", "luastr \"while true do end\"\n", false, false, 4000},
        {"an xpcall handler that never returns", "luastr \"" kLuaHandlerThatNeverReturns "\"\n", false, false, 4000},
        {"Lua that took the hook away", "luastr \"" kLuaHookTakenAway "\"\n", false, false, 4000},
        {"a long pattern search", "luastr \"" kLuaSearchText kLuaLongSearch "\"\n", false, false, 4000},
        {"a command Lua runs", "luastr \"" kLuaLongCommand "\"\n", false, false, 4000},
        {"a message box nobody answers", box, true, false, 12000},
        {"a message box nobody answers, on the virtual clock", box, true, true, 4000},
    };
    for (const Case& c : cases) {
        if (c.realWindow && !XvfbAvailable()) continue;
        GameFolder game;
        game.WriteBytes("ztlua.dll", "");
        game.WriteScript("0.txt", std::string("*define\ngame\n*start\n") + c.script);
        RunOptions options;
        options.virtualClock = c.virtualClock;
        options.realWindow = c.realWindow;
        options.timeLimitMs = c.limitMs;
        options.killAfterSeconds = 120;
        const RunResult run = RunEngine(game, options);
        EXPECT_EQ(run.exitCode, 3) << c.name << run.err;
    }
}

// The time limit ends the run with its code though the ":end" callback would wait for ever: for
// a click nobody gives, in a loop, in a read of a command's pipe. The end's steps have a bound of
// their own, on the virtual clock in real time as well, which a loop or a read never moves; the
// one cut there is cut as the limit cut the game, and the steps after it still run: the global
// the callback set before it waits is saved.
TEST(EndSignalE2E, TheTimeLimitEndsAnEndCallbackThatWouldWaitForEver) {
    struct Case {
        const char* name;
        const char* wait;
        bool virtualClock;
    };
    const Case cases[] = {
        {"a click wait on the virtual clock", "ZTClick()", true},
        {"a loop on the real clock", "while true do end", false},
        {"a loop on the virtual clock", "while true do end", true},
        {"a read of a command that never writes, on the virtual clock", "io.popen('exec sleep 600'):read()", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder game;
        game.WriteBytes("ztlua.dll", "");
        game.WriteScript("system.lua", "function ZTCALL_end() ZTSetIntValue(200, 9) " + std::string(c.wait) + " end\n");
        game.WriteScript("0.txt", "*define\nglobalon\nluacall end\ngame\n*start\nmov %200,7\n*l\nwait 20\ngoto *l\n");
        RunOptions options;
        options.virtualClock = c.virtualClock;
        options.timeLimitMs = 4000;
        options.killAfterSeconds = 120;
        const RunResult run = RunEngine(game, options);
        EXPECT_EQ(run.exitCode, 3) << run.err;
        EXPECT_EQ(SavedFirstGlobal(game), std::string("\x09\0\0\0", 4));
    }
}

}  // namespace
}  // namespace e2e
