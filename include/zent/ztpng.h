#pragma once
/* Entries of the outside PNG decoder ztpng, bound by name ("dll\ztpng.dll", else "ztpng.dll").
 *
 * Each GetInfo call reads a PNG's header and keeps the image open for the Load call that
 * follows it (one image at a time, main thread only); Load decodes it and ends the pair.
 * Both return 1 on success and 0 on failure. File names are paths as the operating system
 * sees them; `offset` is where the PNG starts inside that file (an archive entry) or 0.
 * The memory forms read `size` bytes at `data`, which must stay valid until the Load call.
 *
 * The 24-bit forms fill a bottom-up DIB of 3-byte B, G, R pixels whose rows are padded to
 * 4 bytes. With `alphaBeside` the DIB is twice the reported width: each of the `cellCount`
 * cells holds the colour picture followed by its mask, 255 - alpha in all three bytes
 * (0 opaque, 255 fully transparent); without it the alpha channel is dropped and the colours
 * show as stored. The 32-bit forms fill bottom-up rows of B, G, R, A with unpremultiplied
 * alpha, 4 x width bytes apart. Samples come as stored at every depth (a 16-bit one keeps its
 * top 8 bits); only a file's gAMA or sRGB chunk brings them to the screen's sRGB gamma. Images
 * wider or higher than 16384 pixels are refused. */

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*PngGetInfoProc)(int* width, int* height, const char* file, int offset, int alphaBeside,
                              int cellCount);
typedef int (*PngLoadProc)(void* bits);
typedef int (*PngGetInfoFromMemProc)(int* width, int* height, const void* data, int size, int alphaBeside,
                                     int cellCount);
typedef int (*PngLoadFromMemProc)(void* bits);
typedef int (*PngGetInfo32Proc)(int* width, int* height, const char* file, int offset);
typedef int (*PngLoad32Proc)(void* pixels);

#ifdef __cplusplus
}
#endif
