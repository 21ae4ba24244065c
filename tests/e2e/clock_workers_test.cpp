#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/audio/sound_files.h"
#include "tests/e2e/captured_mix.h"
#include "tests/e2e/game_runner.h"

// The background workers (music hand-over and ducking, the audio plug-in's fades and stream
// refills, the streaming sprite loader) under the virtual clock: each step at its due time,
// the same sound every run.
namespace e2e {
namespace {

constexpr int kLoud = 5000;
constexpr int kQuiet = 10;
constexpr int kToneAmplitude = 12000;

// Runs the body from 1 s on the engine's clock with the mix captured to "mix.wav".
CapturedMix RunAndCapture(const GameFolder& game, const std::string& body) {
    game.WriteScript("0.txt", "*define\ngame\n*start\nwaittimer 1000\n" + body + "end\n");
    RunOptions options;
    options.extraArgs = {"--audio-out", game.Path() + "/mix.wav"};
    const RunResult run = RunEngine(game, options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return CapturedMix(game.ReadBytes("mix.wav"));
}

std::string Plugin(const std::string& command) { return "exec_dll \"ZentrelDS.dll/" + command + "\"\n"; }

std::string Silence(uint32_t frames) {
    return zent::test::RiffWave(zent::test::Chunk("fmt ", zent::test::PcmFormatBody()) +
                                zent::test::Chunk("data", std::string(frames * 4, '\0')));
}

// The loop part follows its intro at the next sample, as one sound would, wherever the intro's
// end falls between the sound thread's passes: the tone runs on with no gap and no click. Each
// part holds whole periods of the tone, so the seam itself is smooth.
TEST(ClockWorkersE2E, TwoPartMusicHandsOverToItsLoopAtTheNextSampleAndKeepsLooping) {
    const struct {
        const char* what;
        std::string intro, loop;
        const char* introName;
        const char* loopName;
        uint32_t introMs;
        bool exactEdges;  // a lossy part's first and last samples are near its tone, not on it
    } formats[] = {
        {"WAV", zentrel::test::ToneFrames(44100 / 2), zentrel::test::ToneFrames(44100 * 3 / 10), "intro.wav",
         "loop.wav", 500, true},
        {"Ogg", zentrel::test::EncodeOgg(44100), zentrel::test::EncodeOgg(44100), "intro.ogg", "loop.ogg", 1000, false},
    };
    for (const auto& format : formats) {
        for (uint32_t startMs = 1000; startMs < 1005; ++startMs) {
            SCOPED_TRACE(std::string(format.what) + ", from " + std::to_string(startMs) + " ms");
            GameFolder game;
            game.WriteBytes("oggdec.dll", "");
            game.WriteBytes(format.introName, format.intro);
            game.WriteBytes(format.loopName, format.loop);
            const CapturedMix mix = RunAndCapture(game, "waittimer " + std::to_string(startMs) + "\nloopbgm \"" +
                                                            format.introName + "\",\"" + format.loopName +
                                                            "\"\nwaittimer 4000\n");
            ASSERT_GT(mix.Frames(), 44100u * 4 - 1000);
            const uint32_t handOverMs = startMs + format.introMs;
            EXPECT_GT(mix.Peak(handOverMs - 100, handOverMs - 10), kLoud);
            EXPECT_LE(mix.LongestQuietRun(handOverMs - 100, handOverMs + 100), 1u);
            if (format.exactEdges) {
                // The seam steps no further than the tone does on its own before it.
                const int toneStep = mix.LargestStep(handOverMs - 300, handOverMs - 100);
                EXPECT_LE(mix.LargestStep(handOverMs - 100, handOverMs + 100), toneStep + toneStep / 20);
            }
            EXPECT_GT(mix.Peak(3700, 3990), kLoud);
        }
    }
}

TEST(ClockWorkersE2E, AVoiceLowersTheMusicStepByStepAndItReturnsAfterwards) {
    GameFolder game;
    game.WriteBytes("intro.wav", zentrel::test::ToneFrames(44100 / 2));
    game.WriteBytes("loop.wav", zentrel::test::ToneFrames(44100 * 3 / 10));
    game.WriteBytes("voice.wav", Silence(44100));
    const std::string body = "bgmdownmode 1\nloopbgm \"intro.wav\",\"loop.wav\"\nwaittimer 2000\n"
                             "dwave 0,\"voice.wav\"\nwaittimer 4000\n";
    const CapturedMix mix = RunAndCapture(game, body);
    ASSERT_GT(mix.Frames(), 44100u * 4 - 1000);
    const int full = mix.Peak(1700, 1990);
    EXPECT_GT(full, kToneAmplitude * 9 / 10);
    // Half the music volume (attenuation 50, -12.5 dB) is reached in 25 steps of 2 attenuation
    // units, one every ~10 ms: after about 250 ms, not before.
    const int ducked = mix.Peak(2300, 2990);
    EXPECT_NEAR(ducked, full * std::pow(10.0, -12.5 / 20), full / 100);
    EXPECT_GT(mix.Peak(2200, 2210), ducked * 11 / 10);
    EXPECT_EQ(mix.Peak(2280, 2990), ducked);
    // The voice ends at 3000 ms; the music rises back in the same steps.
    EXPECT_LT(mix.Peak(3200, 3210), full * 9 / 10);
    EXPECT_EQ(mix.Peak(3280, 3990), full);

    // The same game sounds the same every run.
    GameFolder again;
    again.WriteBytes("intro.wav", zentrel::test::ToneFrames(44100 / 2));
    again.WriteBytes("loop.wav", zentrel::test::ToneFrames(44100 * 3 / 10));
    again.WriteBytes("voice.wav", Silence(44100));
    EXPECT_TRUE(RunAndCapture(again, body).Bytes() == mix.Bytes());
}

// Fades of the streaming audio plug-in run their steps at their times and end where they
// should; a long streamed sound plays without a gap.
TEST(ClockWorkersE2E, PluginFadesEndOnTimeAndALongStreamHasNoGap) {
    GameFolder game;
    game.WriteBytes("long.wav", zentrel::test::ToneFrames(44100 * 4));
    game.WriteBytes("tone.wav", zentrel::test::ToneFrames(44100));
    const std::string body = Plugin("PLAYEX|long|long.wav|2|10000|0|0") + "waittimer 6000\n" +
                             Plugin("PLAYLOOPEX|a|tone.wav|2|10000|0|0") + Plugin("VOLUME|a|0|1000") +
                             Plugin("LOAD|b|tone.wav|2") + "waittimer 8000\n" +
                             Plugin("PLAYLOOP|b|1000") + "waittimer 10000\n" +
                             Plugin("STOP|b|1000") + "waittimer 12000\n";
    const CapturedMix mix = RunAndCapture(game, body);
    ASSERT_GT(mix.Frames(), 44100u * 12 - 1000);

    EXPECT_LT(mix.LongestQuietRun(1005, 4995), 10u);
    EXPECT_LT(mix.Peak(5010, 5990), kQuiet);

    const auto near = [](int peak, int expected) { return peak > expected * 8 / 10 && peak < expected * 12 / 10; };
    // Half-way along the plug-in's volume scale a sound plays at 0.5^2.5 of its amplitude.
    const int halfWay = static_cast<int>(kToneAmplitude * std::pow(0.5, 2.5));
    // The volume falls to silence at 7000 ms.
    EXPECT_PRED2(near, mix.Peak(6000, 6020), kToneAmplitude);
    EXPECT_PRED2(near, mix.Peak(6490, 6510), halfWay);
    EXPECT_LT(mix.Peak(7020, 7990), kQuiet);
    // Play with a fade-in from silence to full.
    EXPECT_LT(mix.Peak(7900, 7999), kQuiet);
    EXPECT_PRED2(near, mix.Peak(8490, 8510), halfWay);
    EXPECT_PRED2(near, mix.Peak(9020, 9990), kToneAmplitude);
    // Stop with a fade-out, then silence for good.
    EXPECT_PRED2(near, mix.Peak(10490, 10510), halfWay);
    EXPECT_LT(mix.Peak(11020, 11990), kQuiet);
}

// The loader works through its queue on its own while the script only waits.
TEST(ClockWorkersE2E, TheStreamingLoaderFinishesItsQueueWhileTheScriptWaits) {
    GameFolder game;
    game.WriteBytes("ztlua.dll", "");
    game.WriteScript("0.txt",
                     "*define\nsetlayer 0, 0, \"ZTMorrow.dll\"\ngame\n*start\n"
                     "luastr \"ZL_bind('ZTMorrow.dll', 'ZTZTmorrow_stream', 'stream') "
                     "ZL_bind('ZTMorrow.dll', 'ZTZTmorrow_stream_spload', 'spload') "
                     "ZL_bind('ZTMorrow.dll', 'ZTZTmorrow_stream_end', 'stream_end')\"\n"
                     "luastr \"stream(1) for n = 10, 13 do spload(n, ':c;>' .. n .. ',5,#ff0000') end\"\n"
                     "wait 1500\n"
                     "luastr \"for n = 10, 13 do print(ZTSpGetInfo(n)) end stream_end()\"\n"
                     "end\n");
    const RunResult run = RunEngine(game);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "10\t5\t1\n11\t5\t1\n12\t5\t1\n13\t5\t1\n");
}

}  // namespace
}  // namespace e2e
