/*
 * Tests music playback from an MP3 encoded in SetUp, from the decoder up to the volume and the
 * fade. Mp3Play builds the graph held in Mp3Music() and records the name and loop flag in
 * Playback(); Mp3Stop fades and releases it. The graph plays the file once, and a loop comes from
 * the caller, who sees Mp3GraphCompleted and plays the same name again. Time moves through Advance
 * or inside the blocking stop.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/sound/mp3_music.h"
#include "host/sound/volumes.h"
#include "platform/media/music_decoder.h"
#include "tests/sound/media_fixtures.h"
#include "tests/sound/sound_fixture.h"
#include "tests/sound/wave_fixtures.h"

namespace zent::test {
namespace {

class Mp3MusicTest : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        Mp3Music() = Mp3MusicState{};
        std::filesystem::create_directories(Folder() + "/bgm");
        ASSERT_TRUE(WriteMediaFile(Folder() + "/bgm/theme.mp3", "mp3", ToneTrack{"libmp3lame", 400}, std::nullopt));
    }
    void TearDown() override {
        // Stops the music while the state still holds its graph; the line after it clears that
        // state.
        Mp3Stop();
        Mp3Music() = Mp3MusicState{};
        SoundFixture::TearDown();
    }
    // A graph can remain after its sound has ended, so having one is not enough.
    static bool MusicAudible() { return Mp3Music().graph && Mp3Music().graph->IsPlaying(); }
};

TEST_F(Mp3MusicTest, TheMediaDecoderGivesTheMixFormatAndTheLength) {
    // The file is bgm/theme.mp3; the backslash and the different case must still lead to it.
    const platform::DecodeResult decoded = platform::DecodeMediaAudio("BGM\\Theme.MP3", platform::kLargestSoundFile);
    ASSERT_TRUE(decoded.sound) << decoded.error;
    // The source is mono, so the decoder also has to spread it to the two channels of the mix.
    EXPECT_EQ(decoded.sound->format, (platform::PcmFormat{2, 44100, 16}));
    const size_t frames = decoded.sound->pcm.size() / 4;
    // 400 ms is 17640 frames, and the limit below, 500 ms, is 22050.
    EXPECT_GE(frames, 44100u * 400 / 1000);
    EXPECT_LT(frames, 44100u * 500 / 1000);  // the encoder's padding, no more
    EXPECT_FALSE(platform::DecodeMediaAudio("bgm/none.mp3", platform::kLargestSoundFile).sound);
}

// A file may claim any rate; one the mixer cannot play is refused before any resampling.
TEST_F(Mp3MusicTest, TheMediaDecoderRefusesRatesNoMixerPlays) {
    struct RateCase {
        uint32_t rate;
        bool decoded;
    };
    for (const RateCase c : {RateCase{8000, true}, RateCase{50, false}, RateCase{1000000, false}}) {
        std::string format;
        // Builds the 16-byte format chunk by hand in the order the format fixes: tag, channels,
        // rate, bytes a second, bytes a frame, bits a sample.
        for (const uint16_t v : {1, 1}) PutU16(format, v);  // PCM, mono
        PutU32(format, c.rate);
        // Mono 16-bit takes 2 bytes a frame, so 8000 frames a second make 16000 bytes.
        PutU32(format, c.rate * 2);
        for (const uint16_t v : {2, 16}) PutU16(format, v);
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before it is decoded.
        std::ofstream(Folder() + "/odd.wav", std::ios::binary)
            << RiffWave(Chunk("fmt ", format) + Chunk("data", std::string(400, '\x10')));
        const platform::DecodeResult decoded = platform::DecodeMediaAudio("odd.wav", platform::kLargestSoundFile);
        EXPECT_EQ(decoded.sound.has_value(), c.decoded) << c.rate << ": " << decoded.error;
    }
}

TEST_F(Mp3MusicTest, MusicPlaysToItsEndAndTheTickSeesItComplete) {
    Mp3Play("bgm\\theme.mp3", true, false, 0.0);
    EXPECT_TRUE(MusicAudible());
    EXPECT_TRUE(Playback().mp3Loop);
    EXPECT_FALSE(Mp3GraphCompleted());
    // Longer than the 500 ms that the decoded sound may last at most.
    Advance(600);
    EXPECT_TRUE(Mp3GraphCompleted());
    // The tick's replay hands the music its own current name.
    Mp3Play(Playback().mp3File, true, false, 0.0);
    // If stopping the old music emptied the name before it was used, the replay would turn into a
    // call that only stops.
    EXPECT_EQ(Playback().mp3File, "bgm\\theme.mp3");
    EXPECT_TRUE(MusicAudible());
}

TEST_F(Mp3MusicTest, AnEmptyNameOnlyStops) {
    Mp3Play("bgm\\theme.mp3", false, false, 0.0);
    // The loop flag passed here is true, but with no music to loop it must end up false.
    Mp3Play("", true, false, 0.0);
    EXPECT_FALSE(Mp3Music().graph);
    EXPECT_TRUE(Playback().mp3File.empty());
    EXPECT_FALSE(Playback().mp3Loop);
}

TEST_F(Mp3MusicTest, TheStopFadesOverTheFadeTimeThenReleasesAtTheSetVolume) {
    Mp3Play("bgm\\theme.mp3", false, false, 0.0);
    Playback().musicFadeOutMs = 100;
    const uint32_t began = platform::TickCount();
    // The stop blocks for the whole fade, so the time it takes shows on the clock.
    Mp3Stop();
    EXPECT_GE(platform::TickCount() - began, 100u);
    EXPECT_LT(platform::TickCount() - began, 130u);
    EXPECT_FALSE(Mp3Music().graph);
    // The level is back at the volume set before, 0 attenuation, and not at the bottom of the
    // fade.
    EXPECT_EQ(SoundPrefs().volumes.currentMusic, 0);
}

// The music graph's level: -25 per attenuation step, -9999 for silence.
TEST_F(Mp3MusicTest, TheMusicVolumeReachesTheGraph) {
    Mp3Play("bgm\\theme.mp3", false, false, 0.0);
    // 40 steps give 40 * -25 = -1000 and 99 give -2475. 100 would give -2500 by the same rule, but
    // is full silence instead.
    for (auto [attenuation, level] : {std::pair{0, 0}, {40, -1000}, {99, -2475}, {100, -9999}}) {
        SetMusicVolume(attenuation);
        EXPECT_EQ(Mp3Music().graph->Volume(), level) << attenuation;
    }
}

TEST_F(Mp3MusicTest, AMissingFileIsALoadErrorUnlessSilenced) {
    const FatalReport report = ExpectFatal([] { Mp3Play("bgm\\gone.mp3", false, false, 0.0); });
    EXPECT_EQ(report.caption, "ロードエラー");
    EXPECT_TRUE(report.text.starts_with("ファイルbgm\\gone.mp3を開けません。")) << report.text;
    // With this flag set the same missing file raises no error, and no graph is left behind.
    ImageLoader().noLoadError = true;
    Mp3Play("bgm\\gone.mp3", false, false, 0.0);
    EXPECT_FALSE(Mp3Music().graph);
}

TEST_F(Mp3MusicTest, AVoiceAsMusicPlaysAtTheVoiceVolumeUntilItCompletes) {
    SoundPrefs().volumes.voice = 40;
    PlayVoiceAsMusic("bgm\\theme.mp3");
    ASSERT_TRUE(Mp3Music().graph);
    // The voice attenuation of 40 gives 40 * -25 = -1000, while the music's own setting stays at
    // 0.
    EXPECT_EQ(Mp3Music().graph->Volume(), -1000);
    EXPECT_EQ(SoundPrefs().volumes.currentMusic, 0);
    EXPECT_FALSE(Mp3VoiceCompleted());
    Advance(600);
    EXPECT_TRUE(Mp3VoiceCompleted());
    EXPECT_FALSE(Voices().mp3VoicePlaying);
}

}  // namespace
}  // namespace zent::test
