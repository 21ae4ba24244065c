// Loading an 800 x 600 picture into a surface through the engine (file read, tag, decoder,
// surface) against the bare library decode of the same bytes, in the same run. The engine's
// share is the difference; it should stay under a fifth of the decode.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <stb_image.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/graphics/surfaces/dib_surface.h"
#include "host/graphics/surfaces/image_loader.h"
#include "platform/system/files.h"

namespace {

// Builds its inputs once and then times two ways of decoding them. Picture makes raw RGBA pixels,
// the Encode functions turn them into PNG, JPEG and BMP bytes, and Fixtures keeps those bytes in
// memory and also writes them to a folder that it enters. The engine benchmarks go through
// EngineLoad, which names the files by tag, while the bare ones decode the bytes held in memory.
// Both sides share the one Fixtures behind Files(), which has to be built before an engine load
// can find its file.
constexpr int kWidth = 800, kHeight = 600;

// A photograph-like picture: smooth gradients with a little noise, so that neither decoder
// meets an unusually easy input. R, G, B, A per pixel, the top row first.
std::vector<uint8_t> Picture(bool varyAlpha) {
    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
    // A fixed seed gives the same pixels, and so the same encoded bytes, on each run.
    uint32_t noise = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            noise = noise * 214013 + 2531011;
            // Four bits of the generator's state, 0 to 15, added alike to red, green and blue of
            // the pixel.
            const int n = static_cast<int>(noise >> 16 & 15);
            uint8_t* p = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
            // The mask keeps the low byte, so the sum can wrap at the bright end: x = 799 gives
            // 254, and with n = 15 the 269 becomes 13.
            p[0] = static_cast<uint8_t>((x * 255 / kWidth + n) & 0xFF);
            p[1] = static_cast<uint8_t>((y * 255 / kHeight + n) & 0xFF);
            p[2] = static_cast<uint8_t>(((x + y) * 255 / (kWidth + kHeight) + n) & 0xFF);
            // Alpha climbs from 0 in the left column to 254 in the right one (799 * 255 / 800),
            // the same in each row.
            p[3] = varyAlpha ? static_cast<uint8_t>(x * 255 / kWidth) : 255;
        }
    return rgba;
}

std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& rgba, bool withAlpha) {
    png_image image;
    // libpng's simplified API needs the structure zeroed and its version set before any call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<uint8_t> source = rgba;
    if (!withAlpha) {  // pack to RGB
        // Pixel i moves from byte 4i to byte 3i. The vector keeps its four-byte length, but the
        // writer reads just the packed rows at its front, since a row stride of 0 means rows with
        // no gaps.
        for (size_t i = 0; i < static_cast<size_t>(kWidth) * kHeight; ++i) std::memmove(&source[i * 3], &rgba[i * 4], 3);
    }
    png_alloc_size_t size = 0;
    // With no buffer given, this call only works out the size needed; the second call does the
    // writing and sets size to the bytes written.
    png_image_write_to_memory(&image, nullptr, &size, 0, source.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, source.data(), 0, nullptr);
    out.resize(size);
    return out;
}

std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
    for (size_t i = 0; i < static_cast<size_t>(kWidth) * kHeight; ++i) std::memcpy(&rgb[i * 3], &rgba[i * 4], 3);
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // A null buffer and zero size make libjpeg allocate the output itself and grow it as needed.
    // The memory then belongs to the caller, and jpeg_destroy_compress leaves it alone, hence the
    // free below.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; the quality comes
    // after, or the defaults would replace it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &rgb[static_cast<size_t>(info.next_scanline) * kWidth * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

std::vector<uint8_t> EncodeBmp(const std::vector<uint8_t>& rgba) {
    // Rows of a BMP are padded to a multiple of four bytes; 800 * 3 = 2400 already is one, so the
    // file is 54 + 2400 * 600 = 1,440,054 bytes.
    const uint32_t stride = (kWidth * 3 + 3) / 4 * 4;
    zent::BitmapFileHeader file{zent::kBitmapType, 54 + stride * kHeight, 0, 0, 54};
    zent::BitmapInfoHeader info{};
    info.size = 40;
    info.width = kWidth;
    info.height = kHeight;
    info.planes = 1;
    info.bitCount = 24;
    std::vector<uint8_t> out(54 + static_cast<size_t>(stride) * kHeight);
    std::memcpy(out.data(), &file, 14);
    std::memcpy(out.data() + 14, &info, 40);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
            // A positive height means the bottom row is stored first: the top row, y = 0, lands at
            // 54 + 599 * 2400 = 1,437,654.
            uint8_t* q = &out[54 + static_cast<size_t>(kHeight - 1 - y) * stride + x * 3];
            // BMP stores blue first, the source red first.
            q[0] = p[2], q[1] = p[1], q[2] = p[0];
        }
    return out;
}

// The pictures as files of a game folder made for this run, and their bytes for the bare decoders.
struct Fixtures {
    std::vector<uint8_t> png, alphaPng, jpeg, bmp;
    std::string folder;

    Fixtures() {
        const std::vector<uint8_t> opaque = Picture(false), translucent = Picture(true);
        png = EncodePng(opaque, false);
        alphaPng = EncodePng(translucent, true);
        jpeg = EncodeJpeg(opaque);
        bmp = EncodeBmp(opaque);
        folder = (std::filesystem::temp_directory_path() / "zent-image-bench").string();
        std::filesystem::create_directories(folder);
        const std::pair<const char*, const std::vector<uint8_t>*> files[] = {
            {"photo.png", &png}, {"alpha.png", &alphaPng}, {"photo.jpg", &jpeg}, {"photo.bmp", &bmp}};
        // Each stream is a temporary closed at the end of its statement, so the files are complete
        // before the folder is entered.
        for (const auto& [name, bytes] : files)
            std::ofstream(folder + "/" + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        platform::EnterGameFolder(folder);
    }
};

// Built on the first call and kept until the program ends. Callers reach it before their timed
// loop, so encoding and writing are not measured.
const Fixtures& Files() {
    static const Fixtures fixtures;
    return fixtures;
}

void EngineLoad(benchmark::State& state, const char* tag) {
    // Called for its effect alone: the tags hold bare file names, which need the fixtures' folder
    // to be entered.
    Files();
    zent::DIBSurface surface;
    for (auto _ : state) {
        zent::SurfaceReset(surface);  // a fresh load each time, not the same-tag shortcut
        zent::LoadImageTag(surface, tag);
        benchmark::DoNotOptimize(surface.desc.bits);
    }
    // Checked after the loop, so it costs no measured time and tells of the last load.
    if (!zent::SurfaceIsLoaded(surface)) state.SkipWithError("the engine loaded nothing");
}

void BM_Png_Engine(benchmark::State& state) { EngineLoad(state, ":c;photo.png"); }
void BM_PngAlphaBeside_Engine(benchmark::State& state) { EngineLoad(state, ":a;alpha.png"); }
void BM_Jpeg_Engine(benchmark::State& state) { EngineLoad(state, ":c;photo.jpg"); }
void BM_Bmp_Engine(benchmark::State& state) { EngineLoad(state, ":c;photo.bmp"); }

void DecodePngBare(benchmark::State& state, const std::vector<uint8_t>& file, uint32_t format) {
    for (auto _ : state) {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        // Reads the header and fills in the size and the file's own format. The wanted format is
        // set after it and before PNG_IMAGE_SIZE, which counts bytes from it: 1,440,000 for BGR,
        // 1,920,000 for BGRA.
        png_image_begin_read_from_memory(&image, file.data(), file.size());
        image.format = format;
        // Allocated and zeroed anew in each iteration, so that cost is part of the bare figure.
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
        // Also releases what the begin call allocated. No background colour is needed, as neither
        // caller asks for alpha to be removed.
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_Png_Libpng(benchmark::State& state) { DecodePngBare(state, Files().png, PNG_FORMAT_BGR); }
void BM_PngAlphaBeside_Libpng(benchmark::State& state) { DecodePngBare(state, Files().alphaPng, PNG_FORMAT_BGRA); }

void BM_Jpeg_Libjpeg(benchmark::State& state) {
    const std::vector<uint8_t>& file = Files().jpeg;
    for (auto _ : state) {
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, file.data(), file.size());
        jpeg_read_header(&info, TRUE);
        // A libjpeg-turbo extension that gives blue first. It must come after jpeg_read_header,
        // which resets the output colour space, and before the start, which fixes it and sets
        // output_width and output_height.
        info.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&info);
        std::vector<uint8_t> pixels(static_cast<size_t>(info.output_width) * info.output_height * 3);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = &pixels[static_cast<size_t>(info.output_scanline) * info.output_width * 3];
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_Bmp_StbImage(benchmark::State& state) {
    const std::vector<uint8_t>& file = Files().bmp;
    for (auto _ : state) {
        int w, h, channels;
        // The last argument asks for three channels whatever the file holds; stb_image returns
        // them red first, in memory of its own that is freed in each iteration.
        stbi_uc* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &channels, 3);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}

// Benchmarks run in the order they are registered, so each library decode stands right before the
// engine load of the same picture.
BENCHMARK(BM_Png_Libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngAlphaBeside_Libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngAlphaBeside_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg_Libjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bmp_StbImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bmp_Engine)->Unit(benchmark::kMillisecond);

}  // namespace
