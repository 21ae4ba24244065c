#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace platform {

// A JPEG held in memory, decoded into the engine's bottom-up 24-bit rows. The header is read
// on construction so the caller can size the target before decoding.
class JpegDecoder {
public:
    explicit JpegDecoder(std::span<const uint8_t> data);
    ~JpegDecoder();
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    // False as well for a header that promises more blocks than the data could code.
    bool HeaderRead() const;
    int Width() const;
    int Height() const;
    // Fills Height() rows of Width() 3-byte B, G, R pixels, the bottom picture row at `bits`
    // and each row `stride` bytes above the one below it. False when the data is broken.
    bool DecodeBottomUpBgr(uint8_t* bits, size_t stride);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
