#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/system/instance_lock.h"
#include "tests/e2e/captured_mix.h"
#include "tests/e2e/game_runner.h"
#include "tests/e2e/pipe_reader.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const char kHalfASecondGame[] = "*define\ngame\n*start\nwaittimer 500\nend\n";
const std::string kOldTake = "an old take, kept whole";

// A whole capture of at least `ms` of sound: its header names the sizes the file has.
void ExpectWholeCapture(const std::string& wav, uint32_t ms) {
    const CapturedMix mix(wav);
    EXPECT_TRUE(mix.IsWholeFileOf(ms)) << wav.size() << " bytes, header naming " << mix.RiffSize() << " and "
                                       << mix.DataSize();
}

// The names in `folder` other than those given: what a writer left beside its file.
std::vector<std::string> OtherNames(const std::string& folder, const std::vector<std::string>& known) {
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
    }
    return others;
}

// A copy that is refused, or a command line that is wrong, starts no run: the capture another
// take left at the name stays byte for byte, with nothing made beside it.
TEST(SoundCaptureE2E, ARunThatNeverStartsLeavesTheCaptureAtItsNameAsItWas) {
    GameFolder game;
    game.WriteScript("0.txt", kHalfASecondGame);
    const std::string lockFolder = game.Path() + "/lock";
    fs::create_directories(lockFolder);
    fs::create_directories(game.Path() + "/takes");
    game.WriteBytes("takes/take.wav", kOldTake);
    const std::vector<std::string> audioOut = {"--audio-out", game.Path() + "/takes/take.wav"};
    std::vector<std::string> missingInput = audioOut;
    missingInput.insert(missingInput.end(), {"--input", game.Path() + "/missing.txt"});
    const struct {
        const char* name;
        std::vector<std::string> args;
        bool otherCopyRuns;
        int exitCode;
    } cases[] = {
        {"another copy runs", audioOut, true, 4},
        {"the input file is missing", missingInput, false, 2},
    };
    ::setenv("XDG_RUNTIME_DIR", lockFolder.c_str(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherCopyRuns) {
            ASSERT_EQ(platform::AcquireInstanceLock("RurevIrez2"), platform::InstanceLockResult::Held);
        }
        const RunResult run = RunEngine(game, {.extraArgs = c.args, .lockFolder = lockFolder});
        if (c.otherCopyRuns) platform::ReleaseInstanceLock();
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(game.ReadBytes("takes/take.wav"), kOldTake);
        EXPECT_EQ(OtherNames(game.Path() + "/takes", {"take.wav"}), std::vector<std::string>{});
    }
    const RunResult run = RunEngine(game, {.extraArgs = audioOut, .lockFolder = lockFolder});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectWholeCapture(game.ReadBytes("takes/take.wav"), 500);
}

// The capture's write file is the engine's own kind: one a killed run left beside the capture
// is removed by the next capture there, and a player's file of any other name, however like
// a capture's it looks, is never touched.
TEST(SoundCaptureE2E, TheCaptureSweepsKilledRunsWriteFilesAndNothingElse) {
    GameFolder game;
    game.WriteScript("0.txt", kHalfASecondGame);
    const std::string killed = WriteFileOfRun("takes/take.wav", std::to_string(EndedProcess()));
    game.WriteBytes(killed, "a killed run's half");
    game.WriteBytes("takes/take.wav.part", "the player's");
    game.WriteBytes("takes/take.wav", kOldTake);
    const RunResult run = RunEngine(game, {.extraArgs = {"--audio-out", game.Path() + "/takes/take.wav"}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ExpectWholeCapture(game.ReadBytes("takes/take.wav"), 500);
    EXPECT_FALSE(game.Exists(killed));
    EXPECT_EQ(game.ReadBytes("takes/take.wav.part"), "the player's");
    EXPECT_EQ(OtherNames(game.Path() + "/takes", {"take.wav", "take.wav.part"}), std::vector<std::string>{});
}

// A link the person put at the capture's name is followed, as a shell's ">" follows it: to a
// pipe whose reader takes the capture as it is mixed, to a file in another folder that takes
// the whole capture, to a name not made yet, to a null device. The link stays a link.
TEST(SoundCaptureE2E, ALinkNamedAsTheCaptureIsWrittenThrough) {
    GameFolder game;
    game.WriteScript("0.txt", kHalfASecondGame);
    fs::create_directories(game.Path() + "/elsewhere");
    const std::string link = game.Path() + "/take.wav";
    const auto runThrough = [&](const std::string& target) {
        fs::remove(link);
        fs::create_symlink(target, link);
        const RunResult run = RunEngine(game, {.extraArgs = {"--audio-out", link}});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), target);
    };
    {
        SCOPED_TRACE("a pipe that is read");
        PipeReader reader(game.Path() + "/elsewhere/pipe");
        runThrough("elsewhere/pipe");
        const std::string got = reader.Take();
        const CapturedMix mix(got);
        EXPECT_EQ(got.substr(0, 4), "RIFF");
        EXPECT_EQ(mix.DataSize(), 0xFFFFFFFFu) << "a stream's header names no size";
        EXPECT_GE(mix.Frames(), 500u * 441 / 10);
    }
    {
        SCOPED_TRACE("a file in another folder");
        game.WriteBytes("elsewhere/take.wav", kOldTake);
        runThrough(game.Path() + "/elsewhere/take.wav");
        ExpectWholeCapture(game.ReadBytes("elsewhere/take.wav"), 500);
    }
    {
        SCOPED_TRACE("a name not made yet, through a link to a link");
        fs::create_symlink("new.wav", game.Path() + "/elsewhere/to-new.wav");
        runThrough("elsewhere/to-new.wav");
        ExpectWholeCapture(game.ReadBytes("elsewhere/new.wav"), 500);
        EXPECT_TRUE(fs::is_symlink(game.Path() + "/elsewhere/to-new.wav"));
    }
    EXPECT_EQ(OtherNames(game.Path() + "/elsewhere", {"pipe", "take.wav", "to-new.wav", "new.wav"}),
              std::vector<std::string>{});
    const std::string node = game.Path() + "/elsewhere/null";
    if (::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
        ASSERT_EQ(errno, EPERM);
        GTEST_SKIP() << "device nodes cannot be made here";
    }
    SCOPED_TRACE("a null device");
    runThrough(node);
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(node)));
}

}  // namespace
}  // namespace e2e
