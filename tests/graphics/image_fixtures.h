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

#include "host/storage/archives/archives.h"
#include "host/graphics/surfaces/bmp_headers.h"
#include "host/graphics/surfaces/dib_surface.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/core/fatal_error.h"
#include "platform/system/codepage.h"
#include "platform/system/program_exit.h"
#include "tests/graphics/archive_writers.h"

namespace zent::test {

// A BMP file image. `pixel(x, y)` (y from the top) gives a palette index, or 0xRRGGBB at 24
// bits. The header fields a test breaks on purpose are open.
struct BmpSpec {
    int bitCount = 24;
    int width = 2;
    int height = 2;  // the picture's height; `topDown` stores it negated
    bool topDown = false;
    uint32_t infoSize = 40;
    uint32_t compression = 0;
    uint32_t clrUsed = 0;
    std::vector<uint32_t> palette = {};  // 0xRRGGBB, written as B, G, R, 0
    size_t gapBeforeRows = 0;       // bytes between the palette and the rows
    std::function<uint32_t(int, int)> pixel = [](int x, int y) { return static_cast<uint32_t>(x * 40 + y * 3); };
};

inline void Put(std::vector<uint8_t>& out, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}

inline std::vector<uint8_t> MakeBmp(const BmpSpec& spec) {
    const size_t stride = static_cast<size_t>(DibStride(spec.bitCount, spec.width));
    std::vector<uint8_t> rows(stride * static_cast<size_t>(spec.height));
    for (int y = 0; y < spec.height; ++y) {
        const int storedRow = spec.topDown ? y : spec.height - 1 - y;
        uint8_t* row = rows.data() + stride * static_cast<size_t>(storedRow);
        for (int x = 0; x < spec.width; ++x) {
            const uint32_t v = spec.pixel(x, y);
            switch (spec.bitCount) {
            case 24: row[3 * x] = v & 0xFF, row[3 * x + 1] = v >> 8 & 0xFF, row[3 * x + 2] = v >> 16 & 0xFF; break;
            case 8: row[x] = static_cast<uint8_t>(v); break;
            case 4: row[x / 2] |= static_cast<uint8_t>((v & 0xF) << (x % 2 ? 0 : 4)); break;
            default: row[x / 8] |= static_cast<uint8_t>((v & 1) << (7 - x % 8)); break;
            }
        }
    }
    const uint32_t rowsStart =
        static_cast<uint32_t>(14 + spec.infoSize + 4 * spec.palette.size() + spec.gapBeforeRows);
    BitmapFileHeader file{kBitmapType, static_cast<uint32_t>(rowsStart + rows.size()), 0, 0, rowsStart};
    BitmapInfoHeader info{};
    info.size = spec.infoSize;
    info.width = spec.width;
    info.height = spec.topDown ? -spec.height : spec.height;
    info.planes = 1;
    info.bitCount = static_cast<uint16_t>(spec.bitCount);
    info.compression = spec.compression;
    info.clrUsed = spec.clrUsed;
    std::vector<uint8_t> out;
    Put(out, &file, sizeof file);
    Put(out, &info, sizeof info);
    out.resize(14 + spec.infoSize, 0);  // the fields of the later headers stay zero
    for (uint32_t c : spec.palette) {
        const uint8_t entry[4] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16), 0};
        Put(out, entry, 4);
    }
    out.resize(out.size() + spec.gapBeforeRows, 0xEE);
    Put(out, rows.data(), rows.size());
    return out;
}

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
