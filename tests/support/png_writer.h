#pragma once
// PNG files of one colour, of any depth and colour type, written with libpng's full writer:
// its simplified writer marks every 16-bit file as linear light, and the readers' tests need
// files that say nothing of their gamma, or say what the test asks.
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test_png {

enum class GammaChunk { None, Srgb, Linear };

struct SolidPng {
    int colourType;                 // PNG_COLOR_TYPE_RGB, _RGB_ALPHA, _GRAY, _GRAY_ALPHA
    int bitDepth;                   // 8 or 16
    std::vector<uint16_t> samples;  // one pixel's, in the file's channel order
    GammaChunk gamma = GammaChunk::None;
};

inline void AppendToString(png_structp png, png_bytep data, size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

inline void FlushNothing(png_structp) {}

// Every pixel of a `width` x `height` picture holds the samples of `solid`; empty on failure.
inline std::string EncodeSolidPng(const SolidPng& solid, int width, int height) {
    std::vector<png_byte> row;
    for (int x = 0; x < width; ++x) {
        for (uint16_t sample : solid.samples) {
            if (solid.bitDepth == 16) row.push_back(static_cast<png_byte>(sample >> 8));  // big-endian
            row.push_back(static_cast<png_byte>(sample));
        }
    }
    std::string file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &file, AppendToString, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), solid.bitDepth,
                 solid.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (solid.gamma == GammaChunk::Srgb) png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    if (solid.gamma == GammaChunk::Linear) png_set_gAMA_fixed(png, info, PNG_FP_1);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

}  // namespace test_png
