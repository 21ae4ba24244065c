#pragma once
#include <cstdint>

#include "include/zent/dib_info.h"

namespace glyph {

using GetSpriteDIBFunc = void (*)(int32_t sprite, DibInfo* out);
using GetSpriteDataFunc = int32_t (*)(int32_t sprite, int32_t* cellWidth, int32_t* height, int32_t* cellCount);

// The host's sprite exports, looked up once per process. A host without them leaves the
// pointers null, and every sprite then reads as not loaded.
struct SpriteExports {
    GetSpriteDIBFunc getSpriteDIB = nullptr;
    GetSpriteDataFunc getSpriteData = nullptr;
    bool bound = false;
};

SpriteExports& SpriteBinding();

void BindSpriteExports();
void FetchSpriteDIB(int32_t sprite, DibInfo* out);
int32_t FetchSpriteData(int32_t sprite, int32_t* cellWidth, int32_t* height, int32_t* cellCount);

}  // namespace glyph
