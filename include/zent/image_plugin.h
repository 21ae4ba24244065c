#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The entry an image-decoder plug-in exports as "GetPicture". With `flags` 1 the first
 * argument is a buffer of `length` bytes, with 0 a file name. On success (result 0) the plug-in
 * stores two blocks it allocated with malloc: `*info` holds a 40-byte BITMAPINFOHEADER followed
 * by its palette, `*bits` the bottom-up pixel rows padded to 4 bytes. The host copies both and
 * releases them with free. `progress` and `userData` are passed as 0. */
typedef int (*GetPictureProc)(const char* nameOrBuffer, int32_t length, uint32_t flags, void** info,
                              void** bits, void* progress, int32_t userData);

#ifdef __cplusplus
}
#endif
