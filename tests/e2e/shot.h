#pragma once
// A screenshot that `shot` wrote, decoded to RGB rows, top row first.
#include <stb_image.h>

#include <cstdint>
#include <string>

namespace e2e {

class ShotPicture {
public:
    explicit ShotPicture(const std::string& path) {
        pixels_ = stbi_load(path.c_str(), &width_, &height_, &channels_, 3);
    }
    ~ShotPicture() { stbi_image_free(pixels_); }
    ShotPicture(const ShotPicture&) = delete;
    ShotPicture& operator=(const ShotPicture&) = delete;

    bool Loaded() const { return pixels_ != nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // FNV-1a over every byte of the picture.
    uint64_t Checksum() const {
        uint64_t hash = 1469598103934665603ull;
        for (size_t i = 0; i < static_cast<size_t>(width_) * height_ * 3; ++i)
            hash = (hash ^ pixels_[i]) * 1099511628211ull;
        return hash;
    }
    // The pixel as 0xRRGGBB, y from the top.
    uint32_t Rgb(int x, int y) const {
        const unsigned char* p = pixels_ + 3 * (static_cast<size_t>(y) * width_ + x);
        return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
    // All three channels above the middle: a letter, not the darkened window.
    bool Bright(int x, int y) const {
        const unsigned char* p = pixels_ + 3 * (static_cast<size_t>(y) * width_ + x);
        return p[0] > 128 && p[1] > 128 && p[2] > 128;
    }

private:
    unsigned char* pixels_ = nullptr;
    int width_ = 0, height_ = 0, channels_ = 0;
};

}  // namespace e2e
