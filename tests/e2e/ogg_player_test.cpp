#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/audio/sound_files.h"
#include "tests/e2e/captured_mix.h"
#include "tests/e2e/game_runner.h"
#include "tests/sound/wave_fixtures.h"

// Games that ship one of the Ogg player libraries get ours: music, channels and the Lua
// functions play through it on the engine's mixer.
namespace e2e {
namespace {

constexpr int kLoud = 5000;
constexpr int kQuiet = 10;
constexpr int kOggPeak = 13107;  // the fixtures' 0.4 of full scale

// Two seconds: one of silence, then one of tone.
std::string SilenceThenTone() { return zentrel::test::EncodeOgg(44100 * 2, {}, 44100, 44100); }

CapturedMix RunCapturing(const GameFolder& game, const std::string& body, RunResult* result = nullptr) {
    game.WriteScript("0.txt", "*define\ngame\n*start\nwaittimer 1000\n" + body + "end\n");
    RunOptions options;
    options.extraArgs = {"--audio-out", game.Path() + "/mix.wav"};
    const RunResult run = RunEngine(game, options);
    if (result) *result = run;
    else EXPECT_EQ(run.exitCode, 0) << run.err;
    return CapturedMix(game.ReadBytes("mix.wav"));
}

// Two seconds as a WAV file: one of silence, then one of the WAV fixtures' tone.
std::string SilenceThenToneWave() {
    const std::string silence(44100 * 4, '\0');
    return zent::test::RiffWave(zent::test::Chunk("fmt ", zent::test::PcmFormatBody()) +
                                zent::test::Chunk("data", silence + zent::test::TonePcm(1000)));
}

// `bgm "(t)file"` loops from t seconds, `bgm "file"` from the start, on every music path: either
// player, or the engine's own decoding where no player is shipped or the player refuses a WAV.
TEST(OggPlayerE2E, MusicLoopsFromItsLoopPoint) {
    const struct {
        const char* library;
        const char* name;
        bool loopsFromPoint;
    } cases[] = {{"ztogg2.dll", "(1.0)music.ogg", true}, {"dll/ztogg2.dll", "(1.0)music.ogg", true},
                 {"ztogg.dll", "(1.0)music.ogg", true},  {"ztogg2.dll", "music.ogg", false},
                 {"", "(1.0)music.ogg", true},           {"", "(1.0)music.wav", true},
                 {"ztogg2.dll", "(1.0)music.wav", true}, {"", "music.wav", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.library) + " " + c.name);
        GameFolder game;
        if (*c.library) game.WriteBytes(c.library, "");
        game.WriteBytes("music.ogg", SilenceThenTone());
        game.WriteBytes("music.wav", SilenceThenToneWave());
        const CapturedMix mix = RunCapturing(game, std::string("bgm \"") + c.name + "\"\nwaittimer 5500\n");
        EXPECT_LT(mix.Peak(1050, 1950), kQuiet);
        EXPECT_GT(mix.Peak(2050, 2950), kLoud);
        // From 3000 ms the second pass: the tone again at once, or the silent second first.
        if (c.loopsFromPoint) EXPECT_LT(mix.LongestQuietRun(2050, 5450), 441u);
        else EXPECT_LT(mix.Peak(3050, 3950), kQuiet);
        EXPECT_GT(mix.Peak(4050, 4950), kLoud);
    }
}

// The engine's own stepped music fade-out: one attenuation step per fade time / 100 ms from
// full volume, and never shorter than 10 ms for the older player's music.
// A loop point one frame before the end of a 3 s music repeats that frame from 4 s on, as a
// held level for a minute and a half, and costs no more than the sound: the game reaches its
// end far within the run's bound (going back in the file for each frame took minutes more). A point outside
// the music (past its end however far, infinite, negative, not a number) loops the whole.
TEST(OggPlayerE2E, ALoopPointOneFrameBeforeTheEndHoldsThatFrame) {
    constexpr uint32_t kFrames = 44100 * 3;
    const struct {
        const char* point;
        bool holdsLastFrame;
    } cases[] = {{"2.99999", true}, {"1e300", false}, {"inf", false}, {"-1", false}, {"nan", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        GameFolder game;
        game.WriteBytes("ztogg2.dll", "");
        game.WriteBytes("m.ogg", zentrel::test::EncodeOgg(kFrames));
        const uint32_t endMs = c.holdsLastFrame ? 94000 : 6000;
        game.WriteScript("0.txt", std::string("*define\ngame\n*start\nwaittimer 1000\nbgm \"(") + c.point +
                                      ")m.ogg\"\nwaittimer " + std::to_string(endMs) + "\nend\n");
        RunOptions options;
        options.extraArgs = {"--audio-out", game.Path() + "/mix.wav"};
        options.timeLimitMs = endMs + 10000;
        options.killAfterSeconds = 240;  // ten times what the run needs on a busy machine
        const RunResult run = RunEngine(game, options);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const CapturedMix mix(game.ReadBytes("mix.wav"));
        EXPECT_NEAR(mix.Peak(1100, 3900), kOggPeak, kOggPeak / 20);
        if (!c.holdsLastFrame) {
            EXPECT_NEAR(mix.Peak(4100, 5900), kOggPeak, kOggPeak / 20);
            continue;
        }
        // The tone's last frame, 0.99 of a period of 440 Hz after its last zero, is a little
        // below zero.
        const double phase = 2 * M_PI * 440.0 * (kFrames - 1) / 44100;
        const auto [low, high] = mix.Range(4050, endMs - 50);
        EXPECT_EQ(low, high);
        EXPECT_NEAR(low, kOggPeak * std::sin(phase), kOggPeak / 20);
    }
}

TEST(OggPlayerE2E, TheEnginesMusicFadeOutKeepsItsSteps) {
    const struct {
        const char* library;
        uint32_t lastsMs;
    } cases[] = {{"ztogg.dll", 1000}, {"", 500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        GameFolder game;
        if (*c.library) game.WriteBytes(c.library, "");
        game.WriteBytes("music.ogg", zentrel::test::EncodeOgg(44100 * 4));
        const CapturedMix mix =
            RunCapturing(game, "bgmfadeout 500\nbgm \"music.ogg\"\nwaittimer 2000\nbgmstop\nwaittimer 4500\n");
        const uint32_t step = c.lastsMs / 100;
        EXPECT_NEAR(mix.Peak(1500, 1990), kOggPeak, kOggPeak / 20);
        // Halfway the attenuation is 50, -12.5 dB; the last step is 99, -24.75 dB.
        const uint32_t half = 2000 + c.lastsMs / 2;
        EXPECT_NEAR(mix.Peak(half, half + step), kOggPeak * std::pow(10.0, -12.5 / 20), kOggPeak / 30);
        const uint32_t last = 2000 + c.lastsMs - step;
        EXPECT_NEAR(mix.Peak(last, last + step), kOggPeak * std::pow(10.0, -24.75 / 20), kOggPeak / 100);
        EXPECT_LT(mix.Peak(2000 + c.lastsMs + 5, 4400), kQuiet);
    }
}

// The music volume reaches the player's music channel, and a channel sound goes through it.
TEST(OggPlayerE2E, VolumeCommandsAndChannelsReachThePlayer) {
    for (const char* library : {"ztogg2.dll", "ztogg.dll"}) {
        GameFolder game;
        game.WriteBytes(library, "");
        game.WriteBytes("music.ogg", zentrel::test::EncodeOgg(44100 * 3));
        game.WriteBytes("se.ogg", zentrel::test::EncodeOgg(44100 / 2));
        // The older player's music steps down to silence on a stop, done by 2500 ms.
        const CapturedMix mix = RunCapturing(game, "bgm \"music.ogg\"\nwaittimer 1500\nbgmvol 50\nwaittimer 2000\n"
                                                   "bgmstop\nwaittimer 2600\ndwave 1,\"se.ogg\"\nwaittimer 2800\n"
                                                   "sevol 50\nwaittimer 3300\n");
        const int full = mix.Peak(1100, 1490);
        EXPECT_NEAR(full, kOggPeak, kOggPeak / 20) << library;
        // Attenuation 50 is -12.5 dB.
        const double half = std::pow(10.0, -12.5 / 20);
        EXPECT_NEAR(mix.Peak(1550, 1990), full * half, full / 30) << library;
        EXPECT_LT(mix.Peak(2510, 2590), kQuiet) << library;
        EXPECT_NEAR(mix.Peak(2650, 2790), kOggPeak, kOggPeak / 20) << library;
        EXPECT_NEAR(mix.Peak(2850, 3050), kOggPeak * half, kOggPeak / 30) << library;
        EXPECT_LT(mix.Peak(3150, 3290), kQuiet) << library;
    }
}

TEST(OggPlayerE2E, LuaPlaysFadesAndLoopsThroughThePlayer) {
    GameFolder game;
    game.WriteBytes("ztogg2.dll", "");
    game.WriteBytes("ztlua.dll", "");
    game.WriteBytes("se.ogg", zentrel::test::EncodeOgg(44100 / 2));
    game.WriteBytes("music.ogg", SilenceThenTone());
    const CapturedMix mix = RunCapturing(game,
        "luastr \"ZTOggLoad(5, 'se.ogg') ZTOggPlay(5, true) print(ZTOggIsPlaying(5))\"\n"
        "waittimer 1500\nluastr \"ZTOggVolume(5, -1250)\"\n"
        "waittimer 2000\nluastr \"ZTOggFade(5, 0, -10000, 500, true)\"\n"
        "waittimer 2600\nluastr \"print(ZTOggIsPlaying(5)) ZTOggLoad(6, 'music.ogg') ZTOggPlay2(6, 1.5)\"\n"
        "waittimer 5600\nluastr \"ZTOggClose(6) print(ZTOggIsPlaying(6))\"\nwaittimer 5800\n");
    EXPECT_NEAR(mix.Peak(1050, 1490), kOggPeak, kOggPeak / 20);
    EXPECT_NEAR(mix.Peak(1550, 1990), kOggPeak * std::pow(10.0, -12.5 / 20), kOggPeak / 30);
    // The fade falls evenly in decibels: -20 dB after 100 ms, -40 dB after 200 ms.
    EXPECT_NEAR(mix.Peak(2100, 2110), kOggPeak / 10, kOggPeak / 30);
    EXPECT_NEAR(mix.Peak(2200, 2210), kOggPeak / 100, kOggPeak / 300);
    EXPECT_LT(mix.Peak(2510, 3590), kQuiet);
    // Silence, the tone, then round again from 1.5 s: half a second of tone each pass.
    EXPECT_GT(mix.Peak(3650, 4550), kLoud);
    EXPECT_LT(mix.LongestQuietRun(3650, 5550), 441u);
    EXPECT_LT(mix.Peak(5650, 5790), kQuiet);
}

TEST(OggPlayerE2E, LuaFunctionsReportTheirErrors) {
    const struct {
        const char* library;
        const char* call;
        const char* error;
    } cases[] = {
        {"ztogg2.dll", "ZTOggLoad(1, 'missing.ogg')", "ZTOggLoadのエラー：ファイル\"missing.ogg\"が見つかりません。"},
        {"ztogg2.dll", "ZTOggPlay(1, 1)", "ZTOggPlayの引数が間違っています。ZTOggPlay(num,isloop)"},
        {"ztogg.dll", "ZTOggLoad(1, 'se.ogg')", "ztogg2.dllがロードされていません。"},
    };
    for (const auto& c : cases) {
        GameFolder game;
        game.WriteBytes(c.library, "");
        game.WriteBytes("ztlua.dll", "");
        game.WriteBytes("se.ogg", zentrel::test::EncodeOgg(4410));
        game.WriteScript("0.txt", std::string("*define\ngame\n*start\nluastr \"") + c.call + "\"\nend\n");
        const RunResult run = RunEngine(game);
        EXPECT_EQ(run.exitCode, 1) << c.call;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), std::string("Luaエラー: ") + c.error + "\n") << c.call;
    }
}

}  // namespace
}  // namespace e2e
