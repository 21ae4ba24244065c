// The plain Ogg Vorbis decoder the engine binds as "oggdec.dll": one file at a time is opened,
// decoded whole into the caller's buffer as 16-bit little-endian PCM, and closed.
#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/system/files.h"

#define OGGDEC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct OpenFile {
    OggVorbis_File file{};
    bool open = false;
};

OpenFile& Current() {
    static OpenFile current;
    return current;
}

void CloseCurrent() {
    OpenFile& current = Current();
    if (current.open) ov_clear(&current.file);
    current.open = false;
}

}  // namespace

// Fills the stream's channel count, rate and decoded size in bytes; 0 when the file cannot be
// read as Ogg Vorbis or would not fit in the int the caller keeps its size in.
OGGDEC_EXPORT int OggOpen(const char* fileName, int* channels, int* samplesPerSecond, int* pcmBytes) {
    CloseCurrent();
    if (!fileName || !channels || !samplesPerSecond || !pcmBytes) return 0;
    OpenFile& current = Current();
    FILE* file = platform::OpenFileAtPathOrName(fileName);
    if (!file) return 0;
    if (ov_open(file, &current.file, nullptr, 0) != 0) {
        std::fclose(file);  // the decoder keeps the file only once it took it
        return 0;
    }
    current.open = true;
    const vorbis_info* info = ov_info(&current.file, -1);
    const ogg_int64_t frames = ov_pcm_total(&current.file, -1);
    if (!info || info->channels < 1 || frames < 0) {
        CloseCurrent();
        return 0;
    }
    const int64_t bytes = frames * info->channels * 2;
    if (bytes > INT32_MAX) {
        CloseCurrent();
        return 0;
    }
    *channels = info->channels;
    *samplesPerSecond = static_cast<int>(info->rate);
    *pcmBytes = static_cast<int>(bytes);
    return 1;
}

// Decodes up to `size` bytes into `pcm`; what the stream does not fill is left as silence.
// Returns the bytes decoded.
OGGDEC_EXPORT int OggDecode(void* pcm, int size) {
    OpenFile& current = Current();
    if (!current.open || !pcm || size <= 0) return 0;
    char* out = static_cast<char*>(pcm);
    std::memset(out, 0, static_cast<size_t>(size));
    int done = 0;
    int section = 0;
    while (done < size) {
        const long got = ov_read(&current.file, out + done, size - done, 0, 2, 1, &section);
        if (got <= 0) break;  // the end, or a damaged stream: keep what came before
        done += static_cast<int>(got);
    }
    return done;
}

OGGDEC_EXPORT int OggClose() {
    CloseCurrent();
    return 1;
}
