// A texture procedure of the kind a game names with ZTDDLL: it inverts the colours and writes
// the parameter's number (or 7 without one) into the first pixel's blue byte, so a test sees
// both that it ran on the texture and what it was given.
#include <cstdint>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int InvertTexture(uint32_t* pixels, int width, int height,
                                                                    const char* param) {
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i) pixels[i] ^= 0x00FFFFFFu;
    if (count > 0) pixels[0] = (pixels[0] & ~0xFFu) | static_cast<uint32_t>(param ? std::atoi(param) & 0xFF : 7);
    return 1;
}
