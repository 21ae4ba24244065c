#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "tests/audio/sound_files.h"
#include "tests/e2e/captured_mix.h"
#include "tests/e2e/game_runner.h"
#include "tests/sound/wave_fixtures.h"

namespace e2e {
namespace {

// A 300 ms voice on channel 0 through the "dv" voice form, written into the game folder.
void WriteVoiceGame(const GameFolder& game, const std::string& body) {
    game.WriteBytes("voice/tone.wav", zent::test::ToneWave(300));
    game.WriteScript("0.txt", "*define\nautomode\ngame\n*start\nwaittimer 2000\n" + body + "wait 500\nend\n");
}

// The click wait of auto mode, and the button wait's time-out after `btntime2`, last until the
// voice channel has played to its end, whichever player holds it.
TEST(SoundChannelsE2E, WaitsForTheVoiceChannelLastUntilItsEnd) {
    const struct {
        const char* library;
        const char* voice;
        const char* wait;
    } cases[] = {
        {"", "dvtone", "あ@"},
        {"ztogg2.dll", "dvtone", "あ@"},
        {"ztogg.dll", "dvtone", "あ@"},
        {"ztogg2.dll", "dwave 0,\"voice\\\\tone.ogg\"", "あ@"},
        {"", "dvtone", "btndef clear\nbtntime2 100\nbtnwait %1"},
        {"ztogg2.dll", "dvtone", "btndef clear\nbtntime2 100\nbtnwait %1"},
        {"ztogg2.dll", "dwave 0,\"voice\\\\tone.ogg\"", "btndef clear\nbtntime2 100\nbtnwait %1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.library) + " " + c.voice + " " + c.wait);
        GameFolder game;
        if (*c.library) game.WriteBytes(c.library, "");
        game.WriteBytes("voice/tone.ogg", zentrel::test::EncodeOgg(44100 * 3 / 10));
        WriteVoiceGame(game, std::string("systemcall automode\nresettimer\n") + c.voice + "\n" + c.wait +
                                 "\ngettimer %0\ncsvopen \"out.csv\",\"w\"\ncsvwrite %0\ncsvclose\n");
        const RunResult run = RunEngine(game);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const int elapsed = std::stoi(game.ReadBytes("out.csv"));
        EXPECT_GE(elapsed, 300);
        EXPECT_LT(elapsed, 400);
    }
}

// What the player hears: silence, the voice from its command on, silence after its end.
TEST(SoundChannelsE2E, TheCapturedMixHoldsTheVoiceUntilItsEnd) {
    GameFolder game;
    WriteVoiceGame(game, "dvtone\n");
    RunOptions options;
    options.extraArgs = {"--audio-out", game.Path() + "/mix.wav"};
    const RunResult run = RunEngine(game, options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const CapturedMix mix(game.ReadBytes("mix.wav"));
    ASSERT_GT(mix.Frames(), 44100u * 2);
    EXPECT_LT(mix.Peak(0, 1900), 10);
    EXPECT_GT(mix.Peak(2000, 2300), 5000);
    EXPECT_LT(mix.Peak(2450, 2500), 10);
}

// A game that ships an Ogg library (the decoder or a player) has its Ogg sounds decoded by
// ours; without one the game stops with the message that names the decoder.
TEST(SoundChannelsE2E, OggSoundsNeedAnOggLibraryTheGameShips) {
    for (const char* shipped : {"oggdec.dll", "ztogg2.dll", ""}) {
        SCOPED_TRACE(std::string("shipping ") + shipped);
        GameFolder game;
        game.WriteBytes("voice/chime.ogg", zentrel::test::EncodeOgg(44100 / 5));
        if (*shipped) game.WriteBytes(shipped, "");
        game.WriteScript("0.txt", "*define\ngame\n*start\nwaittimer 1000\ndwave 0, \"voice\\\\chime.ogg\"\nwait 500\nend\n");
        RunOptions options;
        options.extraArgs = {"--audio-out", game.Path() + "/mix.wav"};
        const RunResult run = RunEngine(game, options);
        if (!*shipped) {
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_NE(run.err.find("エラー: oggdec.dllがありません。"), std::string::npos) << run.err;
            continue;
        }
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const CapturedMix mix(game.ReadBytes("mix.wav"));
        EXPECT_LT(mix.Peak(0, 950), 10);
        EXPECT_GT(mix.Peak(1000, 1200), 3000);
        EXPECT_LT(mix.Peak(1250, 1450), 10);
    }
}

}  // namespace
}  // namespace e2e
