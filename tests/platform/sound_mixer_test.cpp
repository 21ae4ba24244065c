/*
 * Checks the platform sound mixer from its gain and pan arithmetic up to whole voices, using exact
 * sample values. The math and clock tests call their functions directly, while the mixer tests
 * share a fixture that writes known samples into a buffer or stream, starts it, and pulls mixed
 * frames from the core by hand. Since time in those tests passes just by rendering, the frame
 * counts decide when ends, wraps, notifications and low water occur. Output is interleaved stereo,
 * so out[2 * i] is the left sample of frame i.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/sound/mixer.h"
#include "platform/sound/mixer_math.h"
#include "platform/system/clock.h"

namespace platform {
namespace {

// Gain is 16.16 fixed point with 65536 as unity, rounded to nearest: -600 gives 65536 *
// 10^(-600/2000) = 32845.8, so 32846. Positive values are held at unity. The floor is a case of
// its own, because the formula at -10000 gives 0.66, which would round to 1 and not to the 0
// expected here.
TEST(SoundMixerMath, GainFollowsHundredthsOfDecibels) {
    struct Case {
        int32_t hundredthsDb;
        uint32_t gain;
    } cases[] = {{0, 65536}, {500, 65536}, {-1, 65461}, {-600, 32846}, {-2000, 6554},
                 {-2475, 3793}, {-9999, 1}, {-10000, 0}, {-20000, 0}};
    for (const Case& c : cases) EXPECT_EQ(GainFromHundredthsDb(c.hundredthsDb), c.gain) << c.hundredthsDb;
}

// The far side's attenuation adds to the volume in hundredths of a decibel before conversion:
// volume -600 with pan -1400 leaves the left at -600 (32846) and puts the right at -2000 (6554).
TEST(SoundMixerMath, PanAttenuatesOnlyTheFarSideOnTopOfVolume) {
    struct Case {
        int32_t volume, pan;
        uint32_t left, right;
    } cases[] = {{0, 0, 65536, 65536},       {0, -10000, 65536, 0},     {0, 10000, 0, 65536},
                 {0, 2000, 6554, 65536},     {-600, -1400, 32846, 6554}, {-600, 20000, 0, 32846},
                 {-10000, 0, 0, 0}};
    for (const Case& c : cases) {
        StereoGain g = GainsForVolumeAndPan(c.volume, c.pan);
        EXPECT_EQ(g.left, c.left) << c.volume << " " << c.pan;
        EXPECT_EQ(g.right, c.right) << c.volume << " " << c.pan;
    }
}

// Eight-bit samples are unsigned around 0x80 and are scaled by 256, so 0xFF becomes (255 - 128) *
// 256 = 32512 and full positive scale is not quite reached.
TEST(SoundMixerMath, EightBitSamplesAreCentredAndMonoFeedsBothSides) {
    PcmFormat mono8{1, 44100, 8};
    for (auto [byte, value] : {std::pair{0x80, 0}, {0xFF, 32512}, {0x00, -32768}}) {
        uint8_t b = static_cast<uint8_t>(byte);
        Frame16 f = ReadFrame(&b, mono8);
        EXPECT_EQ(f.left, value);
        EXPECT_EQ(f.right, value);
    }
}

// A mix the clock drives follows it round the 32-bit wrap, and takes the clock set back
// (the virtual clock started again) as no time rather than as the clock gone round.
TEST(SoundClockFollower, FollowsTheClockRoundItsWrapAndTakesAStepBackAsNoTime) {
    const bool wasVirtual = IsVirtualClock();
    // The virtual clock begins at 0 here, which is 10 ms after the follower's start value in
    // unsigned 32-bit arithmetic, hence 441 frames at 44100 Hz.
    UseVirtualClock(true);
    ClockFollower follower(0xFFFFFFF6u);  // 10 ms before the clock went round to 0
    EXPECT_EQ(follower.DueFrames(), 441u);
    AdvanceVirtualClock(20);
    // DueFrames gives a running total, not the frames since the last call: 10 ms and 20 ms make 30
    // ms, or 1323 frames.
    EXPECT_EQ(follower.DueFrames(), 3 * 441u);
    // Restarting moves the clock from 20 back to 0. Plain unsigned subtraction would read that as
    // nearly 2^32 ms; the total must stay put and then count on from the new 0.
    UseVirtualClock(true);
    EXPECT_EQ(follower.DueFrames(), 3 * 441u);
    AdvanceVirtualClock(10);
    EXPECT_EQ(follower.DueFrames(), 4 * 441u);
    // The clock mode outlives this test, so it is put back for whatever runs next in the process.
    UseVirtualClock(wasVirtual);
}

// Voices mixed straight through the core, without any output or clock.
class MixerTest : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test, so no voice carries over from one test to
    // another.
    std::shared_ptr<MixerCore> core = std::make_shared<MixerCore>();

    std::vector<int16_t> Render(size_t frames) {
        std::vector<int16_t> out(frames * 2);
        core->Render(out);
        return out;
    }
    // A stereo 16-bit buffer whose frame i holds (i + 1, -(i + 1)).
    std::shared_ptr<SoundBuffer> Ramp(uint32_t frames, uint32_t rate = kMixRate) {
        // Four bytes per frame: two channels of 16 bits, written low byte first below. Offsets and
        // positions in the tests are in bytes, hence their factors of 4.
        auto buffer = MakeSoundBuffer(core, PcmFormat{2, rate, 16}, frames * 4);
        std::vector<uint8_t> bytes;
        for (uint32_t i = 0; i < frames; ++i)
            for (int16_t v : {int16_t(i + 1), int16_t(-int32_t(i + 1))})
                bytes.insert(bytes.end(), {uint8_t(v), uint8_t(uint16_t(v) >> 8)});
        buffer->Write(0, bytes);
        return buffer;
    }
};

TEST_F(MixerTest, FullVolumeAtTheMixRateIsCopiedExactly) {
    auto buffer = Ramp(100);
    buffer->Play(false);
    std::vector<int16_t> out = Render(100);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(out[2 * i], i + 1);
        ASSERT_EQ(out[2 * i + 1], -(i + 1));
    }
}

TEST_F(MixerTest, OncePlayEndsRaisesTheEndEventAndRewinds) {
    auto buffer = Ramp(100);
    auto end = std::make_shared<SoundEvent>();
    buffer->SetEndEvent(end);
    buffer->Play(false);
    std::vector<int16_t> out = Render(150);
    EXPECT_EQ(out[2 * 99], 100);
    for (int i = 100; i < 150; ++i) ASSERT_EQ(out[2 * i], 0);
    EXPECT_FALSE(buffer->IsPlaying());
    EXPECT_TRUE(end->Take());
    EXPECT_FALSE(end->Take()) << "auto-reset";
    EXPECT_EQ(buffer->Position(), 0u);
}

TEST_F(MixerTest, LoopingWrapsWithoutEndingAndRaisesOffsetZeroAtEachWrap) {
    auto buffer = Ramp(100);
    auto wrapped = std::make_shared<SoundEvent>(false);
    auto end = std::make_shared<SoundEvent>();
    buffer->SetNotifications({{0, wrapped}});
    buffer->SetEndEvent(end);
    buffer->Play(true);
    // Starting at offset 0 must not count as reaching it, so the event is still unset one frame
    // short of the first wrap.
    std::vector<int16_t> out = Render(99);
    EXPECT_FALSE(wrapped->Take());
    std::vector<int16_t> more = Render(151);
    out.insert(out.end(), more.begin(), more.end());
    for (int i = 0; i < 250; ++i) ASSERT_EQ(out[2 * i], i % 100 + 1) << i;
    EXPECT_TRUE(wrapped->Take());
    EXPECT_TRUE(buffer->IsPlaying());
    EXPECT_FALSE(end->Take());
    // 99 + 151 = 250 frames is two full passes and 50 frames of a third.
    EXPECT_EQ(buffer->Position(), 50u * 4);
}

// Frame i of the loop part plays after the end; a start past the end loops the whole buffer.
TEST_F(MixerTest, LoopingGoesOnFromTheLoopStart) {
    for (uint32_t loopStart : {60u, 0u, 100u, 250u}) {
        auto buffer = Ramp(100);
        buffer->SetLoopStart(loopStart * 4 + 2);  // within frame 60: rounded down
        buffer->Play(true);
        const std::vector<int16_t> out = Render(250);
        const int from = loopStart < 100 ? static_cast<int>(loopStart) : 0;
        for (int i = 0; i < 250; ++i)
            ASSERT_EQ(out[2 * i], i < 100 ? i + 1 : from + (i - 100) % (100 - from) + 1) << loopStart << " " << i;
        EXPECT_TRUE(buffer->IsPlaying());
    }
}

TEST_F(MixerTest, PositionNotificationFiresWhenPlayReachesItsOffset) {
    auto buffer = Ramp(100);
    auto half = std::make_shared<SoundEvent>();
    buffer->SetNotifications({{50 * 4, half}});
    buffer->Play(false);
    // After 49 frames the position is byte 196, short of 200. The next frame brings it to 200, so
    // the event is raised before frame 50 itself is heard.
    Render(49);
    EXPECT_FALSE(half->Take());
    Render(1);
    EXPECT_TRUE(half->Take());
}

TEST_F(MixerTest, StopRaisesTheEndEventAndPlayResumesWhereItStopped) {
    auto buffer = Ramp(100);
    auto end = std::make_shared<SoundEvent>();
    buffer->SetEndEvent(end);
    buffer->Play(false);
    Render(30);
    buffer->Stop();
    EXPECT_TRUE(end->Take());
    EXPECT_EQ(Render(10)[0], 0) << "stopped voices are silent";
    buffer->Play(false);
    // The ten frames rendered while stopped did not move the position: it is still at frame 30,
    // whose value is 31.
    EXPECT_EQ(Render(1)[0], 31);
    buffer->SetPosition(10 * 4 + 3);  // rounds down to the block
    EXPECT_EQ(Render(1)[0], 11);
}

TEST_F(MixerTest, HalfRateIsInterpolatedAndLastsTwiceAsLong) {
    auto buffer = Ramp(100, 22050);
    buffer->Play(false);
    std::vector<int16_t> out = Render(199);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[2], 1);  // halfway between 1 and 2, truncated
    EXPECT_EQ(out[4], 2);
    // Each output frame advances half a source frame, so output 101 reads position 50.5, between
    // 51 and 52, and 51.5 truncates to 51.
    EXPECT_EQ(out[2 * 101], 51);
    EXPECT_TRUE(buffer->IsPlaying());
    Render(1);
    EXPECT_FALSE(buffer->IsPlaying());
}

TEST_F(MixerTest, VoicesAddUpAndClampAtFullScale) {
    auto a = MakeSoundBuffer(core, PcmFormat{1, kMixRate, 16}, 2);
    auto b = MakeSoundBuffer(core, PcmFormat{1, kMixRate, 16}, 2);
    const uint8_t loud[] = {0x30, 0x75};  // 30000
    a->Write(0, loud);
    b->Write(0, loud);
    a->Play(true);
    b->Play(true);
    // The sum of 60000 is clamped to the 16-bit limit; wrapping would turn it negative. One-frame
    // looping buffers make each voice a constant level, so any rendered frame can be compared.
    EXPECT_EQ(Render(1)[0], 32767);
    b->SetVolume(-10000);
    EXPECT_EQ(Render(1)[0], 30000);
    a->SetPan(kPanRight);
    std::vector<int16_t> panned = Render(1);
    EXPECT_EQ(panned[0], 0);
    EXPECT_EQ(panned[1], 30000);
}

TEST_F(MixerTest, ControlsAreClampedAndBadFormatsRefused) {
    auto buffer = Ramp(4);
    buffer->SetVolume(250);
    EXPECT_EQ(buffer->Volume(), 0);
    buffer->SetVolume(-30000);
    EXPECT_EQ(buffer->Volume(), kSilentVolume);
    buffer->SetPan(-12345);
    EXPECT_EQ(buffer->Pan(), kPanLeft);
    buffer->SetFrequency(0);
    EXPECT_EQ(buffer->Frequency(), kMixRate);
    // The buffer holds 16 bytes. A write starting at the end, or running one byte past it, is
    // refused.
    EXPECT_FALSE(buffer->Write(16, std::vector<uint8_t>(4)));
    EXPECT_FALSE(buffer->Write(0, std::vector<uint8_t>(17)));

    EXPECT_EQ(MakeSoundBuffer(core, PcmFormat{2, 22050, 16}, 7)->Size(), 8u) << "rounded up to blocks";
    for (PcmFormat bad : {PcmFormat{3, 44100, 16}, PcmFormat{0, 44100, 16}, PcmFormat{2, 0, 16},
                          PcmFormat{2, 44100, 24}, PcmFormat{1, 1000000, 8}})
        EXPECT_EQ(MakeSoundBuffer(core, bad, 64), nullptr);
    EXPECT_EQ(MakeSoundBuffer(core, PcmFormat{}, 0), nullptr);
}

// A follower takes over at the frame after its leader's last, in the same pass as the end, and
// goes on looping; the leader still reports its end. A released follower, or one that plays on
// at the leader's end, is left as it is.
TEST_F(MixerTest, AFollowerLoopsOnFromTheFrameAfterItsLeadersEnd) {
    auto intro = Ramp(3);
    auto loop = Ramp(2);
    auto end = std::make_shared<SoundEvent>();
    intro->SetEndEvent(end);
    intro->SetFollower(loop);
    intro->Play(false);
    std::vector<int16_t> out = Render(4);
    const std::vector<int16_t> more = Render(4);
    out.insert(out.end(), more.begin(), more.end());
    const int16_t heard[] = {1, 2, 3, 1, 2, 1, 2, 1};
    for (int i = 0; i < 8; ++i) ASSERT_EQ(out[2 * i], heard[i]) << i;
    EXPECT_TRUE(end->Take());
    EXPECT_FALSE(intro->IsPlaying());
    EXPECT_TRUE(loop->IsPlaying());
    // The loop would otherwise play on and add itself to the renders below.
    loop->Stop();

    auto lone = Ramp(2);
    lone->SetFollower(Ramp(2));  // released at once: nothing follows
    lone->Play(false);
    EXPECT_EQ(Render(3)[2 * 2], 0);

    auto leader = Ramp(2);
    auto playing = Ramp(8);
    leader->SetFollower(playing);
    playing->Play(false);
    leader->Play(false);
    out = Render(4);
    // Both voices sound for two frames (2, 4), then the second goes on alone with 3 and 4. Had the
    // leader's end restarted it, frame 2 would hold 1.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(out[2 * i], (i < 2 ? i + 1 : 0) + i + 1) << i;
}

TEST_F(MixerTest, ReleasingAPlayingBufferStopsIt) {
    auto buffer = Ramp(100);
    buffer->Play(true);
    // The core must not keep a playing voice alive: dropping the caller's last reference silences
    // it, even when looping.
    buffer.reset();
    EXPECT_EQ(Render(4)[0], 0);
}

TEST_F(MixerTest, StreamPlaysWhatIsAppendedWaitsWhenDryAndEndsAfterFinish) {
    auto stream = MakeSoundStream(core, PcmFormat{1, kMixRate, 16}, 8);  // four frames
    auto low = std::make_shared<SoundEvent>();
    auto end = std::make_shared<SoundEvent>();
    stream->SetLowWater(2, low);
    stream->SetEndEvent(end);
    const uint8_t six[] = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0};
    // The return value is the number of bytes taken, so the caller has to offer the rest again
    // later, as the append of the last 4 bytes does below.
    EXPECT_EQ(stream->Append(six), 8u) << "only the room there is";
    stream->Play(false);
    std::vector<int16_t> out = Render(3);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[4], 3);
    // Three of the four queued frames are gone, leaving one frame of 2 bytes, which is low enough
    // to raise the event.
    EXPECT_TRUE(low->Take());
    EXPECT_EQ(stream->Append(std::span(six).subspan(8)), 4u);  // wraps around the ring
    out = Render(5);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[2], 5);
    EXPECT_EQ(out[4], 6);
    EXPECT_EQ(out[6], 0) << "dry: silence";
    EXPECT_TRUE(stream->IsPlaying());
    // Six real frames of 2 bytes; the silence filled in while dry is not counted.
    EXPECT_EQ(stream->PlayedBytes(), 12u);
    // Running dry alone does not end a stream, since more may be appended. Once finished with
    // nothing queued, the next render ends it and raises the end event.
    stream->Finish();
    Render(1);
    EXPECT_FALSE(stream->IsPlaying());
    EXPECT_TRUE(end->Take());
}

}  // namespace
}  // namespace platform
