// A layer and command plug-in that reaches the host only the way a real one does: it opens the
// running program and looks the exported functions up by name. Its Message and ZentPlugInMain
// take small commands that call the exports and report what they saw.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

#include "include/zent/host_exports.h"
#include "include/zent/plugin_entries.h"
#include "platform/window/window.h"

namespace {

template <typename Function>
Function* Bound(const char* name) {
    static void* const host = dlopen(nullptr, RTLD_LAZY);
    return reinterpret_cast<Function*>(dlsym(host, name));
}
#define HOST(name) Bound<decltype(name)>(#name)

struct LayerState {
    std::string argText;
    unsigned char colour[3] = {};  // B, G, R of the box Draw paints
    int timerCalls = 0;
    int drawCalls = 0;
    std::string seen;  // the commands and closes the hook saw on the main window, "C40003 X "
};

LayerState& State() {
    static LayerState state;
    return state;
}

void SetText(char* out, const std::string& text) {
    std::snprintf(out, ZENT_RETURN_TEXT_SIZE, "%s", text.c_str());
}

std::string Numbers(std::initializer_list<long> values) {
    std::string out;
    for (long v : values) out += (out.empty() ? "" : ",") + std::to_string(v);
    return out;
}

// Paints every pixel of the sprite's own memory with B, G, R = 255, 0, 0 in place.
int PaintSprite(int sprite) {
    DibInfo info{};
    HOST(GetSpriteDIB)(sprite, &info);
    if (info.width == 0 || !info.bits) return 0;
    const int stride = (info.width * 24 + 31) / 32 * 4;
    auto* rows = static_cast<unsigned char*>(info.bits);
    for (int y = 0; y < info.height; ++y)
        for (int x = 0; x < info.width; ++x) {
            unsigned char* p = rows + static_cast<size_t>(y) * stride + 3 * static_cast<size_t>(x);
            p[0] = 255, p[1] = 0, p[2] = 0;
        }
    return 1;
}

// Sees what reaches the main window, as a plug-in that subclasses it would, and passes it on.
std::optional<intptr_t> WatchMainWindow(const platform::Message& message) {
    if (message.id == platform::msg::Command) State().seen += "C" + std::to_string(message.wParam) + " ";
    if (message.id == platform::msg::Close) State().seen += "X ";
    return std::nullopt;
}

// The commands: "sprite N", "alloc SPEC", "paint N", "exec TEXT", "key NAME", "mouse",
// "drawsp N CELL ALPHA X Y", "fill R G B", "system WORD", "state",
// "hook" (watch the main window's messages), "seen" (what the watch saw). The result is what the
// command asks the host for (1: redraw).
int RunCommand(const char* text, int* returnValue, char* returnText) {
    int a = 0, b = 0, c = 0, d = 0, e = 0;
    char word[64] = {};
    if (std::sscanf(text, "sprite %d", &a) == 1) {
        DibInfo info{};
        int cellWidth = -1, height = -1, cells = -1;
        HOST(GetSpriteDIB)(a, &info);
        *returnValue = HOST(GetSpriteData)(a, &cellWidth, &height, &cells);
        SetText(returnText, Numbers({info.width, info.height, cellWidth, height, cells, HOST(GetSpriteCellNum)(a)}));
    } else if (std::strncmp(text, "alloc ", 6) == 0) {
        DibInfo info{};
        HOST(AllocDIB)(&info, text + 6);
        const auto* bits = static_cast<const unsigned char*>(info.bits);
        SetText(returnText, Numbers({info.width, info.height, info.paletteColours, bits ? bits[2] : -1}));
        HOST(FreeDIB)(&info);
    } else if (std::sscanf(text, "paint %d", &a) == 1) {
        return PaintSprite(a);
    } else if (std::strncmp(text, "exec ", 5) == 0) {
        *returnValue = HOST(ZentExecWord)(text + 5);
    } else if (std::sscanf(text, "key %63s", word) == 1) {
        *returnValue = HOST(ZentGetKey)(word);
    } else if (std::strcmp(text, "mouse") == 0) {
        HOST(ZentGetMouse)(&a, &b);
        SetText(returnText, Numbers({a, b}));
    } else if (std::sscanf(text, "drawsp %d %d %d %d %d", &a, &b, &c, &d, &e) == 5) {
        HOST(DrawSP)(a, b, c, d, e);
        HOST(ZentRefreshWindow)();
    } else if (std::sscanf(text, "fill %d %d %d", &a, &b, &c) == 3) {
        HOST(DrawFill)(a, b, c);
        HOST(ZentRefreshWindow)();
    } else if (std::sscanf(text, "system %63s", word) == 1) {
        HOST(ZentSystemCall)(word);
    } else if (std::strcmp(text, "hook") == 0) {
        platform::AddWindowHook(WatchMainWindow);
    } else if (std::strcmp(text, "seen") == 0) {
        SetText(returnText, State().seen);
    } else if (std::strcmp(text, "state") == 0) {
        *returnValue = State().timerCalls > 0 && State().drawCalls > 0;
        SetText(returnText, State().argText);
    }
    return 0;
}

}  // namespace

extern "C" void Initialize(const char* argText) {
    LayerState& state = State();
    state.argText = argText;
    unsigned long rgb = std::strtoul(argText, nullptr, 16);
    state.colour[0] = rgb & 0xFF, state.colour[1] = rgb >> 8 & 0xFF, state.colour[2] = rgb >> 16 & 0xFF;
}

// Paints the box (0, 0)-(19, 9) of the screen where the composed area covers it.
extern "C" void Draw(void* sourceBits, DrawArea* area) {
    ++State().drawCalls;
    int width = 0, height = 0;
    HOST(ZentGetWindowSize)(&width, &height);
    const int stride = (width * 24 + 31) / 32 * 4;
    auto* rows = static_cast<unsigned char*>(sourceBits);
    for (int y = area->top; y < area->bottom && y < 10; ++y)
        for (int x = area->left; x < area->right && x < 20; ++x)
            std::memcpy(rows + static_cast<size_t>(height - 1 - y) * stride + 3 * static_cast<size_t>(x), State().colour, 3);
}

extern "C" int Timer() {
    ++State().timerCalls;
    return 0;
}

extern "C" int Message(const char* text, int* returnValue, char* returnText) {
    return RunCommand(text, returnValue, returnText);
}

extern "C" int ZentPlugInMain(void*, void*, char* argumentText, int* returnValue, char* returnText) {
    return RunCommand(argumentText, returnValue, returnText) ? 1 : 2;
}

// Leaves a mark in the game folder, so a test sees that the host finalized the layer.
extern "C" void Finalize() {
    if (FILE* mark = std::fopen("finalized.txt", "ab")) {
        std::fputs("finalized\n", mark);
        std::fclose(mark);
    }
}
