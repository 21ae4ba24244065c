#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "platform/sound/sound_decoders.h"

namespace platform {

// Renders a standard MIDI file whole into 44100 Hz 16-bit stereo with FluidSynth and the
// system's General MIDI sound font. Rendering runs in float and is rounded here, so the same
// file gives the same samples on every run.
DecodeResult RenderMidiFile(std::span<const uint8_t> file);
// As above, refused once the events go on past `longestBytes` of output (kMaxDecodedBytes
// above).
DecodeResult RenderMidiFile(std::span<const uint8_t> file, uint64_t longestBytes);
// MIDI files hold a few kilobytes of events; a larger file than this is damaged.
constexpr uint64_t kLargestMidiFile = 16ull << 20;

// The sound font used, empty when none is installed.
const std::string& GeneralMidiSoundFont();

}  // namespace platform
