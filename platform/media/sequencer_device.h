#pragma once
#include <memory>
#include <string>

#include "platform/media/mci.h"

namespace platform {

// The "sequencer" device: a standard MIDI file rendered with a General MIDI sound font as it
// plays.
std::unique_ptr<MciDevice> OpenSequencerDevice(const std::string& element, uint32_t& error);

}  // namespace platform
