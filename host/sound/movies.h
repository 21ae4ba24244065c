#pragma once
#include <cstdint>
#include <string>

namespace zent {

// Movies decoded by the media libraries and drawn over the game picture in a rectangle of the
// window, their sound on the shared mixer. A movie's clock is the engine's clock, so under the
// virtual clock a movie shows the same picture at the same moment on every run.

struct MovieRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Plays a movie over the whole screen to its end (or a click, with `clickToStop`); leaves the
// reason in the plug-in return value: 1 left click, 0 right click, -1 played out. 1 when the
// movie was shown, 0 when the file has no pictures.
int MpegPlay(const std::string& fileName, bool clickToStop);
// `movie`: reads its own arguments ("stop", or a file and the options pos, click, loop, async).
// 0 after a syntax error or a file without pictures, else 1.
int MovieCommand();
// The video-device movie: at 0 0 640 480 on a 640-wide screen, else 0 0 800 600, to its end.
int AviPlay(const std::string& fileName, bool clickToStop);

// The movie's sound level (hundredths of a decibel).
void SetMovieVolume(int32_t level);
// Ends every movie and removes their temporary files.
void StopMovies();

}  // namespace zent
