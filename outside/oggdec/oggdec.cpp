// The plain Ogg Vorbis decoder the engine binds as "oggdec.dll": one file at a time is opened,
// decoded whole into the caller's buffer as 16-bit little-endian PCM, and closed.
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/sound/sound_decoders.h"

#define OGGDEC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::unique_ptr<platform::PcmReader>& Current() {
    static std::unique_ptr<platform::PcmReader> current;
    return current;
}

}  // namespace

// Fills the stream's channel count, rate and decoded size in bytes; 0 when the file cannot be
// read as Ogg Vorbis or would not fit in the int the caller keeps its size in. The file is read
// as it decodes, and one larger than any sound is damaged.
OGGDEC_EXPORT int OggOpen(const char* fileName, int* channels, int* samplesPerSecond, int* pcmBytes) {
    std::unique_ptr<platform::PcmReader>& current = Current();
    current.reset();
    if (!fileName || !channels || !samplesPerSecond || !pcmBytes) return 0;
    std::string error;
    current = platform::OpenOggStream(platform::OpenFileStream(fileName, 0, 0, platform::kLargestSoundFile), &error);
    if (!current) return 0;
    const platform::PcmFormat format = current->Format();
    const uint64_t bytes = current->LengthFrames() * format.BlockBytes();
    if (bytes > INT32_MAX) {
        current.reset();
        return 0;
    }
    *channels = format.channels;
    *samplesPerSecond = static_cast<int>(format.sampleRate);
    *pcmBytes = static_cast<int>(bytes);
    return 1;
}

// Decodes up to `size` bytes into `pcm`; what the stream does not fill is left as silence.
// Returns the bytes decoded.
OGGDEC_EXPORT int OggDecode(void* pcm, int size) {
    platform::PcmReader* current = Current().get();
    if (!current || !pcm || size <= 0) return 0;
    auto* out = static_cast<uint8_t*>(pcm);
    std::memset(out, 0, static_cast<size_t>(size));
    size_t done = 0;
    while (done < static_cast<size_t>(size)) {
        const size_t got = current->Read({out + done, static_cast<size_t>(size) - done});
        if (got == 0) break;  // the end, or a damaged stream: keep what came before
        done += got;
    }
    return static_cast<int>(done);
}

OGGDEC_EXPORT int OggClose() {
    Current().reset();
    return 1;
}
