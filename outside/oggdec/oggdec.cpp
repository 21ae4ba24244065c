// The plain Ogg Vorbis decoder the engine binds as "oggdec.dll": one file at a time is opened,
// decoded whole as 16-bit little-endian PCM, handed to the caller's buffer, and closed.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "platform/sound/sound_decoders.h"

#define OGGDEC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

static_assert(platform::kMaxDecodedBytes <= INT32_MAX, "a decoded size must fit the caller's int");

std::optional<platform::DecodedSound>& Current() {
    static std::optional<platform::DecodedSound> current;
    return current;
}

// The whole sound the file decodes to, whatever length its last page claims; a damaged stream
// keeps what came before the damage. Nothing when it cannot be read as Ogg Vorbis, decodes to
// more than any sound, or fits no memory left.
std::optional<platform::DecodedSound> DecodeFile(const char* fileName) {
    std::string error;
    std::unique_ptr<platform::PcmReader> reader =
        platform::OpenOggStream(platform::OpenFileStream(fileName, 0, 0, platform::kLargestSoundFile), &error);
    if (!reader) return std::nullopt;
    try {
        return platform::ReadUntilStopped(*reader);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace

// Decodes the file and fills its channel count, rate and decoded size in bytes: the caller
// sizes its buffer by what the file holds, not by what it claims. 0 when the file cannot be
// decoded. The file is read as it decodes, and one larger than any sound is damaged.
OGGDEC_EXPORT int OggOpen(const char* fileName, int* channels, int* samplesPerSecond, int* pcmBytes) {
    std::optional<platform::DecodedSound>& current = Current();
    current.reset();
    if (!fileName || !channels || !samplesPerSecond || !pcmBytes) return 0;
    current = DecodeFile(fileName);
    if (!current) return 0;
    *channels = current->format.channels;
    *samplesPerSecond = static_cast<int>(current->format.sampleRate);
    *pcmBytes = static_cast<int>(current->pcm.size());  // within kMaxDecodedBytes
    return 1;
}

// Copies up to `size` bytes of the decoded sound into `pcm`; what it does not fill is left as
// silence. Returns the bytes copied.
OGGDEC_EXPORT int OggDecode(void* pcm, int size) {
    const std::optional<platform::DecodedSound>& current = Current();
    if (!current || !pcm || size <= 0) return 0;
    auto* out = static_cast<uint8_t*>(pcm);
    const size_t done = std::min(current->pcm.size(), static_cast<size_t>(size));
    std::memcpy(out, current->pcm.data(), done);
    std::memset(out + done, 0, static_cast<size_t>(size) - done);
    return static_cast<int>(done);
}

OGGDEC_EXPORT int OggClose() {
    Current().reset();
    return 1;
}
