#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>

#include "platform/widgets/gui_parts.h"

namespace platform::gui {
namespace {

struct DrawState {
    SDL_Renderer* textureOwner = nullptr;
    SDL_Texture* fontTexture = nullptr;
};

DrawState& Draw() {
    static DrawState state;
    return state;
}

// The font atlas lives as long as the renderer it was made for; a new renderer (the window
// was made again) gets a new one.
void EnsureFontTexture(SDL_Renderer* renderer) {
    DrawState& d = Draw();
    if (d.fontTexture && d.textureOwner == renderer) return;
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    d.fontTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height);
    d.textureOwner = renderer;
    if (!d.fontTexture) return;
    SDL_UpdateTexture(d.fontTexture, nullptr, pixels, width * 4);
    SDL_SetTextureBlendMode(d.fontTexture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(d.fontTexture, SDL_ScaleModeLinear);
    io.Fonts->SetTexID(d.fontTexture);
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

void DrawCommand(SDL_Renderer* renderer, const ImDrawList& list, const ImDrawCmd& command) {
    const ImDrawVert* vertices = list.VtxBuffer.Data + command.VtxOffset;
    const char* base = reinterpret_cast<const char*>(vertices);
    const int stride = static_cast<int>(sizeof(ImDrawVert));
    // A frame built before the font had a texture (headless, before the first shot) names none.
    SDL_Texture* texture = command.GetTexID() ? static_cast<SDL_Texture*>(command.GetTexID()) : Draw().fontTexture;
    SDL_RenderGeometryRaw(renderer, texture,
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
    EnsureFontTexture(renderer);
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList& list = *data->CmdLists[n];
        for (const ImDrawCmd& command : list.CmdBuffer) {
            if (command.UserCallback) continue;  // the layer draws no callbacks
            if (ApplyClip(renderer, command.ClipRect, data->DisplaySize)) DrawCommand(renderer, list, command);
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
