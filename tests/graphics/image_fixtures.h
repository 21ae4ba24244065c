#pragma once
// Image files made by code for the surface and loader tests, and a loader fixture.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/core/engine/fatal_error.h"
#include "host/graphics/surfaces/bmp_headers.h"
#include "host/graphics/surfaces/dib_surface.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/storage/archives/archives.h"
#include "platform/system/codepage.h"
#include "platform/system/program_exit.h"
#include "tests/graphics/archive_writers.h"
#include "tests/support/bmp_writer.h"

namespace zent::test {

inline std::vector<uint32_t> GreyPalette(int entries) {
    std::vector<uint32_t> palette;
    for (int i = 0; i < entries; ++i) {
        uint32_t v = static_cast<uint32_t>(i * 255 / std::max(entries - 1, 1));
        palette.push_back(v << 16 | v << 8 | v);
    }
    return palette;
}

// `rgba` holds width x height pixels of R, G, B, A, the top row first.
inline std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgba) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

// `rgb` holds width x height pixels of R, G, B, the top row first.
inline std::vector<uint8_t> EncodeJpeg(int width, int height, const std::vector<uint8_t>& rgb, int quality = 100) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(rgb.data() + static_cast<size_t>(info.next_scanline) * width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

// The colour at (x, y) from the top of a loaded surface as 0xRRGGBB, through the palette
// for palette surfaces.
inline uint32_t PixelOf(const DIBSurface& surface, int x, int y) {
    const DIBDescriptor& d = surface.desc;
    const uint8_t* row = d.bits + SurfaceRowAddress(d, y);
    const uint8_t* p = row + 3 * x;
    if (d.infoHeader.bitCount != 24) {
        int index = d.infoHeader.bitCount == 8   ? row[x]
                    : d.infoHeader.bitCount == 4 ? (x % 2 ? row[x / 2] & 0xF : row[x / 2] >> 4)
                                                 : row[x / 8] >> (7 - x % 8) & 1;
        p = d.palette + 4 * index;
    }
    return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

inline std::vector<uint8_t> Utf8Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A game folder of its own, loader and archive settings as at the start of a run.
class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ImageLoader() = ImageLoaderSettings{};
        ResetArchiveState();
    }
    void TearDown() override {
        ImageLoader() = ImageLoaderSettings{};
        ResetArchiveState();
    }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes) { folder_.Write(name, bytes); }

    // Runs `action`, which must end the script; "caption: message" in UTF-8, without the
    // script excerpt, or "<no fatal error>".
    static std::string FatalOf(const std::function<void()>& action) {
        static std::string report;
        report = "<no fatal error>";
        SetFatalErrorObserver([](std::string_view caption, std::string_view text) {
            report = platform::Cp932ToUtf8(caption) + ": " + platform::Cp932ToUtf8(text.substr(0, text.find("\n\n")));
        });
        try {
            action();
        } catch (const platform::ProgramExit&) {
        }
        SetFatalErrorObserver(nullptr);
        return report;
    }

    TempGameFolder folder_;
};

}  // namespace zent::test
