#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/audio/sound_files.h"
#include "tests/e2e/captured_mix.h"
#include "tests/e2e/game_runner.h"
#include "tests/sound/media_fixtures.h"
#include "tests/sound/wave_fixtures.h"

// Music in formats beyond one stereo stream: files of parts in other formats (a chained Ogg
// whose later link is mono or of another rate, MP3 files joined end to end), Oggs of more than
// two channels, and an Ogg that claims more frames than it holds, on every road a game plays
// them by.
namespace e2e {
namespace {

constexpr int kLoud = 5000;
constexpr int kQuiet = 10;
constexpr double kToneHz = 440;  // the tone of every fixture, whatever its rate

CapturedMix RunCapturing(const GameFolder& game, const std::string& body, RunResult* run) {
    game.WriteScript("0.txt", "*define\ngame\n*start\nwaittimer 1000\n" + body + "end\n");
    RunOptions options;
    options.extraArgs = {"--audio-out", game.Path() + "/mix.wav"};
    *run = RunEngine(game, options);
    return CapturedMix(game.ReadBytes("mix.wav"));
}

std::string Plugin(const std::string& command) { return "exec_dll \"ZentrelDS.dll/" + command + "\"\n"; }

// One second of the tone as one link of a chained Ogg.
std::string OggSecond(int rate, int channels, int serial) {
    return zentrel::test::EncodeOgg(static_cast<uint32_t>(rate), {}, rate, 0, channels, 0.4f, serial);
}

// One second of the tone as an MP3 file of its own.
std::string Mp3Second(const GameFolder& game, int rate, int channels) {
    const std::string path = game.Path() + "/part.mp3";
    EXPECT_TRUE(zent::test::WriteMediaFile(path, "mp3", zent::test::ToneTrack{"libmp3lame", 1000, 12000, rate, channels},
                                           std::nullopt));
    return game.ReadBytes("part.mp3");
}

// Each file is a second of stereo tone at 44100 Hz and a second of the same tone in another
// format: through every road both seconds are heard, the later one at its own pitch (read at
// the first part's rate, 22050 Hz sounds an octave up), and the engine goes on to the end.
TEST(MusicFormatsE2E, EveryPartOfAFileOfChangingFormatPlaysAtItsOwnPitch) {
    const struct {
        const char* road;
        const char* library;  // shipped beside the game, or none
        const char* before;   // the command up to the file's name
        const char* after;
        bool playsMp3;
    } roads[] = {
        {"bgm", "", "bgm \"", "\"\n", true},
        {"bgmonce", "", "bgmonce \"", "\"\n", true},
        {"mp3", "", "mp3 \"", "\"\n", true},
        // Played once: a loop would go back to the first part where the second one fails.
        {"the Ogg player", "ztogg2.dll", "bgmonce \"", "\"\n", false},
        {"the decoder library", "oggdec.dll", "dwave 1,\"", "\"\n", false},
        {"the plug-in, whole", "", "exec_dll \"ZentrelDS.dll/PLAYEX|s|", "|0|10000|0|0\"\n", true},
        {"the plug-in, streamed", "", "exec_dll \"ZentrelDS.dll/PLAYEX|s|", "|1|10000|0|0\"\n", true},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        GameFolder game;
        if (*road.library) game.WriteBytes(road.library, "");
        game.WriteBytes("mono.ogg", OggSecond(44100, 2, 1) + OggSecond(44100, 1, 2));
        game.WriteBytes("half.ogg", OggSecond(44100, 2, 1) + OggSecond(22050, 2, 2));
        const std::string joined = Mp3Second(game, 44100, 2) + Mp3Second(game, 22050, 1);
        game.WriteBytes("joined.mp3", joined);
        std::vector<std::string> files = {"half.ogg", "mono.ogg"};
        if (road.playsMp3) files.push_back("joined.mp3");
        std::string body;
        for (size_t i = 0; i < files.size(); ++i)
            body += road.before + files[i] + road.after + "waittimer " + std::to_string(3500 + 2500 * i) + "\n";
        RunResult run;
        const CapturedMix mix = RunCapturing(game, body, &run);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        for (size_t i = 0; i < files.size(); ++i) {
            const auto start = static_cast<uint32_t>(1000 + 2500 * i);
            for (const uint32_t part : {start + 150, start + 1150}) {
                SCOPED_TRACE(files[i] + (part == start + 150 ? ", first part" : ", second part"));
                EXPECT_GT(mix.Peak(part, part + 700), kLoud);
                EXPECT_NEAR(mix.ToneHz(part, part + 700), kToneHz, 10);
            }
        }
    }
}

// An Ogg of 5.1 or 7.1 whose tone is in one channel sounds on each side as a WAV of that
// layout with the tone in the same speaker: on a channel through the decoder library, and
// through the plug-in whole and streamed. The WAV plays first, on a channel, as the measure.
TEST(MusicFormatsE2E, MultichannelOggsFoldAsTheirWavesDo) {
    constexpr int kAmplitude = 12000;
    const struct {
        const char* what;
        uint16_t channels;
        uint32_t oggChannel;  // in Vorbis order: front left, centre, front right, ...
        uint32_t waveChannel;  // the same speaker in WAVE order: front left, front right, centre, ...
    } cases[] = {
        {"5.1, front right", 6, 2, 1},
        {"5.1, back left", 6, 3, 4},
        {"7.1, centre", 8, 1, 2},
        {"7.1, side right", 8, 4, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameFolder game;
        game.WriteBytes("oggdec.dll", "");
        game.WriteBytes("many.wav", zent::test::ChannelToneWave({1, 16, c.channels}, 1u << c.waveChannel, 1100, kAmplitude));
        game.WriteBytes("many.ogg", zentrel::test::EncodeOgg(44100 * 11 / 10, {}, 44100, 0, c.channels,
                                                             kAmplitude / 32768.0f, 7, 1u << c.oggChannel));
        RunResult run;
        const CapturedMix mix = RunCapturing(game,
            "dwave 1,\"many.wav\"\nwaittimer 2500\ndwave 1,\"many.ogg\"\nwaittimer 4000\n" +
                Plugin("PLAYEX|w|many.ogg|0|10000|0|0") + "waittimer 5500\n" + Plugin("PLAYEX|s|many.ogg|1|10000|0|0") +
                "waittimer 7000\n",
            &run);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        for (const CapturedMix::Side side : {CapturedMix::Side::Left, CapturedMix::Side::Right}) {
            const int wave = mix.Peak(1050, 2000, side);
            for (const auto& [start, road] : {std::pair{2500u, "the decoder library"}, std::pair{4000u, "the plug-in, whole"},
                                              std::pair{5500u, "the plug-in, streamed"}})
                EXPECT_NEAR(mix.Peak(start + 50, start + 1000, side), wave, kAmplitude / 40)
                    << road << (side == CapturedMix::Side::Left ? ", left" : ", right");
        }
        EXPECT_GT(std::max(mix.Peak(1050, 2000), mix.Peak(1050, 2000, CapturedMix::Side::Right)), kLoud / 2);
    }
}

// An Ogg of two seconds whose last page claims 2^40 frames plays its two seconds through the
// plug-in, whole and streamed, and then ends.
TEST(MusicFormatsE2E, AnOggClaimingMoreFramesThanAnySoundPlaysWhatItHolds) {
    GameFolder game;
    game.WriteBytes("lie.ogg", zentrel::test::WithClaimedLength(zentrel::test::EncodeOgg(44100 * 2), int64_t{1} << 40));
    RunResult run;
    const CapturedMix mix = RunCapturing(game,
        Plugin("PLAYEX|w|lie.ogg|0|10000|0|0") + "getret %0\nwaittimer 4000\n" + Plugin("PLAYEX|s|lie.ogg|1|10000|0|0") +
            "getret %1\nwaittimer 7000\ncsvopen \"played.csv\",\"w\"\ncsvwrite %0,%1\ncsvclose\n",
        &run);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(game.ReadBytes("played.csv"), "1,1");
    for (const auto& [start, road] : {std::pair{1000u, "whole"}, std::pair{4000u, "streamed"}}) {
        SCOPED_TRACE(road);
        EXPECT_GT(mix.Peak(start + 100, start + 1900), kLoud);
        EXPECT_LT(mix.Peak(start + 2100, start + 2900), kQuiet);
    }
}

}  // namespace
}  // namespace e2e
