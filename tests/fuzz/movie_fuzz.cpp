// Movie files as the engine plays them: the pictures decoded against the movie's clock,
// scaled into the rectangle a script may give and rewound, and the sound track decoded.
// Every input must give pictures of the rows asked for, or be refused; never a crash, a read
// or write out of bounds or a decode without end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/movie_decoder.h"
#include "platform/media/music_decoder.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr const char* kMovieFile = "movie.avi";
constexpr uint32_t kStepMs = 40;
constexpr int kSteps = 10;

struct Rectangle {
    int width;
    int height;
};
// Besides the movie's own size: a small odd rectangle and the screen.
constexpr Rectangle kFixedRectangles[] = {{7, 5}, {640, 480}};

void CheckScaled(platform::MovieDecoder& movie, Rectangle rectangle) {
    std::vector<uint8_t> rows;
    if (!movie.ScaledPicture(rectangle.width, rectangle.height, rows)) return;
    const size_t stride = (static_cast<size_t>(rectangle.width) * 3 + 3) & ~size_t{3};
    if (rows.size() != stride * static_cast<size_t>(rectangle.height)) std::abort();
}

void PlayThrough(platform::MovieDecoder& movie) {
    for (int step = 0; step <= kSteps && !movie.EndedAt(step * kStepMs); ++step) {
        movie.AdvanceTo(step * kStepMs);
        CheckScaled(movie, {movie.Width(), movie.Height()});
        for (Rectangle rectangle : kFixedRectangles) CheckScaled(movie, rectangle);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zent::fuzz::EnterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zent::fuzz::WriteInput(kMovieFile, data, size);
    std::string error;
    if (std::unique_ptr<platform::MovieDecoder> movie = platform::MovieDecoder::Open(kMovieFile, &error)) {
        PlayThrough(*movie);
        movie->Rewind();
        movie->AdvanceTo(0);
        CheckScaled(*movie, {movie->Width(), movie->Height()});
    }
    platform::DecodeMediaAudio(kMovieFile, platform::kLargestMovieFile);
    return 0;
}
