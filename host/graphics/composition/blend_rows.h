#pragma once
#include <cstdint>

// Row kernels of the sprite blits over 24-bit B, G, R pixels. Every product goes through the
// alpha table's rounding (a * b / 255, truncated on its own before the terms are added), so
// the fast kernels must give exactly the bytes of the plain table loops in `reference`.
// `mask` points at the mask pixels beside the image: the first byte of each is the mask value
// m, 0 opaque and 255 fully transparent. `alpha` is 0..254 where it is taken.
namespace zent {

namespace reference {
void BlendAlphaRow(uint8_t* d, const uint8_t* s, int pixels, int alpha);
void BlendMaskRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, int pixels);
void BlendMaskAlphaRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, int pixels, int alpha);
}  // namespace reference

// The kernels below built for the baseline processor, and for processors with AVX2 (to be
// called only where the processor has it); the public ones pick the widest the processor
// runs. Tests hold each to the reference loops.
namespace baseline {
void BlendAlphaRow(uint8_t* d, const uint8_t* s, int pixels, int alpha);
void BlendMaskRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, int pixels);
void BlendMaskAlphaRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, int pixels, int alpha);
}  // namespace baseline

namespace avx2 {
void BlendAlphaRow(uint8_t* d, const uint8_t* s, int pixels, int alpha);
void BlendMaskRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, int pixels);
void BlendMaskAlphaRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, int pixels, int alpha);
bool Supported();
}  // namespace avx2

// d := T[255 - A][d] + T[A][s].
void BlendAlphaRow(uint8_t* d, const uint8_t* s, int pixels, int alpha);
// d := T[s][255 - m] + T[d][m].
void BlendMaskRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, int pixels);
// a := T[255 - m][A]; d := T[s][a] + T[d][255 - a].
void BlendMaskAlphaRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, int pixels, int alpha);

// String sprites add their already-coloured pixels over the masked target:
// d := min(255, T[d][m] + s), or with an alpha min(255, T[d][m] + T[A][s]).
void AddMaskRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, int pixels);
void AddMaskAlphaRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, int pixels, int alpha);

// Key colours: pixels equal to `key` in all three bytes leave the target alone; the others are
// copied, or blended as BlendAlphaRow does. `transparent` (one flag a pixel, or null) marks
// the key pixels instead of `key` where the source is a palette picture.
void CopyUnlessKeyRow(uint8_t* d, const uint8_t* s, int pixels, const uint8_t key[3], const uint8_t* transparent);
void BlendUnlessKeyRow(uint8_t* d, const uint8_t* s, int pixels, const uint8_t key[3], const uint8_t* transparent,
                       int alpha);

}  // namespace zent
