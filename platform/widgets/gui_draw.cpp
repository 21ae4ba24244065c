#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/widgets/gui_parts.h"

namespace platform::gui {
namespace {

// One font texture for each renderer that draws the widgets: the window's, a mirror's and the
// one that draws shots. A texture works only with its own renderer, so the draw lists name none
// and each draw takes its renderer's. A renderer is known with its window, whose id SDL never
// gives again, so a renderer made later at a freed one's address is not taken for it.
struct FontTexture {
    SDL_Renderer* renderer;
    uint32_t windowId;  // 0 for a renderer that draws into a surface
    SDL_Texture* texture;
};

struct DrawState {
    std::vector<FontTexture> textures;
};

DrawState& Draw() {
    static DrawState state;
    return state;
}

uint32_t WindowIdOf(SDL_Renderer* renderer) {
    SDL_Window* window = SDL_RenderGetWindow(renderer);
    return window ? SDL_GetWindowID(window) : 0;
}

SDL_Texture* MakeFontTexture(SDL_Renderer* renderer) {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!texture) return nullptr;
    SDL_UpdateTexture(texture, nullptr, pixels, width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return texture;
}

SDL_Texture* FontTextureFor(SDL_Renderer* renderer) {
    const uint32_t windowId = WindowIdOf(renderer);
    std::vector<FontTexture>& textures = Draw().textures;
    for (const FontTexture& t : textures)
        if (t.renderer == renderer && t.windowId == windowId) return t.texture;
    SDL_Texture* texture = MakeFontTexture(renderer);
    if (texture) textures.push_back({renderer, windowId, texture});
    return texture;
}

// Clip rectangles are in game pixels, the renderer's logical size, like the vertices. A
// command draws nothing outside its rectangle, and nothing at all without one.
bool ClipRectOf(const ImVec4& clip, const ImVec2& display, SDL_Rect& rect) {
    float left = clip.x < 0.0f ? 0.0f : clip.x;
    float top = clip.y < 0.0f ? 0.0f : clip.y;
    float right = clip.z > display.x ? display.x : clip.z;
    float bottom = clip.w > display.y ? display.y : clip.w;
    if (right <= left || bottom <= top) return false;
    rect = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
            static_cast<int>(bottom - top)};
    return true;
}

bool ApplyClip(SDL_Renderer* renderer, const ImVec4& clip, const ImVec2& display) {
    SDL_Rect rect{};
    if (!ClipRectOf(clip, display, rect)) return false;
    SDL_RenderSetClipRect(renderer, &rect);
    return true;
}

// The font is the only texture the widgets draw with.
void DrawCommand(SDL_Renderer* renderer, SDL_Texture* font, const ImDrawList& list, const ImDrawCmd& command) {
    const ImDrawVert* vertices = list.VtxBuffer.Data + command.VtxOffset;
    const char* base = reinterpret_cast<const char*>(vertices);
    const int stride = static_cast<int>(sizeof(ImDrawVert));
    SDL_RenderGeometryRaw(renderer, font,
                          reinterpret_cast<const float*>(base + offsetof(ImDrawVert, pos)), stride,
                          reinterpret_cast<const SDL_Color*>(base + offsetof(ImDrawVert, col)), stride,
                          reinterpret_cast<const float*>(base + offsetof(ImDrawVert, uv)), stride,
                          list.VtxBuffer.Size - static_cast<int>(command.VtxOffset),
                          list.IdxBuffer.Data + command.IdxOffset, static_cast<int>(command.ElemCount),
                          static_cast<int>(sizeof(ImDrawIdx)));
}

uint64_t Mix(uint64_t hash, const void* data, size_t size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    return hash;
}

}  // namespace

void DrawLastFrame(SDL_Renderer* renderer) {
    ImDrawData* data = ImGui::GetDrawData();
    if (!data || !data->Valid) return;
    SDL_Texture* font = FontTextureFor(renderer);
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList& list = *data->CmdLists[n];
        for (const ImDrawCmd& command : list.CmdBuffer) {
            if (command.UserCallback) continue;  // the layer draws no callbacks
            if (ApplyClip(renderer, command.ClipRect, data->DisplaySize)) DrawCommand(renderer, font, list, command);
        }
    }
    SDL_RenderSetClipRect(renderer, nullptr);
}

// Within the clip rectangles, the triangles reach no further than their corners (a pixel past
// them is let in for the rasteriser's rounding); a window's first rectangle is often the whole
// display, so the clip rectangles alone would cover everything.
bool LastFrameBounds(SDL_Rect& bounds) {
    ImDrawData* data = ImGui::GetDrawData();
    if (!data || !data->Valid) return false;
    SDL_Rect clips{};
    bool clipped = false;
    ImVec2 low{FLT_MAX, FLT_MAX};
    ImVec2 high{-FLT_MAX, -FLT_MAX};
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList& list = *data->CmdLists[n];
        for (const ImDrawCmd& command : list.CmdBuffer) {
            SDL_Rect rect{};
            if (command.UserCallback || command.ElemCount == 0 ||
                !ClipRectOf(command.ClipRect, data->DisplaySize, rect))
                continue;
            if (clipped) SDL_UnionRect(&clips, &rect, &clips);
            else clips = rect;
            clipped = true;
        }
        for (const ImDrawVert& vertex : list.VtxBuffer) {
            low = ImVec2(std::min(low.x, vertex.pos.x), std::min(low.y, vertex.pos.y));
            high = ImVec2(std::max(high.x, vertex.pos.x), std::max(high.y, vertex.pos.y));
        }
    }
    if (!clipped) return false;
    const int left = static_cast<int>(std::floor(low.x));
    const int top = static_cast<int>(std::floor(low.y));
    const SDL_Rect corners{left, top, static_cast<int>(std::ceil(high.x)) - left + 1,
                           static_cast<int>(std::ceil(high.y)) - top + 1};
    return SDL_IntersectRect(&clips, &corners, &bounds);
}

uint64_t LastFrameFingerprint() {
    ImDrawData* data = ImGui::GetDrawData();
    uint64_t hash = 0xCBF29CE484222325ull;
    if (!data || !data->Valid) return hash;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList& list = *data->CmdLists[n];
        hash = Mix(hash, list.VtxBuffer.Data, static_cast<size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert));
        hash = Mix(hash, list.IdxBuffer.Data, static_cast<size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
    }
    return hash;
}

}  // namespace platform::gui
