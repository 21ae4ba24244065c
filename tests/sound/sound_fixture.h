#pragma once
#include <gtest/gtest.h>

#include "host/core/dispatch/interpreter_state.h"
#include "host/core/state/input_state.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/sound/sound_services.h"
#include "host/sound/sound_settings.h"
#include "platform/system/clock.h"
#include "tests/interpreter/script_fixture.h"
#include "tests/sound/wave_fixtures.h"

namespace zent::test {

// A game folder with the sound device open on the virtual clock: the mixer plays exactly as
// far as the test moves the clock. The sound thread is not started; tests run its passes.
class SoundFixture : public GameFolderFixture {
protected:
    void SetUp() override {
        GameFolderFixture::SetUp();
        // Restarting the virtual clock would send the mixer back in time: set it up once.
        if (!platform::IsVirtualClock()) platform::UseVirtualClock(true);
        ASSERT_EQ(DSoundInit(), 1);
        SoundPrefs() = SoundSettings{};
        ImageLoader().noLoadError = false;
        Interpreter().skipMode = false;
    }
    void TearDown() override {
        Playback() = PlaybackState{};
        LoopBgmStop();
        for (int channel = 0; channel < kSoundChannelCount; ++channel) {
            DSoundStopChannel(channel);
            DSoundSetChannelVolume(0, channel);
        }
        SoundPrefs() = SoundSettings{};
        GameFolderFixture::TearDown();
    }

    static void Advance(uint32_t ms) { platform::AdvanceVirtualClock(ms); }
    static bool Loaded(int channel) { return Channels().buffer[static_cast<size_t>(channel)] != nullptr; }
    static bool Playing(int channel) { return Channels().playing[static_cast<size_t>(channel)]; }
    static bool Audible(int channel) { return Loaded(channel) && Channels().buffer[static_cast<size_t>(channel)]->IsPlaying(); }
};

}  // namespace zent::test
