#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A movie file larger than this is damaged: far beyond any game's movie, yet not the whole
// disk a junk file could claim.
constexpr uint64_t kLargestMovieFile = 8ull << 30;

// The pictures of a movie file in time order, each shown from its time stamp until the next.
// The caller says where the movie's own clock stands; the decoder reads ahead only as far as
// that moment needs, so a movie driven by the engine's virtual clock shows the same frame on
// every run.
class MovieDecoder {
public:
    // `name` is an engine file name. Nothing (and `error` set) for a file without pictures.
    static std::unique_ptr<MovieDecoder> Open(std::string_view name, std::string* error);
    virtual ~MovieDecoder() = default;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Decodes up to the picture due at `movieMs`; true when that picture differs from the
    // one shown before.
    virtual bool AdvanceTo(uint32_t movieMs) = 0;
    // The last picture has been decoded and its showing time is over at `movieMs`.
    virtual bool EndedAt(uint32_t movieMs) const = 0;
    // Back to the first picture.
    virtual void Rewind() = 0;
    // The current picture scaled to `width` x `height` as bottom-up 24-bit BGR rows padded to
    // 4 bytes (the engine's surface layout); false before the first picture.
    virtual bool ScaledPicture(int width, int height, std::vector<uint8_t>& rows) = 0;
};

}  // namespace platform
