/*
 * Looks up a CD track's file by trying each extension in turn, and counts tracks by searching down
 * from the highest number.
 */
#include "platform/media/cd_tracks.h"

#include <array>
#include <cstdio>

#include "platform/system/files.h"

namespace platform {

std::optional<std::string> FindCdTrackFile(int track) {
    if (track < 1 || track > kMaxCdTracks) return std::nullopt;
    for (const char* extension : std::array{"ogg", "mp3", "wav"}) {
        char name[32];
        std::snprintf(name, sizeof name, "cd/track%02d.%s", track, extension);
        if (FileExists(name)) return std::string(name);
    }
    return std::nullopt;
}

int CountCdTracks() {
    if (!FolderExists("cd")) return 0;
    // Counting down tolerates gaps: files for tracks 2 and 5 alone give 5.
    for (int track = kMaxCdTracks; track >= 1; --track)
        if (FindCdTrackFile(track)) return track;
    return 0;
}

}  // namespace platform
