#include "platform/sound/mixer.h"

#include <algorithm>

#include "platform/sound/mixer_math.h"
#include "platform/system/clock.h"

namespace platform {

namespace {
// Clock-driven catch-up mixes in slices so a long jump of the clock needs no big buffer.
constexpr size_t kCatchUpSliceFrames = 4096;
}  // namespace

std::unique_lock<std::mutex> MixerCore::Lock() {
    std::unique_lock lock(mutex_);
    CatchUpLocked();
    return lock;
}

void MixerCore::Render(std::span<int16_t> out) {
    std::lock_guard lock(mutex_);
    RenderLocked(out);
}

void MixerCore::SetClock(std::function<uint64_t()> dueFrames) {
    std::lock_guard lock(mutex_);
    dueFrames_ = std::move(dueFrames);
}

void MixerCore::SetSink(std::function<void(std::span<const int16_t>)> sink) {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

uint64_t ClockFollower::DueFrames() {
    const uint32_t now = TickCount();
    const int32_t step = static_cast<int32_t>(now - lastTick_);
    if (step > 0) elapsedMs_ += static_cast<uint32_t>(step);
    lastTick_ = now;
    return elapsedMs_ * (kMixRate / 100) / 10;
}

uint64_t MixerCore::MixedFrames() {
    std::lock_guard lock(mutex_);
    return mixedFrames_;
}

void MixerCore::Start(MixedVoice* voice) {
    if (std::find(playing_.begin(), playing_.end(), voice) == playing_.end()) playing_.push_back(voice);
}

void MixerCore::Remove(MixedVoice* voice) { std::erase(playing_, voice); }

void MixerCore::RenderLocked(std::span<int16_t> out) {
    size_t frames = out.size() / 2;
    accumulator_.assign(frames * 2, 0);
    // A voice that ends is dropped after the pass, in the order voices were started. A voice
    // started during the pass (taking over where another ended) has mixed its part of it already.
    const size_t mixing = playing_.size();
    for (size_t v = 0; v < mixing; ++v)
        if (!playing_[v]->MixInto(accumulator_.data(), frames)) playing_[v] = nullptr;
    std::erase(playing_, nullptr);
    ClampToOutput(accumulator_, out);
    mixedFrames_ += frames;
    if (sink_) sink_(out.first(frames * 2));
}

void MixerCore::CatchUpLocked() {
    if (!dueFrames_) return;
    uint64_t due = dueFrames_();
    std::vector<int16_t> slice;
    while (mixedFrames_ < due) {
        size_t frames = static_cast<size_t>(std::min<uint64_t>(due - mixedFrames_, kCatchUpSliceFrames));
        slice.resize(frames * 2);
        RenderLocked(slice);
    }
}

}  // namespace platform
