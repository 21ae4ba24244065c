#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/audio/sound_files.h"
#include "tests/e2e/captured_mix.h"
#include "tests/e2e/game_runner.h"
#include "tests/sound/wave_fixtures.h"

// A game that ships an Ogg player library still plays its WAV sounds on the engine's own
// channels: every channel command reaches them as it does in the same game without the library.
namespace e2e {
namespace {

constexpr int kTonePeak = 12000;  // the WAV fixtures' tone
constexpr int kOggPeak = 13107;   // the Ogg fixtures' 0.4 of full scale
constexpr int kQuiet = 10;
const double kHalfVolume = std::pow(10.0, -12.5 / 20);  // volume 50: attenuation 50, -12.5 dB

// No library, the newer player, the older one.
constexpr const char* kShippedLibraries[] = {"", "ztogg2.dll", "ztogg.dll"};

void Ship(const GameFolder& game, const std::string& library) {
    if (!library.empty()) game.WriteBytes(library, "");
}

CapturedMix RunCapturing(const GameFolder& game, const std::string& body, const std::string& input = "") {
    game.WriteScript("0.txt", "*define\ngame\n*start\n" + body + "end\n");
    RunOptions options;
    options.extraArgs = {"--audio-out", game.Path() + "/mix.wav"};
    const RunResult run = RunEngineWithInput(game, input, options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return CapturedMix(game.ReadBytes("mix.wav"));
}

// A looping WAV stops on `dwavestop`, on `chvol ch,-1` and when a game is loaded; `sevol` and
// `chvol` re-level it; `dwaveload` then `dwaveplayloop` plays it.
TEST(ChannelsBesideOggPlayerE2E, AWaveOnAChannelAnswersToEveryChannelCommand) {
    const struct {
        uint32_t from, to;
        int peak;  // 0: silence
        const char* what;
    } windows[] = {
        {1050, 1190, kTonePeak, "dwaveloop"},
        {1250, 1390, 0, "dwavestop"},
        {1450, 1590, kTonePeak, "dwaveloop"},
        {1650, 1790, 0, "chvol ch,-1"},
        {1800, 1890, 0, "dwaveload does not play"},
        {1910, 1990, kTonePeak, "dwaveplayloop"},
        {2050, 2190, static_cast<int>(kTonePeak * kHalfVolume), "sevol 50"},
        {2250, 2390, kTonePeak, "chvol ch,100"},
        {2450, 2590, 0, "dwavestop after dwaveplayloop"},
        {2650, 2790, static_cast<int>(kTonePeak * kHalfVolume), "dwaveloop at the sevol level"},
        {2850, 2990, 0, "loadgame"},
    };
    for (const char* library : kShippedLibraries) {
        GameFolder game;
        Ship(game, library);
        game.WriteBytes("tone.wav", zent::test::ToneWave(300));
        const CapturedMix mix = RunCapturing(game,
            "waittimer 500\nsavegame 1\n"
            "fileexist %15,\"loaded.flag\"\nif %15==1 goto *loaded\n"
            "waittimer 1000\ndwaveloop 1,\"tone.wav\"\nwaittimer 1200\ndwavestop 1\n"
            "waittimer 1400\ndwaveloop 2,\"tone.wav\"\nwaittimer 1600\nchvol 2,-1\n"
            "waittimer 1800\ndwaveload 3,\"tone.wav\"\nwaittimer 1900\ndwaveplayloop 3\n"
            "waittimer 2000\nsevol 50\nwaittimer 2200\nchvol 3,100\nwaittimer 2400\ndwavestop 3\n"
            "waittimer 2600\ndwaveloop 4,\"tone.wav\"\nwaittimer 2800\n"
            "csvopen \"loaded.flag\",\"w\"\ncsvclose\nloadgame 1\n"
            "*loaded\nwaittimer 3000\n");
        for (const auto& w : windows) {
            if (w.peak == 0) EXPECT_LT(mix.Peak(w.from, w.to), kQuiet) << library << ": " << w.what;
            else EXPECT_NEAR(mix.Peak(w.from, w.to), w.peak, w.peak / 30) << library << ": " << w.what;
        }
    }
}

// The button wait's companion sound stops the voice, whether it plays on channel 0 or through
// the music player, and loops at the level `dwave_dd` gave it, through whichever player holds
// its channel.
TEST(ChannelsBesideOggPlayerE2E, TheButtonWaitsCompanionSoundPlaysAtItsOwnLevel) {
    const struct {
        const char* library;
        const char* voice;  // lines that start a voice, then record the companion sound
        const char* companion;
        int companionPeak;
    } cases[] = {
        {"", "dwave_dd 0,\"voice\\\\long.wav\",5,\"loop.wav\",50\n", "loop.wav", kTonePeak},
        {"ztogg2.dll", "dwave_dd 0,\"voice\\\\long.wav\",5,\"loop.wav\",50\n", "loop.wav", kTonePeak},
        {"ztogg.dll", "dwave_dd 0,\"voice\\\\long.wav\",5,\"loop.wav\",50\n", "loop.wav", kTonePeak},
        {"ztogg2.dll", "dwave_dd 0,\"voice\\\\long.wav\",5,\"loop.ogg\",50\n", "loop.ogg", kOggPeak},
        {"", "mvlong\ndwave_dd 1,\"blip.wav\",5,\"loop.wav\",50\n", "loop.wav", kTonePeak},
        {"ztogg2.dll", "mvlong\ndwave_dd 1,\"blip.wav\",5,\"loop.wav\",50\n", "loop.wav", kTonePeak},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.library) + " " + c.voice);
        GameFolder game;
        Ship(game, c.library);
        game.WriteBytes("voice/long.wav", zent::test::ToneWave(3000));
        game.WriteBytes("voice/long.mp3", zent::test::ToneWave(3000));
        game.WriteBytes("blip.wav", zent::test::ToneWave(10));
        game.WriteBytes("loop.wav", zent::test::ToneWave(300));
        game.WriteBytes("loop.ogg", zentrel::test::EncodeOgg(44100 * 3 / 10));
        const CapturedMix mix = RunCapturing(game,
            std::string("btndef clear\nwaittimer 1000\n") + c.voice + "btnwait %0\nwaittimer 3000\n", "2000 click 10 10\n");
        EXPECT_NEAR(mix.Peak(1500, 1990), kTonePeak, kTonePeak / 30) << "the voice";
        EXPECT_NEAR(mix.Peak(2050, 2950), c.companionPeak * kHalfVolume, c.companionPeak / 30) << c.companion;
    }
}

}  // namespace
}  // namespace e2e
