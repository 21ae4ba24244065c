// A minimal plug-in library for the loader, DLL cache and font library tests.
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int ZentTestEntry() { return 42; }

namespace {
std::string gLastFontParams;
}

// A font library that covers the left half of the picture fully and leaves the rest clear, so
// a test sees both where the letter lands and that the alpha is taken as coverage.
extern "C" void Font(uint8_t* pixels, int32_t width, int32_t height, const char* params) {
    gLastFontParams = params;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width / 2; ++x) {
            uint8_t* pixel = pixels + 4 * (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x));
            std::memset(pixel, 0xFF, 4);
        }
}

extern "C" const char* ZentTestLastFontParams() { return gLastFontParams.c_str(); }
