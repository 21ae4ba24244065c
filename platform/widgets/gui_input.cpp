#include <SDL.h>
#include <imgui.h>

#include <string>

#include "platform/system/codepage.h"
#include "platform/widgets/gui.h"
#include "platform/widgets/gui_parts.h"
#include "platform/window/window_hooks.h"

namespace platform::gui {
namespace {

struct InputState {
    unsigned char pendingLead = 0;  // a two-byte character arrives as two Char messages
    std::string composition;        // UTF-8, what the input method has not committed yet
    ImVec2 caret{-1.0f, -1.0f};     // game pixels of the active field's text cursor
    std::string clipboard;          // keeps SDL's text alive for ImGui
};

InputState& Input() {
    static InputState state;
    return state;
}

// ImGui reads keys through our virtual-key numbers.
void MapKeys(ImGuiIO& io) {
    const struct {
        ImGuiKey key;
        int virtualKey;
    } keys[] = {
        {ImGuiKey_Tab, vk::Tab},       {ImGuiKey_LeftArrow, vk::Left},  {ImGuiKey_RightArrow, vk::Right},
        {ImGuiKey_UpArrow, vk::Up},    {ImGuiKey_DownArrow, vk::Down},  {ImGuiKey_PageUp, vk::Prior},
        {ImGuiKey_PageDown, vk::Next}, {ImGuiKey_Home, vk::Home},       {ImGuiKey_End, vk::End},
        {ImGuiKey_Insert, vk::Insert}, {ImGuiKey_Delete, vk::Delete},   {ImGuiKey_Backspace, vk::Back},
        {ImGuiKey_Space, vk::Space},   {ImGuiKey_Enter, vk::Return},    {ImGuiKey_Escape, vk::Escape},
        {ImGuiKey_A, 'A'},             {ImGuiKey_C, 'C'},               {ImGuiKey_V, 'V'},
        {ImGuiKey_X, 'X'},             {ImGuiKey_Y, 'Y'},               {ImGuiKey_Z, 'Z'},
    };
    for (const auto& k : keys) io.KeyMap[k.key] = k.virtualKey;
}

const char* ClipboardText(void*) {
    char* text = SDL_GetClipboardText();
    Input().clipboard = text ? text : "";
    SDL_free(text);
    return Input().clipboard.c_str();
}

void SetClipboardText(void*, const char* text) { SDL_SetClipboardText(text); }

// The input method's candidate window follows the text cursor, in window points.
void PlaceInputMethod(int x, int y) {
    Input().caret = ImVec2(static_cast<float>(x), static_cast<float>(y));
    SDL_Renderer* renderer = MainSdlRenderer();
    if (!renderer) return;
    int windowX = x;
    int windowY = y;
    SDL_RenderLogicalToWindow(renderer, static_cast<float>(x), static_cast<float>(y), &windowX, &windowY);
    SDL_Rect rect{windowX, windowY, 1, static_cast<int>(TextHeight())};
    SDL_SetTextInputRect(&rect);
}

void FeedCharacter(unsigned char byte) {
    InputState& s = Input();
    ImGuiIO& io = ImGui::GetIO();
    s.composition.clear();
    // TAB, RETURN and BACK act in ImGui through their key-downs; the characters those keys
    // also produce would act a second time (a TAB typed twice).
    if (byte < 0x20) {
        s.pendingLead = 0;
        return;
    }
    if (s.pendingLead) {
        const char pair[2] = {static_cast<char>(s.pendingLead), static_cast<char>(byte)};
        s.pendingLead = 0;
        for (char32_t c : Cp932ToUtf32(std::string_view(pair, 2))) io.AddInputCharacter(c);
        return;
    }
    if (IsSjisLeadByte(byte)) {
        s.pendingLead = byte;
        return;
    }
    for (char32_t c : Cp932ToUtf32(std::string_view(reinterpret_cast<const char*>(&byte), 1))) io.AddInputCharacter(c);
}

// Alt stays away from ImGui: the menu bar opens on a lone Alt itself, and ImGui's own Alt
// handling (moving focus into a window's menu layer) would fight it.
void FeedKey(int virtualKey, bool down) {
    if (virtualKey == vk::Menu) return;
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[virtualKey & 0xFF] = down;
    io.KeyCtrl = io.KeysDown[vk::Control];
    io.KeyShift = io.KeysDown[vk::Shift];
}

void FeedMouse(const Message& m) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(static_cast<float>(PointParamX(m.lParam)), static_cast<float>(PointParamY(m.lParam) + PictureTop()));
    switch (m.id) {
        case msg::LButtonDown: io.MouseDown[0] = true; break;
        case msg::LButtonUp: io.MouseDown[0] = false; break;
        case msg::RButtonDown: io.MouseDown[1] = true; break;
        case msg::RButtonUp: io.MouseDown[1] = false; break;
        case msg::MButtonDown: io.MouseDown[2] = true; break;
        case msg::MButtonUp: io.MouseDown[2] = false; break;
        default: break;
    }
}

}  // namespace

void ConfigureInput(ImGuiIO& io) {
    MapKeys(io);
    io.ImeSetInputScreenPosFn = PlaceInputMethod;
    if (!MainSdlWindow()) return;  // headless: ImGui's own clipboard stands in
    io.GetClipboardTextFn = ClipboardText;
    io.SetClipboardTextFn = SetClipboardText;
}

bool IsKeyMessage(uint32_t id) {
    return id == msg::KeyDown || id == msg::KeyUp || id == msg::SysKeyDown || id == msg::SysKeyUp;
}

bool IsMouseMessage(uint32_t id) { return id >= msg::MouseMove && id <= msg::MouseWheel; }

bool IsInputMessage(uint32_t id) { return IsKeyMessage(id) || IsMouseMessage(id) || id == msg::Char; }

void FeedInput(const Message& m) {
    switch (m.id) {
        case msg::KeyDown:
        case msg::SysKeyDown: FeedKey(static_cast<int>(m.wParam), true); break;
        case msg::KeyUp:
        case msg::SysKeyUp: FeedKey(static_cast<int>(m.wParam), false); break;
        case msg::Char: FeedCharacter(static_cast<unsigned char>(m.wParam)); break;
        case msg::MouseWheel:
            ImGui::GetIO().MouseWheel += static_cast<int16_t>((m.wParam >> 16) & 0xFFFF) / 120.0f;
            break;
        default:
            if (IsMouseMessage(m.id)) FeedMouse(m);
            break;
    }
}

// Kept for the next frame, which the key that changed the composition brings at once.
void HandleRawEvent(const SDL_Event& event) {
    if (event.type == SDL_TEXTEDITING) Input().composition = event.edit.text;
}

// Drawn over the field at its text cursor, underlined, as input methods show their text.
void DrawComposition() {
    const InputState& s = Input();
    if (s.composition.empty() || !ImGui::GetIO().WantTextInput || s.caret.x < 0) return;
    ImDrawList* list = ImGui::GetForegroundDrawList();
    const char* text = s.composition.c_str();
    ImVec2 size = ImGui::CalcTextSize(text);
    ImVec2 end(s.caret.x + size.x + 2.0f, s.caret.y + size.y + 1.0f);
    list->AddRectFilled(s.caret, end, IM_COL32(255, 255, 240, 255));
    list->AddText(ImVec2(s.caret.x + 1.0f, s.caret.y), IM_COL32(0, 0, 0, 255), text);
    list->AddLine(ImVec2(s.caret.x, end.y - 1.0f), ImVec2(end.x, end.y - 1.0f), IM_COL32(0, 0, 0, 255));
}

}  // namespace platform::gui
