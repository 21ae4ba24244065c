// The Png* entries over libpng's simplified reader.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "include/zent/ztpng.h"
#include "platform/system/files.h"

#define ZTPNG_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr png_uint_32 kMaxSide = 16384;

// Bgr is asked for; BgrAlphaDropped is what Bgr becomes for an image that has alpha.
enum class Output { Bgr, BgrAlphaDropped, BgrMaskBeside, Bgra };

// The image between a GetInfo call and its Load call.
struct PendingImage {
    png_image image{};
    FILE* file = nullptr;  // open while the image is read from a file
    bool open = false;
    Output output = Output::Bgr;
    int cellCount = 1;
};

PendingImage& Pending() {
    static PendingImage pending;
    return pending;
}

void ClosePending() {
    PendingImage& p = Pending();
    if (p.open) png_image_free(&p.image);
    if (p.file) std::fclose(p.file);
    p = PendingImage{};
}

png_image FreshImage() {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    return image;
}

// Shared tail of every GetInfo: size limits, the output form, the reported size.
int AcceptHeader(int* width, int* height, Output output, int cellCount) {
    PendingImage& p = Pending();
    if (p.image.width == 0 || p.image.height == 0 || p.image.width > kMaxSide || p.image.height > kMaxSide) {
        ClosePending();
        return 0;
    }
    // Without the mask beside, alpha is not composed over any background: the picture shows
    // its colours as they are, transparent pixels included.
    const bool hasAlpha = (p.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    p.output = output == Output::Bgr && hasAlpha ? Output::BgrAlphaDropped : output;
    p.cellCount = cellCount < 1 ? 1 : cellCount;
    p.image.format = p.output == Output::Bgr ? PNG_FORMAT_BGR : PNG_FORMAT_BGRA;
    *width = static_cast<int>(p.image.width);
    *height = static_cast<int>(p.image.height);
    return 1;
}

int BeginFromFile(const char* file, int offset) {
    ClosePending();
    PendingImage& p = Pending();
    if (!file || offset < 0) return 0;
    p.file = platform::OpenFileAtPathOrName(file);
    if (!p.file || std::fseek(p.file, offset, SEEK_SET) != 0) {
        ClosePending();
        return 0;
    }
    p.image = FreshImage();
    p.open = png_image_begin_read_from_stdio(&p.image, p.file) != 0;
    if (!p.open) ClosePending();
    return p.open ? 1 : 0;
}

int BeginFromMemory(const void* data, int size) {
    ClosePending();
    PendingImage& p = Pending();
    if (!data || size <= 0) return 0;
    p.image = FreshImage();
    p.open = png_image_begin_read_from_memory(&p.image, data, static_cast<size_t>(size)) != 0;
    if (!p.open) ClosePending();
    return p.open ? 1 : 0;
}

size_t DibStride(png_uint_32 width) { return (static_cast<size_t>(width) * 24 + 31) / 32 * 4; }

// Each row arrives as B, G, R, A at the start of its DIB row and is spread out in place: each
// cell's colour, then its mask of 255 - alpha, as the host reads transparency mode 1.
void SpreadAlphaBeside(uint8_t* bits, png_uint_32 width, png_uint_32 height, int cellCount) {
    const size_t sourceCell = width / static_cast<png_uint_32>(cellCount);
    const size_t targetCell = 2 * static_cast<size_t>(width) / static_cast<size_t>(cellCount);
    const size_t maskOffset = targetCell / 2;
    const size_t stride = DibStride(2 * width);
    std::vector<uint8_t> source(static_cast<size_t>(width) * 4);
    for (png_uint_32 y = 0; y < height; ++y) {
        uint8_t* row = bits + static_cast<size_t>(y) * stride;
        std::memcpy(source.data(), row, source.size());
        std::memset(row, 0, stride);
        for (int c = 0; c < cellCount; ++c) {
            const uint8_t* s = source.data() + c * sourceCell * 4;
            uint8_t* colour = row + c * targetCell * 3;
            uint8_t* mask = colour + maskOffset * 3;
            for (size_t k = 0; k < sourceCell; ++k, s += 4, colour += 3, mask += 3) {
                colour[0] = s[0];
                colour[1] = s[1];
                colour[2] = s[2];
                mask[0] = mask[1] = mask[2] = static_cast<uint8_t>(255 - s[3]);
            }
        }
    }
}

// B, G, R, A rows bottom row first into the DIB's B, G, R rows.
void DropAlpha(const std::vector<uint8_t>& bgra, uint8_t* bits, png_uint_32 width, png_uint_32 height) {
    const size_t stride = DibStride(width);
    for (png_uint_32 y = 0; y < height; ++y) {
        const uint8_t* s = bgra.data() + static_cast<size_t>(y) * width * 4;
        uint8_t* d = bits + static_cast<size_t>(y) * stride;
        for (png_uint_32 x = 0; x < width; ++x, s += 4, d += 3) std::memcpy(d, s, 3);
    }
}

int FinishPending(void* target) {
    PendingImage& p = Pending();
    if (!p.open || !target) {
        ClosePending();
        return 0;
    }
    const png_uint_32 width = p.image.width, height = p.image.height;
    int ok = 0;
    switch (p.output) {
    case Output::Bgr:
        ok = png_image_finish_read(&p.image, nullptr, target, -static_cast<png_int_32>(DibStride(width)), nullptr);
        break;
    case Output::BgrAlphaDropped: {  // a B, G, R, A row is wider than the DIB's row
        std::vector<uint8_t> bgra(static_cast<size_t>(width) * 4 * height);
        ok = png_image_finish_read(&p.image, nullptr, bgra.data(), -static_cast<png_int_32>(width * 4), nullptr);
        if (ok) DropAlpha(bgra, static_cast<uint8_t*>(target), width, height);
        break;
    }
    case Output::Bgra:
        ok = png_image_finish_read(&p.image, nullptr, target, -static_cast<png_int_32>(width * 4), nullptr);
        break;
    case Output::BgrMaskBeside:  // a DIB row of twice the width holds the B, G, R, A row
        ok = png_image_finish_read(&p.image, nullptr, target, -static_cast<png_int_32>(DibStride(2 * width)), nullptr);
        if (ok) SpreadAlphaBeside(static_cast<uint8_t*>(target), width, height, p.cellCount);
        break;
    }
    p.open = false;  // finish_read has released the image either way
    ClosePending();
    return ok ? 1 : 0;
}

Output Output24(int alphaBeside) { return alphaBeside ? Output::BgrMaskBeside : Output::Bgr; }

}  // namespace

ZTPNG_EXPORT int PngGetInfo(int* width, int* height, const char* file, int offset, int alphaBeside, int cellCount) {
    if (!width || !height || !BeginFromFile(file, offset)) return 0;
    return AcceptHeader(width, height, Output24(alphaBeside), cellCount);
}

ZTPNG_EXPORT int PngLoad(void* bits) { return FinishPending(bits); }

ZTPNG_EXPORT int PngGetInfoFromMem(int* width, int* height, const void* data, int size, int alphaBeside,
                                   int cellCount) {
    if (!width || !height || !BeginFromMemory(data, size)) return 0;
    return AcceptHeader(width, height, Output24(alphaBeside), cellCount);
}

ZTPNG_EXPORT int PngLoadFromMem(void* bits) { return FinishPending(bits); }

ZTPNG_EXPORT int PngGetInfo32(int* width, int* height, const char* file, int offset) {
    if (!width || !height || !BeginFromFile(file, offset)) return 0;
    return AcceptHeader(width, height, Output::Bgra, 1);
}

ZTPNG_EXPORT int PngLoad32(void* pixels) { return FinishPending(pixels); }

// The prototypes the engine binds must match these definitions.
static_assert(std::is_same_v<decltype(&PngGetInfo), PngGetInfoProc>);
static_assert(std::is_same_v<decltype(&PngLoad), PngLoadProc>);
static_assert(std::is_same_v<decltype(&PngGetInfoFromMem), PngGetInfoFromMemProc>);
static_assert(std::is_same_v<decltype(&PngLoadFromMem), PngLoadFromMemProc>);
static_assert(std::is_same_v<decltype(&PngGetInfo32), PngGetInfo32Proc>);
static_assert(std::is_same_v<decltype(&PngLoad32), PngLoad32Proc>);
