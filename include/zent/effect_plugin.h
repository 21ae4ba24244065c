#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The area a transition covers, in screen pixels, inclusive on all four sides. */
typedef struct EffectRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} EffectRect;

/* The entry a transition plug-in exports as "Effect". It brings the new picture onto the
 * window within `milliseconds` and returns when done. The window shows the screen surface, so
 * `windowDc` and `screenDc` are the same handle; an effect draws its frames into `screenBits`
 * and shows each with the host export ZentRefreshWindow. Both pixel blocks are 24-bit B, G, R
 * rows of the screen's size, bottom row first, each padded to a multiple of 4 bytes.
 * `parameter` is the text after the first '/' of the effect text (empty when there is none).
 * The result is not used. */
typedef int32_t (*EffectProc)(void* windowDc, void* screenDc, void* newPictureDc, uint8_t* screenBits,
                              uint8_t* newPictureBits, const EffectRect* area, const char* parameter,
                              int32_t milliseconds);

#ifdef __cplusplus
}
#endif
