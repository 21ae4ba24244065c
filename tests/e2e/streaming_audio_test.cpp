#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/audio/sound_files.h"
#include "tests/e2e/captured_mix.h"
#include "tests/e2e/game_runner.h"

namespace e2e {
namespace {

constexpr int kLoud = 5000;
constexpr int kQuiet = 10;

// Runs the body from 1 s on the engine's clock with the mix captured to "mix.wav".
RunResult RunAudioGame(const GameFolder& game, const std::string& body) {
    game.WriteScript("0.txt", "*define\ngame\n*start\nwaittimer 1000\n" + body + "end\n");
    RunOptions options;
    options.extraArgs = {"--audio-out", game.Path() + "/mix.wav"};
    return RunEngine(game, options);
}

std::string Plugin(const std::string& command) { return "exec_dll \"ZentrelDS.dll/" + command + "\"\n"; }

// A one-shot WAV, then a half-second Ogg looped through a stream, stopped by name, and a play
// that waits for its end.
TEST(StreamingAudioE2E, PlaysAWaveOnceAndLoopsAStreamedOggUntilStopped) {
    GameFolder game;
    game.WriteBytes("se.wav", zentrel::test::ToneFrames(44100 * 3 / 10));
    game.WriteBytes("bgm.ogg", zentrel::test::EncodeOgg(22050));
    const RunResult run = RunAudioGame(game,
        Plugin("PLAYEX|se|se.wav|0|10000|0|0") + "getret %0\n"
        "waittimer 2000\n" +
        Plugin("ISPLAYING|se") + "getret %1\n" +
        Plugin("PLAYLOOPEX|bgm|bgm.ogg|1|10000|0|0") + "getret %2\n" +
        Plugin("LOAD|!|se.wav|0") + "getret %3 : getret $0\n" +
        "waittimer 3000\n" +
        Plugin("stop|bgm") + "getret %4\n" +
        Plugin("missing|bgm") + "getret %5\n" +
        "waittimer 3500\nresettimer\n" +
        Plugin("PLAYEXWAIT|w|se.wav|0|10000|0|0") + "getret %6\ngettimer %7\n"
        "csvopen \"out.csv\",\"w\"\ncsvwrite %0,%1,%2,%3,%4,%5,%6\ncsvwrite %7\ncsvwrite $0\ncsvclose\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const std::string results = game.ReadBytes("out.csv");
    EXPECT_EQ(results.substr(0, results.find_first_of("\r\n")), "1,0,1,1,1,0,1") << results;
    // The waiting play returned once its 300 ms had been heard.
    const int waited = std::stoi(results.substr(results.find('\n') + 1));
    EXPECT_GE(waited, 300);
    EXPECT_LT(waited, 320);
    EXPECT_TRUE(std::regex_search(results, std::regex("\nz-[0-9a-f]{32}"))) << results;

    const CapturedMix mix(game.ReadBytes("mix.wav"));
    ASSERT_GT(mix.Frames(), 44100u * 3);
    EXPECT_LT(mix.Peak(0, 990), kQuiet);
    EXPECT_GT(mix.Peak(1000, 1290), kLoud);
    EXPECT_LT(mix.Peak(1310, 1990), kQuiet);
    EXPECT_GT(mix.Peak(2000, 2450), kLoud);
    EXPECT_GT(mix.Peak(2600, 2990), kLoud);  // past the Ogg's end: the stream went round again
    EXPECT_LT(mix.Peak(3010, 3400), kQuiet);
}

// A loop file cuts a tone-then-silence stream to its tone; the saved state brings it back.
TEST(StreamingAudioE2E, LoopFilesAndSavedStatesShapeWhatIsHeard) {
    GameFolder game;
    const std::string tonePcm = zentrel::test::ToneFrames(22050).substr(44);  // after the 44-byte header
    const std::string music = zent::test::RiffWave(zent::test::Chunk("fmt ", zent::test::PcmFormatBody()) +
                                                   zent::test::Chunk("data", tonePcm + std::string(tonePcm.size(), '\0')));
    game.WriteBytes("music.wav", music);
    game.WriteBytes("music.wav.sli", "Link{From=22050;To=0;}");
    const RunResult run = RunAudioGame(game,
        Plugin("PLAYLOOPEX|bgm|music.wav|1|10000|0|0") +
        "waittimer 2500\n" +
        Plugin("SAVESTATE|slot") + "getret %0\n" +
        Plugin("") + "getret %1\n"
        "waittimer 3000\n" +
        Plugin("LOADSTATE|slot") + "getret %2\n" +
        "waittimer 3600\n"
        "csvopen \"out.csv\",\"w\"\ncsvwrite %0,%1,%2\ncsvclose\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(game.ReadBytes("out.csv"), "1,1,1");
    EXPECT_TRUE(game.Exists("zds.dat"));

    const CapturedMix mix(game.ReadBytes("mix.wav"));
    ASSERT_GT(mix.Frames(), 44100u * 3);
    for (uint32_t at = 1000; at < 2450; at += 100) EXPECT_GT(mix.Peak(at, at + 100), kLoud) << at;
    EXPECT_LT(mix.Peak(2510, 2990), kQuiet);
    EXPECT_GT(mix.Peak(3000, 3500), kLoud);
}

}  // namespace
}  // namespace e2e
