#pragma once
#include "include/zent/dib_info.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Functions the host executable exports by name. A plug-in does not link them: it opens the
 * running program (dlopen with a null name) and looks each one up with dlsym, typed in C++ as
 * decltype(&Name). Every export runs on the host's main thread inside a call the host made into
 * the plug-in. Device contexts and the window are opaque handles. Numbers a plug-in passes
 * (sprites 0..999, cells) are checked: an invalid sprite reads as an empty one and draws
 * nothing. */

/* Images and sprites */

/* Loads the picture an image tag names into a private copy the caller hands back to FreeDIB;
 * all four fields 0 when nothing loaded. */
void AllocDIB(DibInfo* out, const char* imageSpec);
void FreeDIB(DibInfo* info);
/* The sprite's own pixels, which may be written in place until the sprite changes; width 0 for
 * an empty slot. */
void GetSpriteDIB(int sprite, DibInfo* out);
/* The visible width of one cell, the height and the cell count; returns the cell count. */
int GetSpriteData(int sprite, int* cellWidth, int* height, int* cellCount);
int GetSpriteCellNum(int sprite);
/* Draws a cell into the composition buffer; cell and alpha are kept in the sprite as given. */
void RenderSprite(int sprite, int cell, int x, int y, int alpha);
/* Draw into the picture the window shows; cell and alpha are clamped and kept in the sprite. */
void DrawSP(int sprite, int cell, int alpha, int x, int y);
void DrawSP2(int sprite, int cell, int alpha, int cx, int cy, int xscale, int yscale, int rotation);
void DrawBG(void);
void DrawBG2(int cx, int cy, int xscale, int yscale, int rotation);
void DrawFill(int r, int g, int b);
void DrawClear(void);
void BltBGTo(void* dc);
void BltSpriteTo(void* dc, int sprite);

/* Window and surfaces */

void* ZentGetWindow(void);
void ZentGetWindowSize(int* width, int* height);
void* ZentGetSrcDC(void);
void* ZentGetDestDC(void);
void ZentRefreshWindow(void);
void ZentUpdateSrcDC(void);
/* Handles at most one waiting window message; non-zero once the program is closing. */
int ZentDoEvents(void);
/* faceOut holds 32 bytes. */
void ZentGetFontType(char* faceOut, int* indexOut);

/* Script and system */

/* Runs one script command (at most 1535 bytes); returns the command's result. */
int ZentExecWord(const char* commandText);
/* "close", "end", "reset", "full", "window", "automode", "skip" or "skipoff". */
void ZentSystemCall(const char* word);

/* Non-zero once the engine must end (an end signal, the time limit). Unlike the other exports
 * it may be called from any thread at any time: a plug-in's long work asks it between rows and
 * gives the work up, so that the engine can run its end steps. */
int ZentEndAsked(void);

/* Input */

/* 1 while the named key ("A", "SPACE", "F5", ...) is held and the game window is in front. */
int ZentGetKey(const char* keyName);
/* The pointer in game pixels, or -1, -1 outside the picture or with another window in front. */
void ZentGetMouse(int* x, int* y);

/* Archives */

/* 1 with the ZT2 archive's file name ("07.zt2", at most 7 bytes with the NUL), the data offset
 * and the size written; else 0. */
int ZT2GetFile(const char* name, char* archiveName, int* offset, int* size);
/* Non-zero with the data offset and stored size of `name` inside the ZTA archive file
 * `archiveFile`; 0 when that archive lacks it. */
int ZTAGetFile(const char* name, const char* archiveFile, int* offset, int* size);

#ifdef __cplusplus
}
#endif
