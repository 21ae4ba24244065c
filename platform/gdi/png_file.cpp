#include "platform/gdi/png_file.h"

#include <stb_image_write.h>

#include <string>

#include "platform/system/files.h"

namespace platform {
namespace {

void AppendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

std::string EncodePng(const uint8_t* pixels, int width, int height, int channels, ptrdiff_t stride) {
    std::string png;
    stbi_write_png_to_func(AppendBytes, &png, width, height, channels, pixels, static_cast<int>(stride));
    return png;
}

}  // namespace

bool WritePngFile(std::string_view cp932Name, const uint8_t* pixels, int width, int height, int channels,
                  ptrdiff_t stride) {
    const std::string png = EncodePng(pixels, width, height, channels, stride);
    return !png.empty() && WriteFileAtomic(cp932Name, png);
}

bool WritePngFileAtPath(const std::string& utf8Path, const uint8_t* pixels, int width, int height, int channels,
                        ptrdiff_t stride) {
    const std::string png = EncodePng(pixels, width, height, channels, stride);
    return !png.empty() && WriteFileAtomicAtPath(utf8Path, png, NameChosenBy::Person);
}

}  // namespace platform
