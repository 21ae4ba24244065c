// The Png* entries over libpng's reader.
#include <png.h>

#include <csetjmp>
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

// The bytes of a PNG held in memory, read in order.
struct MemorySource {
    const png_byte* data = nullptr;
    size_t size = 0;
    size_t read = 0;
};

// The image between a GetInfo call and its Load call: its header read, its pixels not yet.
struct PendingImage {
    png_structp png = nullptr;
    png_infop info = nullptr;
    FILE* file = nullptr;  // open while the image is read from a file
    MemorySource memory;
    Output output = Output::Bgr;
    int cellCount = 1;
    png_uint_32 width = 0, height = 0;
};

PendingImage& Pending() {
    static PendingImage pending;
    return pending;
}

void ClosePending() {
    PendingImage& p = Pending();
    if (p.png) png_destroy_read_struct(&p.png, &p.info, nullptr);
    if (p.file) std::fclose(p.file);
    p = PendingImage{};
}

// A damaged file ends its read with an error, never with a message on the console.
void IgnoreWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep into, size_t count) {
    MemorySource& source = *static_cast<MemorySource*>(png_get_io_ptr(png));
    if (count > source.size - source.read) png_error(png, "the PNG ends early");
    std::memcpy(into, source.data + source.read, count);
    source.read += count;
}

bool CreateReader(PendingImage& p) {
    p.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnoreWarning);
    p.info = p.png ? png_create_info_struct(p.png) : nullptr;
    return p.info != nullptr;
}

// libpng reports an error by a jump back into the function that set the jump: these two hold
// no object that has to be destroyed.
bool ReadHeader(PendingImage& p) {
    if (setjmp(png_jmpbuf(p.png))) return false;
    png_read_info(p.png, p.info);
    p.width = png_get_image_width(p.png, p.info);
    p.height = png_get_image_height(p.png, p.info);
    return true;
}

bool ReadRows(PendingImage& p, png_bytepp rows, size_t rowBytes) {
    if (setjmp(png_jmpbuf(p.png))) return false;
    png_read_update_info(p.png, p.info);
    if (png_get_rowbytes(p.png, p.info) != rowBytes) return false;
    png_read_image(p.png, rows);
    return true;
}

bool HasAlpha(const PendingImage& p) {
    return (png_get_color_type(p.png, p.info) & PNG_COLOR_MASK_ALPHA) != 0 ||
           png_get_valid(p.png, p.info, PNG_INFO_tRNS) != 0;
}

// Every depth and colour type becomes 8-bit B, G, R (and A where the output has it) as stored:
// a 16-bit sample keeps its top 8 bits, and only a file that gives its gamma (gAMA, sRGB) is
// converted to the screen's sRGB, at every depth alike.
void SetTransforms(const PendingImage& p) {
    png_set_expand(p.png);
    png_set_strip_16(p.png);
    png_set_gray_to_rgb(p.png);
    png_set_bgr(p.png);
    if (p.output == Output::BgrAlphaDropped) png_set_strip_alpha(p.png);
    if (p.output == Output::Bgra || p.output == Output::BgrMaskBeside) png_set_add_alpha(p.png, 0xFF, PNG_FILLER_AFTER);
    png_set_alpha_mode(p.png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    png_set_interlace_handling(p.png);
}

// Shared tail of every GetInfo: the header, size limits, the output form, the reported size.
int AcceptHeader(int* width, int* height, Output output, int cellCount) {
    PendingImage& p = Pending();
    if (!ReadHeader(p) || p.width == 0 || p.height == 0 || p.width > kMaxSide || p.height > kMaxSide) {
        ClosePending();
        return 0;
    }
    // Without the mask beside, alpha is not composed over any background: the picture shows
    // its colours as they are, transparent pixels included.
    p.output = output == Output::Bgr && HasAlpha(p) ? Output::BgrAlphaDropped : output;
    p.cellCount = cellCount < 1 ? 1 : cellCount;
    *width = static_cast<int>(p.width);
    *height = static_cast<int>(p.height);
    return 1;
}

int BeginFromFile(const char* file, int offset) {
    ClosePending();
    PendingImage& p = Pending();
    if (!file || offset < 0) return 0;
    p.file = platform::OpenFileAtPathOrName(file);
    if (!p.file || std::fseek(p.file, offset, SEEK_SET) != 0 || !CreateReader(p)) {
        ClosePending();
        return 0;
    }
    png_init_io(p.png, p.file);
    return 1;
}

int BeginFromMemory(const void* data, int size) {
    ClosePending();
    PendingImage& p = Pending();
    if (!data || size <= 0 || !CreateReader(p)) {
        ClosePending();
        return 0;
    }
    p.memory = {static_cast<const png_byte*>(data), static_cast<size_t>(size), 0};
    png_set_read_fn(p.png, &p.memory, ReadFromMemory);
    return 1;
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

// Where each row of the picture goes in the caller's bottom-up rows `stride` bytes apart.
std::vector<png_bytep> BottomUpRows(void* target, png_uint_32 height, size_t stride) {
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = static_cast<png_bytep>(target) + static_cast<size_t>(height - 1 - y) * stride;
    return rows;
}

int FinishPending(void* target) {
    PendingImage& p = Pending();
    if (!p.png || !target) {
        ClosePending();
        return 0;
    }
    const png_uint_32 width = p.width, height = p.height;
    const bool withAlpha = p.output == Output::Bgra || p.output == Output::BgrMaskBeside;
    // A B, G, R, A row with the mask beside fills the first half of a DIB row of twice the width.
    const size_t stride = p.output == Output::Bgra            ? static_cast<size_t>(width) * 4
                          : p.output == Output::BgrMaskBeside ? DibStride(2 * width)
                                                              : DibStride(width);
    std::vector<png_bytep> rows = BottomUpRows(target, height, stride);
    SetTransforms(p);
    const bool ok = ReadRows(p, rows.data(), static_cast<size_t>(width) * (withAlpha ? 4 : 3));
    if (ok && p.output == Output::BgrMaskBeside)
        SpreadAlphaBeside(static_cast<uint8_t*>(target), width, height, p.cellCount);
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
