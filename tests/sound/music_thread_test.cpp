/*
 * Plays an intro and loop pair on the sound thread's two music channels and checks the hand-over,
 * the fade-out and the ducking under a voice. The thread itself is not running, so nothing changes
 * until a test moves the virtual clock and then calls `SoundThreadPass`. Results are read from the
 * shared channel table, the thread state and `SoundPrefs()`, where music volume is an attenuation:
 * 0 is full volume and larger numbers are quieter.
 */
#include <gtest/gtest.h>

#include "tests/sound/sound_fixture.h"

namespace zent::test {
namespace {

class MusicThreadTest : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        WriteBytes("intro.wav", ToneWave(100));
        WriteBytes("loop.wav", ToneWave(200));
        WriteBytes("voice.wav", ToneWave(1000));
    }
    // Passes of the thread 9 ms apart, as ducking steps at most once per more than 8 ms.
    static void RunPasses(int count) {
        for (int i = 0; i < count; ++i) {
            Advance(9);
            SoundThreadPass();
        }
    }
    static int32_t CurrentMusic() { return SoundPrefs().volumes.currentMusic; }
};

TEST_F(MusicThreadTest, TheLoopPartFollowsTheIntro) {
    for (bool ducking : {false, true}) {
        SoundPrefs().musicDownMode = ducking;
        ASSERT_EQ(LoopBgmPlay("intro.wav", "loop.wav"), 1);
        EXPECT_EQ(SoundThread().loopMusic, LoopMusicStage::Intro);
        SoundThreadPass();
        EXPECT_TRUE(Audible(kMusicIntroChannel));
        EXPECT_FALSE(Audible(kMusicLoopChannel));
        // The hand-over does not wait for the ducking mode to be switched off.
        Advance(120);
        SoundThreadPass();
        EXPECT_EQ(SoundThread().loopMusic, LoopMusicStage::Loop) << ducking;
        EXPECT_FALSE(Loaded(kMusicIntroChannel));
        EXPECT_TRUE(Audible(kMusicLoopChannel));
        EXPECT_TRUE(Channels().loop[kMusicLoopChannel]);
        // 500 ms is more than twice the 200 ms loop part, so it is audible here only because it
        // repeats.
        Advance(500);
        EXPECT_TRUE(Audible(kMusicLoopChannel));
        LoopBgmStop();
    }
}

TEST_F(MusicThreadTest, AnEmptyIntroOnlyStopsTheMusic) {
    LoopBgmPlay("intro.wav", "loop.wav");
    // Stopping through an empty intro still returns 1, the same value as a successful start.
    EXPECT_EQ(LoopBgmPlay("", "loop.wav"), 1);
    EXPECT_FALSE(Loaded(kMusicIntroChannel));
    EXPECT_FALSE(Loaded(kMusicLoopChannel));
    EXPECT_EQ(SoundThread().loopMusic, LoopMusicStage::Idle);
}

TEST_F(MusicThreadTest, AMissingPartIsALoadError) {
    const FatalReport report = ExpectFatal([] { LoopBgmPlay("intro.wav", "none.wav"); });
    EXPECT_EQ(report.caption, "ロードエラー");
    EXPECT_EQ(report.text.substr(0, report.text.find('\n')), "ファイルnone.wavを開けません。");
}

TEST_F(MusicThreadTest, AFadeOutReleasesThePairAtTheStartingVolume) {
    SoundPrefs().volumes.currentMusic = 20;
    LoopBgmPlay("intro.wav", "loop.wav");
    Playback().musicFadeOutMs = 400;
    const uint32_t start = platform::TickCount();
    LoopBgmStop();
    // No test code moves the clock in between, so the 400 ms fade has to pass inside `LoopBgmStop`
    // itself.
    EXPECT_GE(platform::TickCount() - start, 390u);
    EXPECT_FALSE(Loaded(kMusicIntroChannel));
    EXPECT_FALSE(Loaded(kMusicLoopChannel));
    // The channel gets its starting 20 back, not the level at which the fade ended.
    EXPECT_EQ(ChannelAttenuation(kMusicIntroChannel), 20);
    EXPECT_EQ(SoundThread().loopMusic, LoopMusicStage::Idle);
}

TEST_F(MusicThreadTest, AVoiceLowersTheMusicToHalfAndItComesBackAfterwards) {
    SoundPrefs().musicDownMode = 1;
    LoopBgmPlay("intro.wav", "loop.wav");
    DWavePlay(kVoiceChannel, "voice.wav", false);
    int steps = 0;
    // Each pass adds 2, so 25 passes go from 0 to 50 and the 26th changes nothing, which leaves
    // the loop with `steps` at 25. The bound of 40 ends the loop if the volume never settles.
    for (int32_t last = CurrentMusic(); steps < 40; ++steps) {
        RunPasses(1);
        if (CurrentMusic() == last) break;
        EXPECT_EQ(CurrentMusic(), last + 2);
        last = CurrentMusic();
    }
    EXPECT_EQ(steps, 25);
    EXPECT_EQ(CurrentMusic(), 50);
    EXPECT_EQ(ChannelAttenuation(kMusicLoopChannel), 50);
    // 26 + 30 passes of 9 ms make 504 ms, about half of the 1000 ms voice.
    RunPasses(30);
    EXPECT_EQ(CurrentMusic(), 50);  // the voice still plays

    Advance(1000);
    RunPasses(25);
    EXPECT_FALSE(Playing(kVoiceChannel));
    EXPECT_EQ(CurrentMusic(), 0);
}

TEST_F(MusicThreadTest, ALoopingVoiceOrNoDuckingModeLeavesTheMusicAlone) {
    SoundPrefs().musicDownMode = 1;
    DWavePlay(kVoiceChannel, "voice.wav", true);
    // 90 ms of passes would have lowered the music to 20 if ducking applied.
    RunPasses(10);
    EXPECT_EQ(CurrentMusic(), 0);

    SoundPrefs().musicDownMode = 0;
    DWavePlay(kVoiceChannel, "voice.wav", false);
    RunPasses(10);
    EXPECT_EQ(CurrentMusic(), 0);
}

}  // namespace
}  // namespace zent::test
