// Standard MIDI files through the sequencer's renderer (the synthesiser and the system's
// General MIDI sound font, loaded once for the process). Every input must give whole stereo
// frames up to the song's end, within the longest a song plays, or be refused; never a crash,
// a read out of bounds or a render without end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "platform/media/midi_renderer.h"

namespace {

// A quarter of a second of events at most: a file that asks for hours is over early, and each
// input stays cheap enough for hundreds a second. The notes' dying tail after the events tells
// nothing of the file and is not rendered.
constexpr uint32_t kLongestMs = 250;
// The end may come in the block that reaches the longest.
constexpr uint64_t kLongestBytes = (uint64_t{kLongestMs} * platform::kMixRate / 1000 + 64) * 4;

void CheckRendered(const platform::MidiRenderer& renderer, const std::vector<uint8_t>& pcm) {
    const uint32_t frameBytes = platform::kMidiFormat.BlockBytes();
    if (pcm.size() % frameBytes != 0 || pcm.size() != renderer.RenderedBytes() || !renderer.EndBytes() ||
        *renderer.EndBytes() > pcm.size() || *renderer.EndBytes() > kLongestBytes)
        std::abort();
}

}  // namespace

// The synthesiser's library and the font are bound at the first file: a header without tracks
// binds them here, so that the first input does not pay for them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static constexpr uint8_t kNoTracks[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 0, 0, 96};
    std::string error;
    platform::MidiRenderer::Open(kNoTracks, error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const std::unique_ptr<platform::MidiRenderer> renderer =
        platform::MidiRenderer::Open(std::span<const uint8_t>(data, size), error, kLongestMs);
    if (!renderer) return 0;
    std::vector<uint8_t> pcm;
    while (!renderer->EndBytes() && !renderer->Done()) renderer->RenderPiece(pcm);
    CheckRendered(*renderer, pcm);
    return 0;
}
