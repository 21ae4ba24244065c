#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/sound/sound_decoders.h"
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
        {"oggdec.dll", "dwave 0,\"voice\\\\tone.ogg\"", "あ@"},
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

// A chained Ogg of 25 links of 0.05 s, each link's end found by its own search, plays to its
// last link through each Ogg reader: the shipped decoder, the streaming plug-in (read whole,
// and streamed) and the shipped player. A player that refused it would leave the channel to
// a decoder the game does not ship: a damaged sound then, never a missing library.
TEST(SoundChannelsE2E, ChainedOggsOfShortLinksPlayThroughEveryReader) {
    const struct {
        const char* library;
        const char* sound;
    } cases[] = {{"oggdec.dll", "dwave 1,\"chain.ogg\""},
                 {"", "exec_dll \"ZentrelDS.dll/PLAYEX|c|chain.ogg|0|10000|0|0\""},
                 {"", "exec_dll \"ZentrelDS.dll/PLAYEX|c|chain.ogg|1|10000|0|0\""},
                 {"ztogg2.dll", "dwave 1,\"chain.ogg\""},
                 {"ztogg2.dll", "dwave 1,\"damaged.ogg\""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sound + std::string(" shipping ") + c.library);
        GameFolder game;
        if (*c.library) game.WriteBytes(c.library, "");
        const std::string chain = zentrel::test::ChainedOgg(25, 2205);
        game.WriteBytes("chain.ogg", chain);
        game.WriteBytes("damaged.ogg", chain.substr(0, 200) + std::string(chain.size(), 'x'));
        game.WriteScript("0.txt",
                         std::string("*define\ngame\n*start\nwaittimer 1000\n") + c.sound + "\nwaittimer 3000\nend\n");
        RunOptions options;
        options.extraArgs = {"--audio-out", game.Path() + "/mix.wav"};
        const RunResult run = RunEngine(game, options);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const CapturedMix mix(game.ReadBytes("mix.wav"));
        if (std::string(c.sound).find("damaged") != std::string::npos) {
            EXPECT_LT(mix.Peak(0, 3000), 10);
            continue;
        }
        EXPECT_LT(mix.Peak(0, 950), 10);
        EXPECT_GT(mix.Peak(1050, 1150), 3000) << "the first link";
        EXPECT_GT(mix.Peak(2150, 2240), 3000) << "the last link";
        EXPECT_LT(mix.Peak(2350, 3000), 10);
    }
}

// A sound as the mixer gets it: a tone's PCM and the file that holds it.
struct SoundPart {
    platform::DecodedSound sound;
    std::string file;
};

std::string WaveOf(const platform::PcmFormat& format, const std::string& pcm) {
    std::string body;
    zent::test::PutU16(body, 1);
    zent::test::PutU16(body, format.channels);
    zent::test::PutU32(body, format.sampleRate);
    zent::test::PutU32(body, format.BytesPerSecond());
    zent::test::PutU16(body, static_cast<uint16_t>(format.BlockBytes()));
    zent::test::PutU16(body, format.bitsPerSample);
    return zent::test::RiffWave(zent::test::Chunk("fmt ", body) + zent::test::Chunk("data", pcm));
}

std::string PcmText(const platform::DecodedSound& sound) { return {sound.pcm.begin(), sound.pcm.end()}; }

// An Ogg of a stereo tone, with what it decodes to.
SoundPart OggPart(uint32_t frames, int rate) {
    std::string ogg = zentrel::test::EncodeOgg(frames, {}, rate);
    platform::DecodeResult decoded =
        platform::DecodeOggFile({reinterpret_cast<const uint8_t*>(ogg.data()), ogg.size()});
    EXPECT_TRUE(decoded.sound) << decoded.error;
    return {decoded.sound.value_or(platform::DecodedSound{}), std::move(ogg)};
}

// A WAV of a stereo tone of whole periods.
SoundPart WavPart(uint32_t frames, uint32_t rate) {
    const platform::PcmFormat format{2, rate, 16};
    std::string pcm;
    for (uint32_t i = 0; i < frames; ++i) {
        const auto sample = static_cast<int16_t>(12000 * std::sin(2 * 3.14159265358979 * 441 * i / rate));
        zent::test::PutU16(pcm, static_cast<uint16_t>(sample));
        zent::test::PutU16(pcm, static_cast<uint16_t>(sample));
    }
    return {{format, {pcm.begin(), pcm.end()}}, WaveOf(format, pcm)};
}

CapturedMix RunCapturing(const GameFolder& game, const std::string& command) {
    game.WriteScript("0.txt", "*define\ngame\n*start\nwaittimer 1000\n" + command + "\nwaittimer 4000\nend\n");
    RunOptions options;
    options.extraArgs = {"--audio-out", game.Path() + "/mix.wav"};
    const RunResult run = RunEngine(game, options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return CapturedMix(game.ReadBytes("mix.wav"));
}

// A looped part, and an intro with the part that loops after it, sound sample for sample as
// the one sound they make up played once: however short an Ogg is, its buffer holds what it
// decodes to and no silence after it, and at a rate below the mix's the last sample of an
// intro leads on to the loop's first as within one sound.
TEST(SoundChannelsE2E, ShortPartsLoopAndFollowTheirIntroSampleForSample) {
    const struct {
        const char* what;
        const char* command;
        std::optional<SoundPart> intro;
        SoundPart loop;
    } cases[] = {
        {"half-second Ogg parts", "loopbgm \"intro.ogg\",\"loop.ogg\"", OggPart(22050, 44100), OggPart(22050, 44100)},
        {"half-second Ogg parts at 22050 Hz", "loopbgm \"intro.ogg\",\"loop.ogg\"", OggPart(11025, 22050),
         OggPart(11025, 22050)},
        {"WAV parts at 22050 Hz", "loopbgm \"intro.wav\",\"loop.wav\"", WavPart(5000, 22050), WavPart(5000, 22050)},
        {"a half-second Ogg looped on a channel", "dwaveloop 1,\"loop.ogg\"", std::nullopt, OggPart(22050, 44100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string extension = c.loop.file.starts_with("RIFF") ? ".wav" : ".ogg";
        GameFolder game;
        game.WriteBytes("oggdec.dll", "");
        if (c.intro) game.WriteBytes("intro" + extension, c.intro->file);
        game.WriteBytes("loop" + extension, c.loop.file);
        const CapturedMix parts = RunCapturing(game, c.command);

        std::string whole = c.intro ? PcmText(c.intro->sound) : "";
        // Longer than the run plays it, so that its end is not heard.
        while (whole.size() < c.loop.sound.format.BytesPerSecond() * 7 / 2) whole += PcmText(c.loop.sound);
        GameFolder one;
        one.WriteBytes("whole.wav", WaveOf(c.loop.sound.format, whole));
        const CapturedMix played = RunCapturing(one, "dwave 1,\"whole.wav\"");

        ASSERT_GT(parts.Frames(), 44100u * 4 - 1000);
        const size_t differs = FirstDifference(parts.Bytes(), played.Bytes());
        EXPECT_EQ(differs, std::string::npos) << "from frame " << (differs - 44) / 4 << ", 44100 a second";
    }
}

}  // namespace
}  // namespace e2e
