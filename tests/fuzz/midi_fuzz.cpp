// Standard MIDI files through the sequencer's renderer (the synthesiser and the system's
// General MIDI sound font). Every input must give whole stereo frames that end where the
// sound says, or be refused; never a crash, a read out of bounds or a render without end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/media/midi_renderer.h"

namespace {

// Two seconds of output at most: a file that asks for hours of silence is refused early.
constexpr uint64_t kLongestBytes = uint64_t{platform::kMixRate} * 4 * 2;

void CheckRendered(const platform::DecodedSound& sound) {
    const uint32_t frameBytes = sound.format.BlockBytes();
    if (frameBytes == 0 || sound.pcm.size() % frameBytes != 0 || sound.endBytes > sound.pcm.size()) std::abort();
}

}  // namespace

// The synthesiser's library is bound at the first file: a header without tracks binds it here,
// so that the first input does not pay for it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static constexpr uint8_t kNoTracks[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 0, 0, 96};
    platform::RenderMidiFile(kNoTracks);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const platform::DecodeResult result = platform::RenderMidiFile(std::span<const uint8_t>(data, size), kLongestBytes);
    if (result.sound) CheckRendered(*result.sound);
    return 0;
}
