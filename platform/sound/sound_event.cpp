/*
 * One atomic flag that threads may set, clear or poll without a lock; nothing here waits for it.
 */
#include <atomic>

#include "platform/sound/sound_device.h"

namespace platform {

struct SoundEvent::State {
    explicit State(bool autoResetOnTake) : autoReset(autoResetOnTake) {}
    bool autoReset;
    std::atomic<bool> signalled{false};
};

SoundEvent::SoundEvent(bool autoReset) : state_(std::make_unique<State>(autoReset)) {}
SoundEvent::~SoundEvent() = default;

void SoundEvent::Set() { state_->signalled.store(true); }

void SoundEvent::Reset() { state_->signalled.store(false); }

bool SoundEvent::Take() {
    // The exchange reads and clears in one step, so two takers cannot both get one signal.
    return state_->autoReset ? state_->signalled.exchange(false) : state_->signalled.load();
}

}  // namespace platform
