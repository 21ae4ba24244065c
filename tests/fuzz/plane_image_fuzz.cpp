/*
 * Decodes arbitrary bytes as a plane image and aborts if an accepted picture's stride, buffer or
 * BMP size disagree.
 */
#include <cstdint>
#include <cstdlib>

#include "host/storage/archives/plane_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<zent::PlaneImage> image = zent::DecodePlaneImage(std::span<const uint8_t>(data, size));
    if (!image) return 0;
    if (image->stride % 4 != 0 || image->bits.size() != static_cast<size_t>(image->stride) * image->height) std::abort();
    // A BMP adds 14 + 40 header bytes.
    if (zent::PlaneImageToBmp(*image).size() != image->bits.size() + 54) std::abort();
    return 0;
}
