// PNG and JPEG files through the engine's loaders (PNG by way of ztpng.so beside the program):
// the first byte picks the format and, for PNG, the cell count and the mask beside; the rest
// is the file. Every input must load a picture of the size it claims, or load nothing, or end
// in the engine's own fatal error.
#include <cstddef>
#include <cstdint>
#include <span>

#include "host/graphics/surfaces/bmp_io.h"
#include "host/graphics/surfaces/image_decoders.h"
#include "platform/system/program_exit.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Touch the last byte of the last row, so a short allocation shows.
void TouchPicture(const zent::DIBSurface& surface) {
    const zent::DIBDescriptor& d = surface.desc;
    if (!d.bits || d.height <= 0) return;
    const uint8_t* row = d.bits + zent::SurfaceRowAddress(d, d.height - 1);
    volatile uint8_t sink = row[zent::DibStride(d.infoHeader.bitCount, d.width) - 1];
    (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zent::SetFatalErrorObserver(zent::fuzz::IgnoreReport);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    const std::span<const uint8_t> file(data + 1, size - 1);
    zent::DIBSurface surface;
    try {
        const bool loaded = mode & 1 ? zent::SurfaceLoadJPEG(surface, file)
                                     : zent::SurfaceLoadPNG(surface, file, 1 + (mode >> 2 & 3), mode & 2);
        if (loaded) TouchPicture(surface);
    } catch (const platform::ProgramExit&) {
    }
    zent::SurfaceReleaseDIB(surface);
    return 0;
}
