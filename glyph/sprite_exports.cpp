/*
 * Looks up two optional functions in the running program and wraps them for sprite drawing.
 * BindSpriteExports has to run first; until then the fetches only clear their outputs, which
 * DrawSpriteGlyph takes as a sprite that is not loaded.
 */
#include "glyph/sprite_exports.h"

#include <dlfcn.h>

namespace glyph {

SpriteExports& SpriteBinding() {
    static SpriteExports exports;
    return exports;
}

void BindSpriteExports() {
    SpriteExports& exports = SpriteBinding();
    if (exports.bound) return;
    // Set before the lookup, so a failed one is not repeated.
    exports.bound = true;
    // The running executable's own handle: the host exports its functions from there.
    void* host = ::dlopen(nullptr, RTLD_NOW);
    if (!host) return;
    exports.getSpriteDIB = reinterpret_cast<GetSpriteDIBFunc>(::dlsym(host, "GetSpriteDIB"));
    exports.getSpriteData = reinterpret_cast<GetSpriteDataFunc>(::dlsym(host, "GetSpriteData"));
    ::dlclose(host);
}

void FetchSpriteDIB(int32_t sprite, DibInfo* out) {
    *out = DibInfo{};
    if (SpriteBinding().getSpriteDIB) SpriteBinding().getSpriteDIB(sprite, out);
}

int32_t FetchSpriteData(int32_t sprite, int32_t* cellWidth, int32_t* height, int32_t* cellCount) {
    *cellWidth = *height = *cellCount = 0;
    if (!SpriteBinding().getSpriteData) return 0;
    return SpriteBinding().getSpriteData(sprite, cellWidth, height, cellCount);
}

}  // namespace glyph
