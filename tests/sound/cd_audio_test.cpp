/*
 * Plays CD tracks from wave files that stand in for a disc, on a clock the tests move by hand. A
 * test writes its tracks, asks for one with CdPlay, moves time on with Advance and reads the
 * outcome from CdIsPlaying and the shared state behind Cd() and Playback(). Cd() is global, so it
 * is cleared before and after each test and the mixers are probed again on the clean state.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "host/core/engine/engine_state.h"
#include "host/sound/cd_audio.h"
#include "tests/sound/sound_fixture.h"

namespace zent::test {
namespace {

class CdAudioTest : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        Cd() = CdState{};
        CdProbeMixers();
        Engine().cdFadeOff = false;
    }
    void TearDown() override {
        Cd().track.reset();
        Cd() = CdState{};
        SoundFixture::TearDown();
    }
    // Tracks of `ms` milliseconds each, under the given numbers.
    void WriteTracks(std::initializer_list<int> tracks, uint32_t ms = 300) {
        // The name has a fixed 0 before the number, so only the numbers 1 to 9 give two-digit
        // names.
        for (int track : tracks) WriteBytes("CD/Track0" + std::to_string(track) + ".wav", ToneWave(ms));
    }
    static uint32_t TrackBytes() { return Cd().track ? Cd().track->Size() : 0; }
};

TEST_F(CdAudioTest, ATrackFilePlaysOnceToItsEnd) {
    WriteTracks({2, 3});
    CdPlay(2, false);
    // Two files give a count of 3, so the count follows the track numbers and not the number of
    // files.
    EXPECT_EQ(Cd().trackCount, 3);
    EXPECT_EQ(CdIsPlaying(), 1);
    EXPECT_EQ(Playback().cdTrack, 2);
    Advance(250);
    EXPECT_EQ(CdIsPlaying(), 1);
    Advance(100);
    EXPECT_EQ(CdIsPlaying(), 0);
}

// Which track plays for a request, by the tracks the disc holds.
TEST_F(CdAudioTest, TrackChoiceFollowsTheDisc) {
    struct Case {
        std::vector<int> tracks;
        int requested;
        uint32_t expectedMs;  // 0: nothing plays
    };
    const Case cases[] = {
        {{2, 3}, 5, 200},   // past the last track: the last one
        {{1}, 1, 0},        // a disc of one track plays nothing
        {{}, 2, 0},         // no disc
    };
    for (const Case& c : cases) {
        Cd() = CdState{};
        CdProbeMixers();
        std::filesystem::remove_all("cd");
        // Track 3 is made shorter than the others, so the loaded length alone tells which track
        // was chosen.
        for (int track : c.tracks) WriteBytes("cd/track0" + std::to_string(track) + ".wav", ToneWave(track == 3 ? 200 : 300));
        // -1 is also what a stop leaves here; without it the track of the case before could pass
        // for the one still playing.
        Playback().cdTrack = -1;
        CdPlay(c.requested, false);
        // Four bytes a frame, 16-bit stereo: 200 ms is 8820 frames, or 35280 bytes.
        const uint32_t expectedBytes = 44100 * c.expectedMs / 1000 * 4;
        EXPECT_EQ(TrackBytes(), expectedBytes) << "request " << c.requested;
        EXPECT_EQ(CdIsPlaying(), c.expectedMs ? 1 : 0) << "request " << c.requested;
    }
}

TEST_F(CdAudioTest, TheSameTrackStillPlayingIsNotRestarted) {
    WriteTracks({2, 3});
    CdPlay(3, true);
    const auto first = Cd().track;
    Advance(100);
    CdPlay(3, true);
    // The same track object with its position past 0 shows that it was neither loaded again nor
    // rewound.
    EXPECT_EQ(Cd().track, first);
    EXPECT_GT(first->Position(), 0u);
}

TEST_F(CdAudioTest, TrackZeroStopsAndSwitchedOffPlaysNothing) {
    WriteTracks({2, 3});
    CdPlay(2, true);
    CdPlay(0, true);
    EXPECT_EQ(CdIsPlaying(), 0);
    EXPECT_EQ(Playback().cdTrack, -1);
    SoundPrefs().cdAudioOn = false;
    CdPlay(3, false);
    EXPECT_EQ(CdIsPlaying(), 0);
    // The stop keeps track 2 loaded, and the request for 3 made while switched off loads nothing
    // in its place.
    EXPECT_EQ(Cd().loadedTrack, 2);
}

TEST_F(CdAudioTest, AMissingAudioTrackIsAPlayError) {
    WriteTracks({3});
    const FatalReport report = ExpectFatal([] { CdPlay(2, false); });
    EXPECT_EQ(report.caption, "CD-DA再生エラー");
}

// 99 steps of 9 ms, a second's wait, and the mixer back where it was.
TEST_F(CdAudioTest, TheFadeStepsTheMixerDownThenRestoresIt) {
    // The fade takes 99 * 9 + 1000 = 1891 ms, so tracks of 5000 ms cannot end by themselves before
    // it does.
    WriteTracks({2, 3}, 5000);
    CdSetMixerVolume(40000);
    CdPlay(2, false);
    Playback().cdFadeOutMs = 990;
    const uint32_t began = platform::TickCount();
    CdPlay(0, false);
    EXPECT_EQ(platform::TickCount() - began, 99u * 9 + 1000);
    EXPECT_EQ(CdIsPlaying(), 0);
    EXPECT_EQ(CdGetMixerVolume(), 40000);
}

TEST_F(CdAudioTest, TheMixerVolumeIsHeldToItsRangeAndSetsTheLevel) {
    WriteTracks({2, 3});
    CdPlay(2, false);
    CdSetMixerVolume(-5);
    EXPECT_EQ(CdGetMixerVolume(), 0);
    EXPECT_EQ(Cd().track->Volume(), platform::kSilentVolume);
    CdSetMixerVolume(70000);
    EXPECT_EQ(CdGetMixerVolume(), kCdMixerFull);
    EXPECT_EQ(Cd().track->Volume(), 0);
    // Half the amplitude is 20 * log10(0.5) = -6.02 decibels, or -602 in hundredths; the margin of
    // 1 covers rounding.
    CdSetMixerVolume(kCdMixerFull / 2);
    EXPECT_NEAR(Cd().track->Volume(), -602, 1);
}

}  // namespace
}  // namespace zent::test
