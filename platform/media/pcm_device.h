#pragma once
#include <memory>

#include "platform/media/mci.h"
#include "platform/sound/sound_decoders.h"
#include "platform/system/riff_file.h"

namespace platform {

// A device that plays one decoded sound on the shared mixer.
std::unique_ptr<MciDevice> MakePcmDevice(const DecodedSound& sound, uint32_t& error);

// The "waveaudio" device: a WAV (or Ogg, MP3) file decoded whole.
std::unique_ptr<MciDevice> OpenWaveAudioDevice(const std::string& element, uint32_t& error);

// The error a device's open gives for a file it could not read.
uint32_t MciReadError(RiffFault fault);

}  // namespace platform
