#pragma once
#include <memory>

#include "platform/media/mci.h"
#include "platform/sound/sound_decoders.h"

namespace platform {

// A device that plays one decoded sound on the shared mixer: the wave player, and the
// sequencer once its file is rendered.
std::unique_ptr<MciDevice> MakePcmDevice(const DecodedSound& sound, uint32_t& error);

// The "waveaudio" device: a WAV (or Ogg, MP3) file decoded whole.
std::unique_ptr<MciDevice> OpenWaveAudioDevice(const std::string& element, uint32_t& error);
// The "sequencer" device: a standard MIDI file rendered with a General MIDI sound font.
std::unique_ptr<MciDevice> OpenSequencerDevice(const std::string& element, uint32_t& error);

}  // namespace platform
