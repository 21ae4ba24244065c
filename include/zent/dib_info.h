#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The host's pictures are at most this many pixels wide and high, not counting the mask
 * columns a picture with transparency keeps beside each cell; a blank picture an image tag
 * makes (">W,H,#rrggbb") is at most this wide in all, its mask columns included. */
#define ZENT_LARGEST_PICTURE_SIDE 16384

/* The image descriptor the host hands to plug-ins. The pixels are 24-bit B, G, R rows, bottom
 * row first, each row padded to a multiple of 4 bytes: ((width * 24 + 31) / 32) * 4 bytes. */
typedef struct DibInfo {
    int32_t width;
    int32_t height;
    int32_t paletteColours; /* 2, 16 or 256 for 1-, 4- and 8-bit images; 0 for 16/24/32-bit */
    void* bits;
} DibInfo;

#ifdef __cplusplus
}
#endif
