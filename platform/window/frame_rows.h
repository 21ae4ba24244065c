#pragma once
#include <cstdint>

// The window's texture holds 32-bit pixels whose bytes are B, G, R and an unused 255: the
// game picture's own byte order, one byte wider, so showing a row is a widening copy with no
// conversion of the colours. Shots and the windows that mirror the picture take it as RGB,
// each pixel's outer bytes swapped. The fast kernels must give exactly the plain loops' bytes.
namespace platform {

namespace reference {
void WidenBgrRow(const uint8_t* bgr, uint8_t* bgrx, int pixels);
void SwapRedBlueRow(const uint8_t* bgr, uint8_t* rgb, int pixels);
}  // namespace reference

// Only where the processor has AVX2.
namespace avx2 {
void WidenBgrRow(const uint8_t* bgr, uint8_t* bgrx, int pixels);
void SwapRedBlueRow(const uint8_t* bgr, uint8_t* rgb, int pixels);
bool Supported();
}  // namespace avx2

// The widest kernels the processor runs.
void WidenBgrRow(const uint8_t* bgr, uint8_t* bgrx, int pixels);
void SwapRedBlueRow(const uint8_t* bgr, uint8_t* rgb, int pixels);

}  // namespace platform
