#pragma once
#include <cstdint>

// The window's texture holds 32-bit pixels whose bytes are B, G, R and an unused 255: the
// game picture's own byte order, one byte wider, so showing a row is a widening copy with no
// conversion of the colours. The fast kernel must give exactly the plain loop's bytes.
namespace platform {

namespace reference {
void WidenBgrRow(const uint8_t* bgr, uint8_t* bgrx, int pixels);
}  // namespace reference

namespace avx2 {
void WidenBgrRow(const uint8_t* bgr, uint8_t* bgrx, int pixels);  // only where the processor has AVX2
bool Supported();
}  // namespace avx2

// The widest kernel the processor runs.
void WidenBgrRow(const uint8_t* bgr, uint8_t* bgrx, int pixels);

}  // namespace platform
