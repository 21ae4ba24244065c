/*
 * Connects the numbered picture layer to a texture library that a game may ship, and holds the
 * single state object shared by library and software drawing. Binding looks up the library's
 * entries, starts it and settles dllMode, which then decides whether UploadTexture hands a picture
 * over or does nothing. Software drawing asks TextureTarget for a surface and must be ready for
 * null. The exported function gives outside code the size and writable pixels of the screen
 * surface.
 */
#include "host/bridge/texture_layer.h"

#include <algorithm>
#include <string_view>

#include "host/core/dispatch/dll_cache.h"
#include "host/core/engine/app_context.h"
#include "host/graphics/composition/screen.h"
#include "include/zent/host_exports.h"
#include "platform/system/dynamic_library.h"

namespace zent {
namespace {

// The signature comes from the field passed in, so a name paired with a field of the wrong type
// still compiles.
template <typename Proc>
bool Bind(std::string_view file, const char* name, Proc& entry) {
    entry = reinterpret_cast<Proc>(GetDllProc(file, name));
    return entry != nullptr;
}

// The library stands in only for a game that ships its own; ours is what gets loaded.
const char* ShippedTextureLibrary() {
    for (const char* file : {"ztdx.dll", "dll\\ztdx.dll"})
        if (platform::GameShipsLibrary(file)) return file;
    return nullptr;
}

bool BindEntries(std::string_view file, TextureLibrary& lib) {
    bool all = true;
    // Every entry is looked up, also after a missing one.
    const auto need = [&all](bool bound) { all = all && bound; };
    // The argument is evaluated before `need` runs, so the && inside it cannot skip a lookup.
    need(Bind(file, "Initialize", lib.initialize));
    need(Bind(file, "Finalize", lib.finalize));
    need(Bind(file, "Clear", lib.clear));
    need(Bind(file, "Fill", lib.fill));
    need(Bind(file, "BeginScene", lib.beginScene));
    need(Bind(file, "EndScene", lib.endScene));
    need(Bind(file, "Present", lib.present));
    need(Bind(file, "CreateTexture", lib.createTexture));
    need(Bind(file, "DeleteTexture", lib.deleteTexture));
    need(Bind(file, "Blt", lib.blt));
    return all;
}

bool FitsScreen(const DIBSurface& surface) {
    return surface.desc.bits && surface.desc.infoHeader.bitCount == 24 && surface.desc.width == Screen().width &&
           surface.desc.height == Screen().height;
}

}  // namespace

TextureLayerState& TextureLayer() {
    static TextureLayerState state;
    return state;
}

Texture& TextureAt(int n) { return TextureLayer().textures[static_cast<size_t>(n)]; }

void MakeFilledTexture(Texture& texture, int32_t w, int32_t h, uint32_t argb) {
    texture.width = w;
    texture.height = h;
    // assign drops the previous pixels, so a number can be refilled at another size.
    texture.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), argb);
}

// A library missing any entry is not used: every mode switch would otherwise reach a null.
bool BindTextureLibrary() {
    const char* file = ShippedTextureLibrary();
    if (!file) return false;
    TextureLayerState& layer = TextureLayer();
    TextureLibrary lib;
    const bool complete = BindEntries(file, lib);
    layer.library = complete ? lib : TextureLibrary{};
    // Only the low byte of the answer counts: 0x100 is a refusal, 0x101 a success. After a refusal
    // the entries stay bound, so FinalizeTextureLibrary still calls finalize.
    layer.dllMode =
        complete && (layer.library.initialize(ZentGetWindow(), Screen().width, Screen().height) & 0xFF) != 0;
    layer.sceneOpen = false;
    // True means that the game ships the file, not that it can be used; dllMode tells that.
    return true;
}

void FinalizeTextureLibrary() {
    TextureLibrary& lib = TextureLayer().library;
    // The table is emptied afterwards, so a second call finds null here and does nothing.
    if (lib.finalize) lib.finalize();
    lib = TextureLibrary{};
    TextureLayer().dllMode = false;
}

void UploadTexture(int n) {
    const TextureLayerState& layer = TextureLayer();
    const Texture& texture = layer.textures[static_cast<size_t>(n)];
    if (layer.dllMode && texture.Loaded())
        layer.library.createTexture(n, texture.width, texture.height, texture.pixels.data());
}

DIBSurface* TextureTarget() {
    DIBSurface& target = TextureLayer().offMode ? Screens().newPicture : Screens().screen;
    return FitsScreen(target) ? &target : nullptr;
}

}  // namespace zent

extern "C" __attribute__((visibility("default"))) void ZentGetDestDIB(DibInfo* out) {
    if (!out) return;
    zent::DIBSurface& screen = zent::Screens().screen;
    const bool shown = screen.desc.bits && screen.desc.infoHeader.bitCount == 24;
    *out = shown ? DibInfo{screen.desc.width, screen.desc.height, 0, zent::WritableBits(screen.desc)} : DibInfo{0, 0, 0, nullptr};
}
