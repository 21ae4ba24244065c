#pragma once
#include <cstdint>
#include <string_view>

#include "platform/sound/sound_decoders.h"

namespace platform {

// The sound of any file the media libraries read (MP3, Ogg, WAV, a movie's first audio
// track), decoded whole to 44100 Hz 16-bit stereo. `name` is an engine file name (code page
// 932, Windows separators, case-blind); a file over `largestFile` bytes is damaged (for music
// kLargestSoundFile, for a movie kLargestMovieFile). Output is bounded by kMaxDecodedBytes.
DecodeResult DecodeMediaAudio(std::string_view name, uint64_t largestFile);

}  // namespace platform
