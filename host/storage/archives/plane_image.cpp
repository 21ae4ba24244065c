#include "host/storage/archives/plane_image.h"

#include <climits>

#include "host/storage/archives/bit_reader.h"

namespace zent {
namespace {

constexpr int kSizeBits = 16;
constexpr int kFirstValueBits = 8;
constexpr int kCodeBits = 3;
constexpr int kGroupSize = 4;
constexpr uint32_t kRepeatCode = 0;
constexpr uint32_t kNarrowCode = 7;  // one more bit picks a width of 1 or 2
constexpr int kFullWidth = 8;
constexpr int kPlanes = 3;
constexpr uint32_t kBmpHeadersSize = 14 + 40;

// Visits one colour plane of the picture in the coder's order: the top row left to right,
// the next right to left, and so on down.
class SerpentineWriter {
public:
    SerpentineWriter(PlaneImage& image, int plane)
        : image_(image), plane_(plane) { StartRow(); }

    bool Done() const { return row_ == image_.height; }

    void Put(uint8_t value) {
        image_.bits[static_cast<size_t>(rowStart_ + column_ * 3 + plane_)] = value;
        column_ += step_;
        if (column_ == image_.width || column_ < 0) {
            ++row_;
            if (!Done()) StartRow();
        }
    }

private:
    void StartRow() {
        rowStart_ = static_cast<int64_t>(image_.stride) * (image_.height - 1 - row_);
        bool leftToRight = row_ % 2 == 0;
        step_ = leftToRight ? 1 : -1;
        column_ = leftToRight ? 0 : image_.width - 1;
    }

    PlaneImage& image_;
    int plane_;
    int32_t row_ = 0;
    int32_t column_ = 0;
    int step_ = 1;
    int64_t rowStart_ = 0;
};

uint8_t ApplyDelta(uint8_t value, uint32_t m, int width) {
    if (width == kFullWidth) return static_cast<uint8_t>(m);
    if (m & 1) return static_cast<uint8_t>(value + (m + 1) / 2);
    return static_cast<uint8_t>(value - m / 2);
}

bool ReadGroupWidth(BitReader& bits, uint32_t code, int& width) {
    if (code != kNarrowCode) {
        width = static_cast<int>(code) + 2;
        return true;
    }
    uint32_t wide = 0;
    if (!bits.Read(1, wide)) return false;
    width = wide ? 2 : 1;
    return true;
}

bool DecodePlane(BitReader& bits, PlaneImage& image, int plane) {
    SerpentineWriter writer(image, plane);
    uint32_t field = 0;
    if (!bits.Read(kFirstValueBits, field)) return false;
    uint8_t value = static_cast<uint8_t>(field);
    writer.Put(value);
    while (!writer.Done()) {
        uint32_t code = 0;
        if (!bits.Read(kCodeBits, code)) return false;
        int width = 0;
        if (code != kRepeatCode && !ReadGroupWidth(bits, code, width)) return false;
        for (int i = 0; i < kGroupSize; ++i) {
            if (code != kRepeatCode) {
                if (!bits.Read(width, field)) return false;
                value = ApplyDelta(value, field, width);
            }
            if (!writer.Done()) writer.Put(value);  // values past the last row are dropped
        }
    }
    return true;
}

// The fewest bits that could code a picture of this size (every group a repeat), so that a
// few bytes claiming a huge picture are refused before anything is allocated.
uint64_t MinimumPlaneImageBits(uint64_t pixels) {
    uint64_t groups = (pixels - 1 + kGroupSize - 1) / kGroupSize;
    return 2 * kSizeBits + kPlanes * (kFirstValueBits + groups * kCodeBits);
}

void PutLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::optional<PlaneImage> DecodePlaneImage(std::span<const uint8_t> stored) {
    BitReader bits(stored);
    uint32_t width = 0;
    uint32_t height = 0;
    if (!bits.Read(kSizeBits, width) || !bits.Read(kSizeBits, height)) return std::nullopt;
    if (width == 0 || height == 0) return std::nullopt;
    if (static_cast<uint64_t>(stored.size()) * 8 < MinimumPlaneImageBits(uint64_t{width} * height)) {
        return std::nullopt;
    }
    uint32_t stride = (width * 24 + 31) / 32 * 4;
    // A DIB counts its pixel bytes in 32 bits.
    if (uint64_t{stride} * height > INT32_MAX) return std::nullopt;
    PlaneImage image;
    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
    image.stride = static_cast<int32_t>(stride);
    image.bits.assign(static_cast<size_t>(stride) * height, 0);
    for (int plane = 0; plane < kPlanes; ++plane) {
        if (!DecodePlane(bits, image, plane)) return std::nullopt;
    }
    return image;
}

std::vector<uint8_t> PlaneImageToBmp(const PlaneImage& image) {
    uint32_t imageBytes = static_cast<uint32_t>(image.bits.size());
    std::vector<uint8_t> out;
    out.reserve(kBmpHeadersSize + imageBytes);
    out.push_back('B');
    out.push_back('M');
    PutLittleEndian(out, kBmpHeadersSize + imageBytes, 4);
    PutLittleEndian(out, 0, 4);  // two reserved words
    PutLittleEndian(out, kBmpHeadersSize, 4);
    PutLittleEndian(out, 40, 4);
    PutLittleEndian(out, static_cast<uint32_t>(image.width), 4);
    PutLittleEndian(out, static_cast<uint32_t>(image.height), 4);
    PutLittleEndian(out, 1, 2);   // planes
    PutLittleEndian(out, 24, 2);  // bits per pixel
    PutLittleEndian(out, 0, 4);   // uncompressed
    PutLittleEndian(out, imageBytes, 4);
    for (int i = 0; i < 4; ++i) PutLittleEndian(out, 0, 4);  // resolution, colours used, important
    out.insert(out.end(), image.bits.begin(), image.bits.end());
    return out;
}

}  // namespace zent
