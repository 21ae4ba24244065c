/*
 * Checks the conversion between script levels and device levels, the size of a stream's segments,
 * and how streams end and loop. Most playback goes through the manager, with time moved by hand
 * and no worker pass. The last test drives a stream buffer directly from a reader in memory that
 * counts its seeks.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "audio/resource_manager.h"
#include "audio/sound_buffers.h"
#include "tests/audio/audio_fixture.h"

namespace zentrel {
namespace {

// The device value is 5000 * log10(1 + value / 10000), rounded down and held within -10000..0. For
// -5000 that is -1505.15, so -1506; for -9999 it is -20000, cut to -10000. Pan mirrors this for
// the right side.
TEST(AudioLevelScales, VolumeAndPanUseFiveThousandTimesTheLogarithm) {
    struct Case {
        int32_t value, raw;
    } volumes[] = {{0, 0}, {-10000, -10000}, {-9999, -10000}, {-5000, -1506}, {-2500, -625}, {200, 0}, {-20000, -10000}};
    for (Case c : volumes) EXPECT_EQ(RawFromVolume(c.value), c.raw) << c.value;
    EXPECT_EQ(VolumeFromRaw(-1506), -5002);
    EXPECT_EQ(VolumeFromRaw(0), 0);
    // Silence is a case of its own: the formula would give 100 - 10000 = -9900.
    EXPECT_EQ(VolumeFromRaw(-10000), -10000);
    Case pans[] = {{0, 0}, {1, 1}, {9999, 10000}, {5000, 1506}, {-5000, -1506}, {-10000, -10000}, {30000, 10000}};
    for (Case c : pans) EXPECT_EQ(RawFromPan(c.value), c.raw) << c.value;
    EXPECT_EQ(PanFromRaw(1506), 5001);  // the right side rounds down from the other end
    EXPECT_EQ(PanFromRaw(-1506), -5002);
}

TEST(AudioStreamSegments, SegmentsHoldThreeSixteenthsOfASecondInWholeBlocks) {
    // 176400 * 3 / 16 = 33075 bytes, raised to the next multiple of the 4-byte block. The second
    // format gives 8268.75, cut to 8268, already whole blocks of 2.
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
    // One segment exactly: 33076 / 4 = 8269 frames, or 187.5 ms. The checks at 150 and 200 ms lie
    // on either side of it.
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
    // The link jumps from frame 100 to itself, so the loop has no length. The stream has to go on
    // without data, well past the file's 100 ms.
    WriteBytes("loop.wav.sli", "Link{From=100;To=100;}");
    ASSERT_TRUE(manager->Load("s", "loop.wav", kLoadStreamed));
    ASSERT_TRUE(manager->PlayLoop("s", 0));
    Advance(1000);
    EXPECT_TRUE(manager->IsPlaying("s"));
    ASSERT_TRUE(manager->Stop("s", 0));
    EXPECT_FALSE(manager->IsPlaying("s"));
}

// 8-bit mono frames, each byte its frame number, looping over four of them; counts its seeks.
class ShortLoopReader final : public CAudio_WaveReader {
public:
    ShortLoopReader() {
        loopStart_ = 100;
        loopEnd_ = 104;
    }
    bool Open(SourcePtr) override { return true; }
    bool Read(void* buffer, uint32_t bytes, uint32_t* got) override {
        // One frame is one byte, so frames and bytes can be mixed here. Seek keeps `position_` at
        // or below kFrames, so the subtraction cannot wrap.
        bytes = std::min(bytes, kFrames - position_);
        for (uint32_t i = 0; i < bytes; ++i) static_cast<uint8_t*>(buffer)[i] = static_cast<uint8_t>(position_ + i);
        position_ += bytes;
        if (got) *got = bytes;
        return bytes > 0;
    }
    bool Seek(uint32_t frame) override {
        ++seeks;
        // A seek past the end stops at the end and reports failure.
        position_ = std::min(frame, kFrames);
        return frame <= kFrames;
    }
    bool IsEnd() const override { return position_ == kFrames; }
    WaveFormat GetFormat() const override { return {1, 1, 22050, 22050, 1, 8}; }
    uint32_t GetLength() const override { return kFrames; }

    int seeks = 0;

private:
    static constexpr uint32_t kFrames = 22050;
    uint32_t position_ = 0;
};

// Starting to play writes fifteen segments of 4134 bytes ahead: a seek for each pass through
// the loop would be over 15,000 of them, each a system call on a file.
TEST_F(StreamTest, AShortLoopIsSoughtOncePerSegmentNotOncePerPass) {
    // Reader and device are declared before the stream that uses them, so they are destroyed after
    // it.
    ShortLoopReader reader;
    CDirectSound device;
    ASSERT_TRUE(device.Create());
    CStreamSoundBuffer stream;
    ASSERT_TRUE(stream.Create(device, reader));
    ASSERT_TRUE(stream.Play(true, true));
    // Room for one seek at the start and two for each segment, 31 in all.
    EXPECT_LE(reader.seeks, 1 + 2 * 15);
    stream.Stop();
}

}  // namespace
}  // namespace zentrel
