#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/media/midi_renderer.h"
#include "tests/audio/sound_files.h"
#include "tests/e2e/captured_mix.h"
#include "tests/e2e/game_runner.h"
#include "tests/sound/midi_fixtures.h"
#include "tests/sound/wave_fixtures.h"

namespace e2e {
namespace {

constexpr int kTonePeak = 12000;  // the fixtures' tone
constexpr int kSilence = 10;

CapturedMix RunCapturing(const GameFolder& game, const std::string& body) {
    game.WriteScript("0.txt", "*define\ngame\n*start\n" + body + "end\n");
    RunOptions options;
    options.extraArgs = {"--audio-out", game.Path() + "/mix.wav"};
    const RunResult run = RunEngine(game, options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return CapturedMix(game.ReadBytes("mix.wav"));
}

// A wave once, then a short wave the window's tick keeps looping until `wavestop`.
TEST(SoundCommandsE2E, TheWavePlayerPlaysOnceLoopsAndStops) {
    GameFolder game;
    game.WriteBytes("se/tone.wav", zent::test::ToneWave(300));
    game.WriteBytes("short.wav", zent::test::ToneWave(100));
    const CapturedMix mix = RunCapturing(game,
        "waittimer 1000\nwave \"se\\tone.wav\"\n"
        "waittimer 1500\nwaveloop \"short.wav\"\n"
        "waittimer 2000\nwavestop\n"
        "waittimer 2300\n");
    ASSERT_GT(mix.Frames(), 44100u * 2);
    EXPECT_LT(mix.Peak(0, 950), kSilence);
    EXPECT_GT(mix.Peak(1000, 1300), kTonePeak * 9 / 10);
    EXPECT_LT(mix.Peak(1350, 1480), kSilence);
    // Played out after 100 ms, the loop is started again within a tick.
    EXPECT_GT(mix.Peak(1650, 1700), kTonePeak * 9 / 10);
    EXPECT_GT(mix.Peak(1900, 1990), kTonePeak * 9 / 10);
    EXPECT_LT(mix.Peak(2050, 2300), kSilence);
}

// The voice channel at the voice volume: 25 is an attenuation of 75, -18.75 dB.
TEST(SoundCommandsE2E, TheVoiceVolumeLowersTheVoiceAndReadsBack) {
    GameFolder game;
    game.WriteBytes("voice/tone.wav", zent::test::ToneWave(300));
    const CapturedMix mix = RunCapturing(game,
        "waittimer 1000\ndvtone\n"
        "waittimer 1500\nvoicevol 25\ndvtone\n"
        "waittimer 2000\ngetvoicevol %0\ncsvopen \"out.csv\",\"w\"\ncsvwrite %0\ncsvclose\n");
    const int full = mix.Peak(1000, 1300);
    const int lowered = mix.Peak(1500, 1800);
    EXPECT_GT(full, kTonePeak * 9 / 10);
    EXPECT_NEAR(lowered, full * std::pow(10.0, -1875 / 2000.0), 60);
    EXPECT_EQ(std::stoi(game.ReadBytes("out.csv")), 25);
}

// The tone of the fixtures with samples of 24 or 32 bits: the 16-bit sample in the top bytes.
std::string WideToneWave(uint16_t bits, uint32_t ms) {
    const std::string tone = zent::test::TonePcm(ms);
    const std::string low(bits / 8 - 2, '\x5A');
    std::string format, pcm;
    zent::test::PutU16(format, 1);
    zent::test::PutU16(format, 2);
    zent::test::PutU32(format, 44100);
    zent::test::PutU32(format, 44100 * 2 * bits / 8);
    zent::test::PutU16(format, static_cast<uint16_t>(2 * bits / 8));
    zent::test::PutU16(format, bits);
    for (size_t at = 0; at + 2 <= tone.size(); at += 2) pcm += low + tone.substr(at, 2);
    return zent::test::RiffWave(zent::test::Chunk("fmt ", format) + zent::test::Chunk("data", pcm));
}

// Integer samples wider than 16 bits play on a channel as they do on the wave player.
TEST(SoundCommandsE2E, WideIntegerWavesPlayOnTheChannelsAndTheWavePlayer) {
    for (uint16_t bits : {24, 32}) {
        GameFolder game;
        game.WriteBytes("wide.wav", WideToneWave(bits, 300));
        const CapturedMix mix = RunCapturing(game,
            "waittimer 1000\ndwave 1,\"wide.wav\"\nwaittimer 1500\nwave \"wide.wav\"\nwaittimer 2000\n");
        EXPECT_NEAR(mix.Peak(1000, 1300), kTonePeak, kTonePeak / 100) << bits << " bits on a channel";
        EXPECT_NEAR(mix.Peak(1500, 1800), kTonePeak, kTonePeak / 100) << bits << " bits on the wave player";
        EXPECT_LT(mix.Peak(1350, 1490), kSilence) << bits;
    }
}

// Extensible records (how current tools write 24-bit and float files) play as the format their
// sub-format names, on a channel, on the wave player and through the streaming audio plug-in.
TEST(SoundCommandsE2E, ExtensibleWavesPlayOnEveryWavePath) {
    struct Case {
        uint16_t subTag, bits, channels;
    };
    for (const Case& c :
         {Case{1, 16, 2}, Case{1, 16, 1}, Case{1, 24, 2}, Case{1, 24, 1}, Case{3, 32, 2}, Case{3, 32, 1}}) {
        SCOPED_TRACE(testing::Message() << "tag " << c.subTag << ", " << c.bits << " bits, " << c.channels
                                        << " channels");
        GameFolder game;
        game.WriteBytes("ext.wav", zent::test::ExtensibleToneWave(c.subTag, c.bits, c.channels, 300));
        const CapturedMix mix = RunCapturing(game,
            "waittimer 1000\ndwave 1,\"ext.wav\"\nwaittimer 1500\nwave \"ext.wav\"\n"
            "waittimer 2000\nexec_dll \"ZentrelDS.dll/PLAYEX|se|ext.wav|0|10000|0|0\"\ngetret %0\n"
            "waittimer 2500\ncsvopen \"out.csv\",\"w\"\ncsvwrite %0\ncsvclose\n");
        EXPECT_EQ(std::stoi(game.ReadBytes("out.csv")), 1) << "the plug-in took the file";
        EXPECT_NEAR(mix.Peak(1000, 1300), kTonePeak, kTonePeak / 100) << "on a channel";
        EXPECT_NEAR(mix.Peak(1500, 1800), kTonePeak, kTonePeak / 100) << "on the wave player";
        EXPECT_NEAR(mix.Peak(2000, 2300), kTonePeak, kTonePeak / 100) << "through the plug-in";
        EXPECT_LT(mix.Peak(1350, 1490), kSilence);
        EXPECT_LT(mix.Peak(1850, 1990), kSilence);
        EXPECT_LT(mix.Peak(2350, 2500), kSilence);
    }
}

// Files of three to eight channels fold down to stereo alike on a channel, on the wave player,
// through the streaming audio plug-in and as music: the fronts on their own side, the centre
// and surrounds 3 dB down, the low-frequency channel nowhere, all scaled down by the fuller
// side's total weight where it passes 1. Each file holds the tone in the channels named,
// silence in the rest.
TEST(SoundCommandsE2E, MultichannelWavesFoldToStereoOnEveryWavePath) {
    using zent::test::WaveLayout;
    const double down = 1 / std::sqrt(2.0);  // -3 dB
    const auto at = [](double weight, double total) { return static_cast<int>(kTonePeak * weight / total); };
    const double quad = 1 + down, fiveOne = 1 + 2 * down, sevenOne = 1 + 3 * down;
    struct Case {
        const char* what;
        WaveLayout layout;
        uint32_t toneChannels;
        int left, right;
    };
    const Case cases[] = {
        {"quad, 16-bit, front left", {1, 16, 4}, 0b0001, at(1, quad), 0},
        {"quad, 8-bit, front right", {1, 8, 4}, 0b0010, 0, at(1, quad)},
        {"quad extensible, 24-bit, back right", {1, 24, 4, true, 0x33}, 0b1000, 0, at(down, quad)},
        {"5.1, 16-bit, centre", {1, 16, 6}, 0b000100, at(down, fiveOne), at(down, fiveOne)},
        {"5.1 extensible, float, right and low frequency", {3, 32, 6, true, 0x3F}, 0b001010, 0, at(1, fiveOne)},
        {"5.1 side extensible, 32-bit, side left", {1, 32, 6, true, 0x60F}, 0b010000, at(down, fiveOne), 0},
        {"3 extensible, 16-bit, back centre", {1, 16, 3, true, 0x103}, 0b100, at(0.5, 1.5), at(0.5, 1.5)},
        {"7.1, 24-bit, side right and front left", {1, 24, 8}, 0b10000001, at(1, sevenOne), at(down, sevenOne)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFolder game;
        game.WriteBytes("many.wav", zent::test::ChannelToneWave(c.layout, c.toneChannels, 1100));
        const CapturedMix mix =
            RunCapturing(game,
                         "waittimer 1000\ndwave 1,\"many.wav\"\nwaittimer 2500\nwave \"many.wav\"\n"
                         "waittimer 4000\nexec_dll \"ZentrelDS.dll/PLAYEX|se|many.wav|0|10000|0|0\"\ngetret %0\n"
                         "exec_dll \"ZentrelDS.dll/LENGTH|se\"\ngetret %1\n"
                         "waittimer 5500\nbgmonce \"many.wav\"\nwaittimer 7000\n"
                         "csvopen \"out.csv\",\"w\"\ncsvwrite %0,%1\ncsvclose\n");
        EXPECT_EQ(game.ReadBytes("out.csv"), "1,1") << "the plug-in took the file and tells its length in seconds";
        for (const auto& [start, path] : {std::pair{1000u, "on a channel"}, std::pair{2500u, "on the wave player"},
                                          std::pair{4000u, "through the plug-in"}, std::pair{5500u, "as music"}}) {
            EXPECT_NEAR(mix.Peak(start + 50, start + 1000), c.left, kTonePeak / 40) << path << ", left";
            EXPECT_NEAR(mix.Peak(start + 50, start + 1000, CapturedMix::Side::Right), c.right, kTonePeak / 40)
                << path << ", right";
            EXPECT_LT(mix.Peak(start + 1150, start + 1450), kSilence) << path << " ends with the file";
        }
    }
}

// 5.1 and 7.1 sound at -6 dBFS in every channel, the same tone in each, folds down to -6 dBFS a
// side without a clipped sample: on a channel, and as music, WAV and Ogg alike.
TEST(SoundCommandsE2E, MultichannelSoundWithinFullScaleNeverClips) {
    constexpr int kHalfScale = 16384;
    const struct {
        const char* what;
        const char* name;
        std::string bytes;
        const char* command;
    } cases[] = {
        {"5.1 WAV on a channel", "six.wav", zent::test::ChannelToneWave({1, 16, 6}, 0x3F, 800, kHalfScale), "dwave 1,"},
        {"5.1 WAV as music", "six.wav", zent::test::ChannelToneWave({1, 16, 6}, 0x3F, 800, kHalfScale), "bgmonce "},
        {"7.1 WAV on a channel", "eight.wav", zent::test::ChannelToneWave({1, 16, 8}, 0xFF, 800, kHalfScale),
         "dwave 1,"},
        {"7.1 WAV as music", "eight.wav", zent::test::ChannelToneWave({1, 16, 8}, 0xFF, 800, kHalfScale), "bgmonce "},
        {"5.1 Ogg as music", "six.ogg", zentrel::test::EncodeOgg(44100 * 8 / 10, {}, 44100, 0, 6, 0.5f), "bgmonce "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameFolder game;
        game.WriteBytes(c.name, c.bytes);
        const CapturedMix mix =
            RunCapturing(game, std::string("waittimer 1000\n") + c.command + "\"" + c.name + "\"\nwaittimer 2000\n");
        ASSERT_GT(mix.Frames(), 44100u * 19 / 10);
        for (const CapturedMix::Side side : {CapturedMix::Side::Left, CapturedMix::Side::Right}) {
            const int peak = mix.Peak(0, 2000, side);
            EXPECT_LT(peak, INT16_MAX);
            EXPECT_NEAR(peak, kHalfScale, kHalfScale / 40);
        }
    }
}

// A loaded game's music goes round from its loop point as a fresh `bgm` of that name does: the
// 300 ms of silence it begins with are heard once, after the load, and never again.
TEST(SoundCommandsE2E, ALoadedGameLoopsItsMusicFromTheLoopPoint) {
    GameFolder game;
    const std::string silence(44100 * 4 * 3 / 10, '\0');
    game.WriteBytes("music.wav", zent::test::RiffWave(zent::test::Chunk("fmt ", zent::test::PcmFormatBody()) +
                                                      zent::test::Chunk("data", silence + zent::test::TonePcm(300))));
    const CapturedMix mix = RunCapturing(game,
        "waittimer 1000\nbgm \"(0.3)music.wav\"\n"
        "savegame 1\n"
        "if %200==1 goto *loaded\n"
        "mov %200,1\nwaittimer 1500\nloadgame 1\n"
        "*loaded\nwaittimer 4000\n");
    ASSERT_GT(mix.Frames(), 44100u * 39 / 10);
    EXPECT_GT(mix.LongestQuietRun(1500, 1850), 44100u * 29 / 100) << "the loaded music starts from its beginning";
    EXPECT_GT(mix.Peak(1850, 2100), kTonePeak * 9 / 10);
    EXPECT_LT(mix.LongestQuietRun(1850, 4000), 441u) << "and goes round from its loop point";
}

// A loaded game starts its music again as the command started it: a jingle saved while it
// played sounds once more from its start and ends with its length; a `bgm` goes on looping.
TEST(SoundCommandsE2E, ALoadedGamePlaysASavedJingleOnceAndLoopsAnyOtherSavedMusic) {
    const struct {
        const char* command;
        bool loops;
    } cases[] = {{"bgmsave", false}, {"mp3save", false}, {"bgm", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        GameFolder game;
        game.WriteBytes("jingle.wav", zent::test::ToneWave(1000));
        const CapturedMix mix = RunCapturing(game,
            std::string("waittimer 1000\n") + c.command + " \"jingle.wav\"\n"
            "waittimer 1500\nsavegame 1\n"
            "if %200==1 goto *loaded\n"
            "mov %200,1\nwaittimer 1800\nloadgame 1\n"
            "*loaded\nwaittimer 5000\n");
        ASSERT_GT(mix.Frames(), 44100u * 49 / 10);
        EXPECT_GT(mix.Peak(1850, 2750), kTonePeak * 9 / 10) << "the load starts it again";
        if (c.loops) EXPECT_GT(mix.Peak(2900, 4900), kTonePeak * 9 / 10);
        else EXPECT_LT(mix.Peak(2900, 4900), kSilence) << "silent after the jingle's length";
    }
}

// A MIDI file through the sequencer: sound from `play` on, silence after `playstop`.
TEST(SoundCommandsE2E, TheSequencerPlaysMidiUntilStopped) {
    if (platform::GeneralMidiSoundFont().empty()) GTEST_SKIP() << "no General MIDI sound font installed";
    GameFolder game;
    game.WriteBytes("bgm/song.mid", zent::test::SingleNoteMidi(2000));
    const CapturedMix mix = RunCapturing(game,
        "waittimer 1000\nplay \"bgm\\song.mid\"\n"
        "waittimer 1600\nplaystop\n"
        "waittimer 2000\n");
    EXPECT_LT(mix.Peak(0, 950), kSilence);
    EXPECT_GT(mix.Peak(1000, 1500), 1000);
    EXPECT_LT(mix.Peak(1650, 2000), kSilence);
}

// A looping file starts again when its last event ends, its dying notes ringing on meanwhile.
// Each pass is the same sound from its start, the last pass's dying notes added: a pass is found
// where the mix repeats the first pass's opening, whatever the font's note sounds like.
TEST(SoundCommandsE2E, ALoopingMidiRepeatsAtTheEndOfItsLastEvent) {
    if (platform::GeneralMidiSoundFont().empty()) GTEST_SKIP() << "no General MIDI sound font installed";
    GameFolder game;
    game.WriteBytes("bgm/song.mid", zent::test::SingleNoteMidi(800));
    const CapturedMix mix = RunCapturing(game, "waittimer 1000\nplay \"bgm\\song.mid\"\nwaittimer 4000\n");
    auto frames = [](size_t ms) { return ms * 441 / 10; };
    size_t start = mix.FirstLoudFrame(1000, 0);
    EXPECT_LT(start, frames(1030));
    const size_t first = start;
    for (int pass = 1; pass <= 3; ++pass) {
        // Far wider than the 800 ms of events and the 30 ms of one tick.
        const size_t next = mix.BestRepeat(first, frames(20), start + frames(400), start + frames(1200));
        const size_t periodMs = (next - start) * 10 / 441;
        EXPECT_GE(periodMs, 800u) << pass;
        EXPECT_LE(periodMs, 830u) << pass;
        start = next;
    }
}

// A few bytes may ask for days of song: it is rendered as it plays, so its first note sounds
// at once, and the time limit still ends the run while it plays.
TEST(SoundCommandsE2E, ASongOfDaysSoundsAtOnceAndTheTimeLimitEndsTheRun) {
    if (platform::GeneralMidiSoundFont().empty()) GTEST_SKIP() << "no General MIDI sound font installed";
    GameFolder game;
    game.WriteBytes("days.mid", zent::test::DaysLongMidi());
    game.WriteScript("0.txt", "*define\ngame\n*start\nwaittimer 500\nplay \"days.mid\"\nwaittimer 100000\nend\n");
    RunOptions options;
    options.timeLimitMs = 2000;
    options.extraArgs = {"--audio-out", game.Path() + "/mix.wav"};
    const RunResult run = RunEngine(game, options);
    EXPECT_EQ(run.exitCode, 3) << run.err;
    const CapturedMix mix(game.ReadBytes("mix.wav"));
    EXPECT_LT(mix.Peak(0, 450), kSilence);
    EXPECT_GT(mix.Peak(500, 1000), 1000);
}

}  // namespace
}  // namespace e2e
