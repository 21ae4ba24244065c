#include "platform/window/window_renderer.h"

#include <SDL.h>

#include <string_view>

namespace platform {
namespace {

struct RendererChoice {
    // Learnt from the first window's GL renderer; later windows go to software at once.
    bool glRastersInSoftware = false;
};

RendererChoice& Choice() {
    static RendererChoice choice;
    return choice;
}

constexpr unsigned kGlRendererName = 0x1F01;  // GL_RENDERER

// The names Mesa gives its rasterizers that run on the processor.
bool NamesSoftwareRasterizer(std::string_view name) {
    for (std::string_view rasterizer : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (name.find(rasterizer) != std::string_view::npos) return true;
    return false;
}

// A GL renderer's context is current once the renderer is made, so GL names itself.
bool RastersInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !std::string_view(info.name).starts_with("opengl")) return false;
    using GetString = const unsigned char*(SDLCALL*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(kGlRendererName) : nullptr;
    return name && NamesSoftwareRasterizer(reinterpret_cast<const char*>(name));
}

SDL_Renderer* SoftwareRenderer(SDL_Window* window) {
    // SDL would otherwise hand the window's pixels to the screen through a GL texture, the
    // same rasterizer again; a variable the player set still decides.
    if (Choice().glRastersInSoftware) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

}  // namespace

SDL_Renderer* CreateWindowRenderer(SDL_Window* window) {
    RendererChoice& choice = Choice();
    if (choice.glRastersInSoftware) return SoftwareRenderer(window);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && RastersInSoftware(renderer)) {
        choice.glRastersInSoftware = true;
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    return renderer ? renderer : SoftwareRenderer(window);
}

}  // namespace platform
