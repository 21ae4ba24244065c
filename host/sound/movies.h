#pragma once
#include <cstdint>
#include <optional>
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
// What `movie` asks for: a file, its rectangle (nothing: the whole screen) and its options.
struct MovieRequest {
    std::string fileName;
    std::optional<MovieRect> position;
    bool click = false;
    bool loop = false;
    bool async = false;
};
// Starts the movie; unless it plays on by itself (`async`), waits for its end (again and again
// with `loop`), a click with `click`, or the program's end. A file without pictures plays
// nothing.
void PlayMovie(const MovieRequest& request);
// The video-device movie: at 0 0 640 480 on a 640-wide screen, else 0 0 800 600, to its end.
int AviPlay(const std::string& fileName, bool clickToStop);

// The movie's sound level (hundredths of a decibel).
void SetMovieVolume(int32_t level);
// Ends every movie and removes their temporary files.
void StopMovies();

}  // namespace zent
