/*
 * Plays sound on the headless device while stepping the virtual clock by hand, then reads back the
 * WAV file it captured and checks its size and samples. Clock and output options are set before
 * OpenSoundDevice, and the file is read after CloseSoundDevice. Since the tests move the clock
 * themselves, milliseconds map to exact frame numbers: at 44.1 frames a millisecond, 100 ms is
 * frame 4410.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/sound/sound_decoders.h"
#include "platform/sound/sound_device.h"
#include "platform/system/clock.h"

namespace platform {
namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The headless device under the virtual clock: what is captured follows the clock exactly.
class SoundCaptureTest : public ::testing::Test {
protected:
    // Test cases run as parallel processes: each writes its own file.
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("zent_sound_capture_" + std::to_string(::getpid()) + ".wav");

    void SetUp() override {
        std::filesystem::remove(path);
        UseVirtualClock(true);
        SetSoundOutputOptions({true, path.string()});
    }
    void TearDown() override {
        // Both tests close the device themselves; this close covers one that stopped early at a
        // failed assertion.
        CloseSoundDevice();
        SetSoundOutputOptions({});
        UseVirtualClock(false);
        std::filesystem::remove(path);
    }
};

TEST_F(SoundCaptureTest, CapturesWhatPlayedAtTheClockTimeItPlayed) {
    SoundDevice* device = OpenSoundDevice();
    ASSERT_NE(device, nullptr);
    AdvanceVirtualClock(100);
    // 0.1 s of a constant mono 8-bit level at 22050 Hz, half volume on the right.
    auto buffer = device->CreateBuffer(PcmFormat{1, 22050, 8}, 2205);
    ASSERT_TRUE(buffer);
    // Eight-bit samples are unsigned around 0x80, so this is a level of +64, or 64 * 256 = 16384
    // in 16 bits.
    buffer->Write(0, std::vector<uint8_t>(2205, 0x80 + 64));
    buffer->SetPan(-600);
    auto end = std::make_shared<SoundEvent>();
    buffer->SetEndEvent(end);
    buffer->Play(false);
    AdvanceVirtualClock(99);
    EXPECT_TRUE(buffer->IsPlaying());
    EXPECT_FALSE(end->Take());
    AdvanceVirtualClock(1);
    EXPECT_FALSE(buffer->IsPlaying());
    EXPECT_TRUE(end->Take());
    AdvanceVirtualClock(50);
    CloseSoundDevice();

    std::vector<uint8_t> file = ReadFile(path);
    // 100 ms before the sound, 100 ms of it and 50 ms after: 250 ms is 11025 frames of 4 bytes,
    // behind a 44-byte header.
    ASSERT_EQ(file.size(), 44u + 250 * 441 / 10 * 4);
    EXPECT_EQ(std::memcmp(file.data(), "RIFF", 4), 0);
    DecodeResult r = DecodeWaveFile(file);
    ASSERT_TRUE(r.sound) << r.error;
    EXPECT_EQ(r.sound->format, (PcmFormat{2, kMixRate, 16}));
    std::vector<int16_t> s(r.sound->pcm.size() / 2);
    std::memcpy(s.data(), r.sound->pcm.data(), r.sound->pcm.size());
    auto frameAt = [&](size_t frame) { return std::pair{s[2 * frame], s[2 * frame + 1]}; };
    // The sound fills frames 4410 to 8819; the frames on both sides of each edge are checked, so a
    // shift by a single frame fails.
    EXPECT_EQ(frameAt(4409), (std::pair<int16_t, int16_t>{0, 0}));
    EXPECT_EQ(frameAt(4410), (std::pair<int16_t, int16_t>{16384, 8211}));  // 64 << 8, and -6 dB of it
    EXPECT_EQ(frameAt(8819), (std::pair<int16_t, int16_t>{16384, 8211}));
    EXPECT_EQ(frameAt(8820), (std::pair<int16_t, int16_t>{0, 0}));
}

TEST_F(SoundCaptureTest, ACaptureIsWrittenEvenWhenNothingPlayed) {
    OpenSoundDevice();
    AdvanceVirtualClock(10);
    CloseSoundDevice();
    std::vector<uint8_t> file = ReadFile(path);
    // 10 ms is 441 frames of two 16-bit samples, silent throughout.
    ASSERT_EQ(file.size(), 44u + 441 * 4);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 44, file.end()), std::vector<uint8_t>(441 * 4, 0));
}

}  // namespace
}  // namespace platform
