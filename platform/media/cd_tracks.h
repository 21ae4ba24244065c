#pragma once
#include <optional>
#include <string>

namespace platform {

// Audio CD tracks stand as files in the game folder: "cd/track01.ogg", "cd/track02.mp3",
// "cd/track03.wav"... (two-digit numbers; Ogg, MP3 or WAV, sought in that order).
constexpr int kMaxCdTracks = 99;

// The engine name of track `track`'s file, or nothing when the track has no file.
std::optional<std::string> FindCdTrackFile(int track);
// The number of tracks on the "disc": the highest track number that has a file, 0 for none.
// A data track of a mixed disc (usually track 1) has no file and plays nothing.
int CountCdTracks();

}  // namespace platform
