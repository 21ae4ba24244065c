#pragma once
/* Entries of the outside texture library ztdx, bound by name ("ztdx.dll", else "dll\ztdx.dll")
 * when a Lua script asks for it with ZTDDirectX.
 *
 * Textures are numbered 0..63 and hold top-down rows of 4-byte B, G, R, A pixels, width x 4
 * bytes apart; CreateTexture copies the caller's pixels. Clear, Fill and Blt draw between a
 * BeginScene and an EndScene; Present shows what was drawn. Initialize returns non-zero when
 * the library can draw for a screen of that size; only its low byte counts. */

#include <stdint.h>

#include "include/zent/dib_info.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*ZtdxInitializeProc)(void* window, int screenWidth, int screenHeight);
typedef void (*ZtdxFinalizeProc)(void);
/* Clears to black whatever the three numbers, as the host's own drawing clears. */
typedef void (*ZtdxClearProc)(int first, int second, int third);
typedef void (*ZtdxFillProc)(int left, int top, int right, int bottom, int red, int green, int blue);
typedef void (*ZtdxSceneProc)(void);
typedef void (*ZtdxCreateTextureProc)(int number, int width, int height, const uint32_t* pixels);
typedef void (*ZtdxDeleteTextureProc)(int number);
typedef void (*ZtdxBltProc)(int number, int dx, int dy, int width, int height, int sx, int sy);

/* What a procedure registered with ZTDDLL is called as: it rewrites a texture's pixels in place;
 * `param` is null when the script passed none. */
typedef int (*ZtdxTextureProc)(uint32_t* pixels, int width, int height, const char* param);

/* The host's export the library draws through: the picture the window shows (24-bit B, G, R
 * rows, bottom row first, padded to 4 bytes); all fields 0 before the window has one. */
void ZentGetDestDIB(DibInfo* out);

#ifdef __cplusplus
}
#endif
