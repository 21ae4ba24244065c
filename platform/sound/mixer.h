#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "platform/sound/sound_device.h"

namespace platform {

// A voice as the mixer sees it: adds its next frames into the accumulator.
class MixedVoice {
public:
    virtual ~MixedVoice() = default;
    // Adds `frames` stereo frames into `acc` (interleaved); false once the voice has ended.
    virtual bool MixInto(int32_t* acc, size_t frames) = 0;
};

// The state every voice shares: the list of playing voices and the one lock that guards
// them and every voice's fields. Voices keep the core alive, so a voice outliving the device
// stays harmless.
class MixerCore {
public:
    // Locks the mixer; when a clock drives the mix, first mixes everything due by now so a
    // change lands at the clock time it was made.
    std::unique_lock<std::mutex> Lock();
    // Real-time output: fills `out` (interleaved stereo) under the lock.
    void Render(std::span<int16_t> out);
    // Clock-driven output: frames due since the start, read from the clock by the device.
    void SetClock(std::function<uint64_t()> dueFrames);
    // Everything mixed also goes to `sink` (the capture file).
    void SetSink(std::function<void(std::span<const int16_t>)> sink);
    uint64_t MixedFrames();

    // Called with the lock held.
    void Start(MixedVoice* voice);
    void Remove(MixedVoice* voice);

private:
    void RenderLocked(std::span<int16_t> out);
    void CatchUpLocked();

    std::mutex mutex_;
    std::vector<MixedVoice*> playing_;
    std::vector<int32_t> accumulator_;
    std::function<uint64_t()> dueFrames_;
    std::function<void(std::span<const int16_t>)> sink_;
    uint64_t mixedFrames_ = 0;
};

// The frames due since an origin on the engine's wrapping 32-bit clock, for a mix the clock
// drives. A step back of the clock (the virtual clock switched on, or started again) is no
// time: read as the 32-bit clock going round, it would be 49 days of sound to mix at once.
class ClockFollower {
public:
    explicit ClockFollower(uint32_t originTick) : lastTick_(originTick) {}
    uint64_t DueFrames();

private:
    uint32_t lastTick_;
    uint64_t elapsedMs_ = 0;
};

std::shared_ptr<SoundBuffer> MakeSoundBuffer(std::shared_ptr<MixerCore> core, const PcmFormat& format,
                                             uint32_t bytes);
std::shared_ptr<SoundStream> MakeSoundStream(std::shared_ptr<MixerCore> core, const PcmFormat& format,
                                             uint32_t capacityBytes);

}  // namespace platform
