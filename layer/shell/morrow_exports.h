// The plug-in's entries that the host binds by name: the layer hooks, and the functions a Lua
// script binds with ZL_bind (each takes the Lua state and returns how many results it pushed).
#pragma once

#include "include/zent/plugin_entries.h"
#include "include/zent/ztlua.h"

#ifdef __cplusplus
extern "C" {
#endif

void Initialize(const char* argText);
void Draw(void* sourceBits, DrawArea* area);

// Memory sprites and palettes
int ZTZTmemoryexist(LuaStateHandle L);
int ZTZTmemorygetinfo(LuaStateHandle L);
int ZTZTloadblendsource(LuaStateHandle L);
int ZTZTloadpallete(LuaStateHandle L);

// Sprite queries and the redraw switch
int ZTZTspexist(LuaStateHandle L);
int ZTZTgettrans(LuaStateHandle L);
int ZTZTsetredraw(LuaStateHandle L);

// Merging and shadows on host sprites
int ZTZTweakmerge(LuaStateHandle L);
int ZTZTmakesimpleshadow(LuaStateHandle L);
int ZTZTmakeshadow(LuaStateHandle L);

// Picture glyphs, image files as host sprites and the layer-state list
int ZTZTloademojisprite(LuaStateHandle L);
int ZTZTloadbmp(LuaStateHandle L);
int ZTZTchangescreen(LuaStateHandle L);

// Text drawn by the plug-in's own glyph renderer into a host sprite
int ZTZTdrawfont(LuaStateHandle L);

// Sprite loads and queued effect commands on the streaming worker
int ZTZTmorrow_stream(LuaStateHandle L);
int ZTZTmorrow_stream_spload(LuaStateHandle L);
int ZTZTmorrow_stream_spload_b(LuaStateHandle L);
int ZTZTmorrow_stream_isworking(LuaStateHandle L);
int ZTZTmorrow_stream_end(LuaStateHandle L);

// The command language run directly: from Lua, and on a program's own 32-bit image
int ZTZTmorrow_bind(LuaStateHandle L);
void ZTZTmorrow_call(unsigned char* pixels, int width, int height, const char* command);

#ifdef __cplusplus
}
#endif
