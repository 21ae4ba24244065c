/*
 * Drives the numbered sound channels directly through calls such as `DWavePlay`,
 * `DSoundPollChannelEnd` and `StopAllSound`, on a clock that only the test moves. A play picks its
 * path by the file name's extension, takes its attenuation from the settings or the channel, and
 * leaves a buffer and a playing flag in the shared channel table. The tests read that table back,
 * and catch fatal reports where a file cannot be opened or decoded.
 */
#include <gtest/gtest.h>

#include "host/sound/media_files.h"
#include "host/sound/ogg_player.h"
#include "tests/sound/sound_fixture.h"

namespace zent::test {
namespace {

TEST(AttenuationTest, DirectSoundLevels) {
    // Each attenuation step is worth -25 hundredths of a decibel, so 40 gives -1000 and 99 gives
    // -2475. 100 leaves the line: it gives -10000, DirectSound's silence, instead of -2500.
    const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {40, -1000}, {99, -2475}, {100, -10000}};
    for (const auto& [attenuation, level] : cases) EXPECT_EQ(AttenuationToLevel(attenuation), level) << attenuation;
}

using SoundChannelsTest = SoundFixture;

TEST_F(SoundChannelsTest, AOneShotChannelEndsOnTimeAndIsReleased) {
    WriteBytes("se.wav", ToneWave(100));
    ASSERT_EQ(DWavePlay(5, "se.wav", false), 1);
    EXPECT_EQ(DSoundPollChannelEnd(5), 1);
    Advance(60);
    EXPECT_EQ(DSoundPollChannelEnd(5), 1);
    // 60 + 80 = 140 ms, past the end of the 100 ms wave.
    Advance(80);
    EXPECT_EQ(DSoundPollChannelEnd(5), 0);
    EXPECT_FALSE(Loaded(5));
    EXPECT_FALSE(Playing(5));
    EXPECT_EQ(DSoundPollChannelEnd(5), 0);
}

TEST_F(SoundChannelsTest, ALoopingChannelPollsAsEndedButKeepsPlaying) {
    WriteBytes("se.wav", ToneWave(50));
    ASSERT_EQ(DWavePlay(6, "se.wav", true), 1);
    Advance(300);
    // A poll result of 0 therefore does not mean silence: the 50 ms loop has been round several
    // times and is still audible.
    EXPECT_EQ(DSoundPollChannelEnd(6), 0);
    EXPECT_TRUE(Audible(6));
}

TEST_F(SoundChannelsTest, SoundOffAndSkipModeStopTheChannelWithoutLoading) {
    struct Case {
        bool soundOn, skipMode, waveDemo, plays;
    };
    const Case cases[] = {
        {true, false, false, true},
        {false, false, false, false},
        {true, true, false, false},
        {true, true, true, true},  // `mode_wave_demo`: sounds play while skipping too
    };
    WriteBytes("se.wav", ToneWave(500));
    for (const Case& c : cases) {
        SoundPrefs() = SoundSettings{};
        Interpreter().skipMode = false;
        // A loop is started under default settings first, so that a refused second play has
        // something to stop. The settings of the case must come after it, or this play would be
        // refused too.
        ASSERT_EQ(DWavePlay(7, "se.wav", true), 1);
        SoundPrefs().soundOn = c.soundOn;
        SoundPrefs().waveDemoMode = c.waveDemo;
        Interpreter().skipMode = c.skipMode;
        // A play refused by the settings still returns 1, so only the channel's state tells the
        // cases apart.
        EXPECT_EQ(DWavePlay(7, "se.wav", false), 1);
        EXPECT_EQ(Audible(7), c.plays) << c.soundOn << c.skipMode << c.waveDemo;
        EXPECT_EQ(Playing(7), c.plays);
    }
}

TEST_F(SoundChannelsTest, AMissingFileIsALoadErrorUnlessSilenced) {
    const FatalReport report = ExpectFatal([] { DWavePlay(3, "none.wav", false); });
    EXPECT_EQ(report.caption, "ロードエラー");
    EXPECT_EQ(report.text.substr(0, report.text.find('\n')), "ファイルnone.wavを開けません。");

    // With load errors silenced the call reports success although nothing plays. The fixture's
    // `SetUp` clears the flag again for the next test.
    ImageLoader().noLoadError = true;
    EXPECT_EQ(DWavePlay(3, "none.wav", false), 1);
    EXPECT_FALSE(Playing(3));
}

TEST_F(SoundChannelsTest, AnOggFileNeedsTheOutsideDecoder) {
    // The expected error depends on the decoder being absent, so the test has no meaning on a
    // machine that has one.
    if (OggPlayerBound() || OggDecoderBound()) GTEST_SKIP() << "an outside Ogg library is installed";
    WriteBytes("bgm.ogg", "OggS");
    const FatalReport report = ExpectFatal([] { DWavePlay(4, "bgm.ogg", false); });
    EXPECT_EQ(report.caption, "エラー");
    EXPECT_EQ(report.text.substr(0, report.text.find('\n')), "oggdec.dllがありません。");
}

TEST_F(SoundChannelsTest, OtherExtensionsGoThroughTheAudioPlugins) {
    // Entries have the form library, bar, extension. The lookup ignores case in both directions,
    // and an entry without a bar does not disturb the others.
    SoundPrefs().audioPlugins = {"broken entry", "midi.dll|MID", "nothing_here.dll|xyz"};
    EXPECT_EQ(AudioPluginFor("mid"), "midi.dll");
    EXPECT_EQ(AudioPluginFor("XYZ"), "nothing_here.dll");
    EXPECT_EQ(AudioPluginFor("wav"), "");

    WriteBytes("song.xyz", "data");
    EXPECT_EQ(DWavePlay(8, "song.xyz", false), 0);  // the plug-in cannot be loaded
    WriteBytes("song.abc", "data");
    // An extension that no entry names is a fatal load error, while a listed plug-in that fails to
    // load only makes the play return 0.
    const FatalReport report = ExpectFatal([] { DWavePlay(8, "song.abc", false); });
    EXPECT_EQ(report.caption, "ロードエラー");
    // Only playing reads Ogg files directly: loading one asks the plug-ins.
    WriteBytes("bgm.ogg", "OggS");
    EXPECT_EQ(ExpectFatal([] { DWaveLoad(8, "bgm.ogg"); }).caption, "ロードエラー");
}

TEST_F(SoundChannelsTest, ALoopPointPrefixIsCutOffTheName) {
    WriteBytes("se.wav", ToneWave(100));
    // Without the closing parenthesis the play is refused with 0; with it, `se.wav` is what gets
    // played.
    EXPECT_EQ(DWavePlay(9, "(1.5se.wav", false), 0);
    EXPECT_EQ(DWavePlay(9, "(1.5)se.wav", false), 1);
    EXPECT_TRUE(Audible(9));
}

TEST_F(SoundChannelsTest, PlayingAppliesTheVoiceAndEffectVolumesButNotTheMusicPair) {
    WriteBytes("se.wav", ToneWave(100));
    SoundPrefs().volumes.voice = 40;
    SoundPrefs().volumes.soundEffects = 99;
    // Set before the play, because the music pair keeps the attenuation its channel already has.
    DSoundSetChannelVolume(20, kMusicIntroChannel);
    for (int channel : {kVoiceChannel, 12, kLastEffectChannel, kMusicIntroChannel}) ASSERT_EQ(DWavePlay(channel, "se.wav", false), 1);
    const std::pair<int, int32_t> expected[] = {
        {kVoiceChannel, 40}, {12, 99}, {kLastEffectChannel, 99}, {kMusicIntroChannel, 20}};
    for (const auto& [channel, attenuation] : expected) {
        EXPECT_EQ(ChannelAttenuation(channel), attenuation) << channel;
        // The buffer must carry the converted level as well as the stored attenuation: 40 becomes
        // -1000, 20 becomes -500.
        EXPECT_EQ(Channels().buffer[static_cast<size_t>(channel)]->Volume(), AttenuationToLevel(attenuation)) << channel;
    }
}

TEST_F(SoundChannelsTest, ChannelNumbersOutsideTheTableAreRefused) {
    WriteBytes("se.wav", ToneWave(100));
    // The two numbers directly outside the table, one at each end.
    for (int channel : {-1, kSoundChannelCount}) {
        EXPECT_EQ(DWavePlay(channel, "se.wav", false), 0);
        EXPECT_EQ(DSoundPollChannelEnd(channel), 0);
        DSoundSetChannelVolume(50, channel);
        EXPECT_EQ(ChannelAttenuation(channel), 0);
    }
}

// An IMA ADPCM file: one 256-byte mono block of 505 samples, decoded to 16-bit PCM.
TEST_F(SoundChannelsTest, ACompressedWaveIsConvertedToPcm) {
    std::string format;
    PutU16(format, 0x11);
    PutU16(format, 1);
    PutU32(format, 22050);
    PutU32(format, 11100);
    PutU16(format, 256);
    PutU16(format, 4);
    PutU16(format, 2);
    // A 256-byte block has a 4-byte header holding the first sample, and 252 bytes of two 4-bit
    // samples each: 1 + 252 * 2 = 505.
    PutU16(format, 505);
    std::string block;
    PutU16(block, 0);
    // The length is given because the text holds a zero byte, which would otherwise end it after
    // one character.
    block += std::string("\x20\x00", 2);
    block += std::string(252, '\x77');
    WriteBytes("adpcm.wav", RiffWave(Chunk("fmt ", format) + Chunk("data", block)));
    ASSERT_EQ(DWavePlay(11, "adpcm.wav", false), 1);
    ASSERT_TRUE(Loaded(11));
    const platform::PcmFormat pcm = Channels().buffer[11]->Format();
    EXPECT_EQ(pcm.bitsPerSample, 16);
    EXPECT_EQ(pcm.channels, 1);
    EXPECT_EQ(Channels().buffer[11]->Size(), 505u * 2);
}

TEST_F(SoundChannelsTest, StoppingEverythingStopsLoopsAndLeavesOneShots) {
    WriteBytes("se.wav", ToneWave(1000));
    DWavePlay(20, "se.wav", true);
    DWavePlay(21, "se.wav", false);
    // With `false` the loop on channel 20 survives; only the call with `true` releases it.
    StopAllSound(false);
    EXPECT_TRUE(Audible(20));
    StopAllSound(true);
    EXPECT_FALSE(Loaded(20));
    EXPECT_TRUE(Audible(21));
}

}  // namespace
}  // namespace zent::test
