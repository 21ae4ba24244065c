/*
 * Looks up the FFmpeg functions on first use and keeps the outcome, good or bad, in one static
 * that both public functions read.
 */
#include "platform/media/ffmpeg_entries.h"

#include "platform/system/system_libraries.h"

namespace platform::media {
namespace {

struct LoadedFfmpeg {
    FfmpegEntries entries;
    bool complete = false;
};

const LoadedFfmpeg& Ffmpeg() {
    static const LoadedFfmpeg loaded = [] {
        LoadedFfmpeg result;
        const SystemLibraries libraries{ZENT_SONAME_AVUTIL, ZENT_SONAME_AVCODEC, ZENT_SONAME_AVFORMAT,
                                        ZENT_SONAME_SWSCALE, ZENT_SONAME_SWRESAMPLE};
        if (!libraries.Loaded()) return result;
        bool complete = true;
        FfmpegEntries& e = result.entries;
// Find stands left of `&&`, so it still runs for the remaining entries after one was missing.
#define ZENT_FFMPEG_FIND(name) complete = libraries.Find(#name, e.name) && complete;
        ZENT_FFMPEG_ENTRIES(ZENT_FFMPEG_FIND)
#undef ZENT_FFMPEG_FIND
        result.complete = complete;
        return result;
    }();
    return loaded;
}

}  // namespace

bool FfmpegLoaded() { return Ffmpeg().complete; }

const FfmpegEntries& Av() { return Ffmpeg().entries; }

}  // namespace platform::media
