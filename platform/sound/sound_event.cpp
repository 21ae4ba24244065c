#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/sound/sound_device.h"

namespace platform {

// Events are few and rarely raised, so they share one lock and one condition; that makes
// waiting for any of several events as simple as waiting for one.
namespace {

struct EventHub {
    std::mutex mutex;
    std::condition_variable changed;
};

EventHub& Hub() {
    static EventHub hub;
    return hub;
}

}  // namespace

struct SoundEvent::State {
    bool autoReset;
    bool signalled = false;
};

SoundEvent::SoundEvent(bool autoReset) : state_(std::make_unique<State>(State{autoReset})) {}
SoundEvent::~SoundEvent() = default;

void SoundEvent::Set() {
    {
        std::lock_guard lock(Hub().mutex);
        state_->signalled = true;
    }
    Hub().changed.notify_all();
}

void SoundEvent::Reset() {
    std::lock_guard lock(Hub().mutex);
    state_->signalled = false;
}

bool SoundEvent::Wait(uint32_t timeoutMs) {
    SoundEvent* self = this;
    return WaitAny(std::span<SoundEvent* const>(&self, 1), timeoutMs) == 0;
}

int SoundEvent::WaitAny(std::span<SoundEvent* const> events, uint32_t timeoutMs) {
    int found = -1;
    auto anySet = [&] {
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i]->state_->signalled) {
                found = static_cast<int>(i);
                return true;
            }
        return false;
    };
    std::unique_lock lock(Hub().mutex);
    if (timeoutMs == kForever)
        Hub().changed.wait(lock, anySet);
    else
        Hub().changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), anySet);
    if (found >= 0 && events[found]->state_->autoReset) events[found]->state_->signalled = false;
    return found;
}

}  // namespace platform
