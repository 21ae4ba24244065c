#include <gtest/gtest.h>

#include "audio/resource_manager.h"
#include "audio/sound_buffers.h"
#include "tests/audio/audio_fixture.h"

namespace zentrel {
namespace {

TEST(AudioLevelScales, VolumeAndPanUseFiveThousandTimesTheLogarithm) {
    struct Case {
        int32_t value, raw;
    } volumes[] = {{0, 0}, {-10000, -10000}, {-9999, -10000}, {-5000, -1506}, {-2500, -625}, {200, 0}, {-20000, -10000}};
    for (Case c : volumes) EXPECT_EQ(RawFromVolume(c.value), c.raw) << c.value;
    EXPECT_EQ(VolumeFromRaw(-1506), -5002);
    EXPECT_EQ(VolumeFromRaw(0), 0);
    EXPECT_EQ(VolumeFromRaw(-10000), -10000);
    Case pans[] = {{0, 0}, {1, 1}, {9999, 10000}, {5000, 1506}, {-5000, -1506}, {-10000, -10000}, {30000, 10000}};
    for (Case c : pans) EXPECT_EQ(RawFromPan(c.value), c.raw) << c.value;
    EXPECT_EQ(PanFromRaw(1506), 5001);  // the right side rounds down from the other end
    EXPECT_EQ(PanFromRaw(-1506), -5002);
}

TEST(AudioStreamSegments, SegmentsHoldThreeSixteenthsOfASecondInWholeBlocks) {
    EXPECT_EQ(StreamSegmentBytes({1, 2, 44100, 176400, 4, 16}), 33076u);
    EXPECT_EQ(StreamSegmentBytes({1, 1, 22050, 44100, 2, 16}), 8268u);
    EXPECT_EQ(CStreamSoundBuffer::kSegments * StreamSegmentBytes({1, 1, 22050, 44100, 2, 16}), 132288u);
}

class StreamTest : public test::AudioFolderFixture {
protected:
    void SetUp() override {
        AudioFolderFixture::SetUp();
        manager = std::make_unique<CResourceManagerZentrelExtension>(HostModule{});
    }
    void TearDown() override {
        manager.reset();
        AudioFolderFixture::TearDown();
    }
    std::unique_ptr<CResourceManagerZentrelExtension> manager;
};

TEST_F(StreamTest, AStreamPlayedOnceEndsAfterItsData) {
    WriteBytes("one.wav", test::ToneFrames(StreamSegmentBytes({1, 2, 44100, 176400, 4, 16}) / 4));
    ASSERT_TRUE(manager->Load("s", "one.wav", kLoadStreamed));
    ASSERT_TRUE(manager->Play("s", 0));
    EXPECT_TRUE(manager->IsPlaying("s"));
    Advance(150);
    EXPECT_TRUE(manager->IsPlaying("s"));
    Advance(50);
    EXPECT_FALSE(manager->IsPlaying("s"));
}

TEST_F(StreamTest, ALoopThatDoesNotRunForwardPlaysSilenceUntilStopped) {
    WriteBytes("loop.wav", test::ToneFrames(4410));
    WriteBytes("loop.wav.sli", "Link{From=100;To=100;}");
    ASSERT_TRUE(manager->Load("s", "loop.wav", kLoadStreamed));
    ASSERT_TRUE(manager->PlayLoop("s", 0));
    Advance(1000);
    EXPECT_TRUE(manager->IsPlaying("s"));
    ASSERT_TRUE(manager->Stop("s", 0));
    EXPECT_FALSE(manager->IsPlaying("s"));
}

}  // namespace
}  // namespace zentrel
