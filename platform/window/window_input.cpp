// The main window's input: SDL's events turned into messages, and the keys, pointer and focus
// kept as the messages are taken.
#include <SDL.h>

#include <string>
#include <string_view>

#include "platform/system/codepage.h"
#include "platform/window/main_window_state.h"
#include "platform/window/top_windows.h"
#include "platform/window/window.h"

namespace platform {
namespace {

int VirtualKeyOf(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return vk::F1 + (key - SDLK_F1);
    switch (key) {
        case SDLK_BACKSPACE: return vk::Back;
        case SDLK_TAB: return vk::Tab;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return vk::Return;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return vk::Shift;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return vk::Control;
        case SDLK_LALT:
        case SDLK_RALT: return vk::Menu;
        case SDLK_PAUSE: return vk::Pause;
        case SDLK_ESCAPE: return vk::Escape;
        case SDLK_SPACE: return vk::Space;
        case SDLK_PAGEUP: return vk::Prior;
        case SDLK_PAGEDOWN: return vk::Next;
        case SDLK_END: return vk::End;
        case SDLK_HOME: return vk::Home;
        case SDLK_LEFT: return vk::Left;
        case SDLK_UP: return vk::Up;
        case SDLK_RIGHT: return vk::Right;
        case SDLK_DOWN: return vk::Down;
        case SDLK_INSERT: return vk::Insert;
        case SDLK_DELETE: return vk::Delete;
        default: return 0;
    }
}

// Whether the plain keys of the keyboard type their characters through the window's text
// input (it runs while the input method is on), which arrives as text of its own beside the key.
bool TextInputTypesKeys() {
    const WindowScreen& screen = MainScreen();
    const WindowInput& input = MainInput();
    return input.inputMethodOn && !screen.headless;
}

// The character a key press types besides its key message, as the system's key translation
// does: the control keys always; the plain keys unless the text input types them.
int CharacterOf(int virtualKey, bool textInputTypes) {
    switch (virtualKey) {
        case vk::Back: return 8;
        case vk::Tab: return 9;
        case vk::Return: return 13;
        case vk::Escape: return 27;
        default: break;
    }
    const WindowInput& input = MainInput();
    if (textInputTypes) return 0;
    if (virtualKey >= 'A' && virtualKey <= 'Z') return input.keys[vk::Shift] ? virtualKey : virtualKey + ('a' - 'A');
    if ((virtualKey >= '0' && virtualKey <= '9') || virtualKey == vk::Space) return virtualKey;
    return 0;
}

uintptr_t MouseButtonBits() {
    const WindowInput& input = MainInput();
    uintptr_t bits = 0;
    if (input.keys[vk::LButton]) bits |= mk::LButton;
    if (input.keys[vk::RButton]) bits |= mk::RButton;
    if (input.keys[vk::MButton]) bits |= mk::MButton;
    if (input.keys[vk::Shift]) bits |= mk::Shift;
    if (input.keys[vk::Control]) bits |= mk::Control;
    return bits;
}

// SDL reports points of the whole client area; the game's start below the menu strip.
int PointerY(int clientY) { return clientY - PictureTop(); }

// A key of the keyboard, or one that comes from elsewhere (scripted input) and so never passes
// through the text input: its character is then typed as if the text input were off.
void EnqueueKey(int virtualKey, bool down, uint32_t window, bool textInputTypes) {
    bool alt = MainInput().keys[vk::Menu] || virtualKey == vk::Menu;
    uint32_t id = down ? (alt ? msg::SysKeyDown : msg::KeyDown) : (alt ? msg::SysKeyUp : msg::KeyUp);
    Enqueue({id, static_cast<uintptr_t>(virtualKey), 0, window});
    if (!down || alt) return;
    if (int c = CharacterOf(virtualKey, textInputTypes)) Enqueue({msg::Char, static_cast<uintptr_t>(c), 0, window});
}

// Keys and typed text go to the window that has the keyboard.
uint32_t KeyboardWindow() {
    const int focused = MainInput().focusedWindow;
    return focused == kNoWindowFocused ? kMainWindowId : static_cast<uint32_t>(focused);
}

void EnqueueMouseButton(uint8_t button, bool down, int x, int y) {
    static const uint32_t downIds[] = {msg::LButtonDown, msg::MButtonDown, msg::RButtonDown};
    static const uint32_t upIds[] = {msg::LButtonUp, msg::MButtonUp, msg::RButtonUp};
    if (button < SDL_BUTTON_LEFT || button > SDL_BUTTON_RIGHT) return;
    int index = button - SDL_BUTTON_LEFT;
    Enqueue({down ? downIds[index] : upIds[index], 0, MakePointParam(x, y)});
}

void TranslateSdlEvent(const SDL_Event& e) {
    if (TranslateTopWindowEvent(e)) return;
    switch (e.type) {
        case SDL_QUIT: Enqueue({msg::Close, 0, 0}); break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) Enqueue({msg::Close, 0, 0});
            else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) Enqueue({msg::Paint, 0, 0});  // paint it again
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Enqueue({msg::Activate, 1, 0});
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Enqueue({msg::Activate, 0, 0});
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (int key = VirtualKeyOf(e.key.keysym.sym))
                EnqueueKey(key, e.type == SDL_KEYDOWN, KeyboardWindow(), TextInputTypesKeys());
            break;
        case SDL_TEXTINPUT:
            for (unsigned char c : Utf8ToCp932(e.text.text))
                if (c >= 0x20) Enqueue({msg::Char, c, 0, KeyboardWindow()});
            break;
        case SDL_MOUSEMOTION: Enqueue({msg::MouseMove, 0, MakePointParam(e.motion.x, PointerY(e.motion.y))}); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            EnqueueMouseButton(e.button.button, e.type == SDL_MOUSEBUTTONDOWN, e.button.x, PointerY(e.button.y));
            break;
        case SDL_MOUSEWHEEL:
            if (e.wheel.y != 0) {
                int16_t delta = static_cast<int16_t>(e.wheel.y > 0 ? 120 : -120);
                Enqueue({msg::MouseWheel, static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16, 0});
            }
            break;
        default:
            if (MainMessages().hooks.rawEvent) MainMessages().hooks.rawEvent(e);
            break;
    }
}

}  // namespace

WindowInput& MainInput() {
    static WindowInput input;
    return input;
}

// Keeps the input state as the messages are taken, so key and pointer reads agree with the
// order in which the procedure sees events (scripted input included).
void TrackInputState(Message& m) {
    WindowInput& input = MainInput();
    switch (m.id) {
        case msg::KeyDown:
        case msg::SysKeyDown: input.keys[m.wParam & 0xFF] = true; break;
        case msg::KeyUp:
        case msg::SysKeyUp: input.keys[m.wParam & 0xFF] = false; break;
        case msg::Activate:
            if (m.wParam != 0) input.focusedWindow = static_cast<int>(m.window);
            else if (input.focusedWindow == static_cast<int>(m.window)) input.focusedWindow = kNoWindowFocused;
            break;
        case msg::LButtonDown: input.keys[vk::LButton] = true; break;
        case msg::LButtonUp: input.keys[vk::LButton] = false; break;
        case msg::RButtonDown: input.keys[vk::RButton] = true; break;
        case msg::RButtonUp: input.keys[vk::RButton] = false; break;
        case msg::MButtonDown: input.keys[vk::MButton] = true; break;
        case msg::MButtonUp: input.keys[vk::MButton] = false; break;
        default: break;
    }
    if (m.id >= msg::MouseMove && m.id <= msg::MButtonUp) {
        m.wParam = MouseButtonBits();
        if (m.window != kMainWindowId) return;  // a further window's points are its own
        input.pointerX = PointParamX(m.lParam);
        input.pointerY = PointParamY(m.lParam);
    }
}

void PollSdl() {
    if (!MainScreen().sdlReady) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) TranslateSdlEvent(e);
}

bool IsMainWindowForeground() { return MainScreen().headless || MainInput().focusedWindow != kNoWindowFocused; }

uint16_t AsyncKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255 || !IsMainWindowForeground()) return 0;
    return MainInput().keys[virtualKey] ? 0x8000 : 0;
}

void PointerPosition(int& x, int& y) {
    x = MainInput().pointerX;
    y = MainInput().pointerY;
}

// The picture may be scaled in the window (full screen), so game pixels are mapped to window
// points first. Headless, the move arrives as the motion message a real warp produces.
void WarpPointer(int x, int y) {
    WindowScreen& screen = MainScreen();
    WindowInput& input = MainInput();
    input.pointerX = x;
    input.pointerY = y;
    if (screen.headless || !screen.window) {
        Enqueue({msg::MouseMove, MouseButtonBits(), MakePointParam(x, y)});
        return;
    }
    int windowX = x;
    int windowY = y + PictureTop();
    if (screen.renderer)
        SDL_RenderLogicalToWindow(screen.renderer, static_cast<float>(x), static_cast<float>(y + PictureTop()),
                                  &windowX, &windowY);
    SDL_WarpMouseInWindow(screen.window, windowX, windowY);
}

void SetInputMethodOn(bool on) {
    WindowScreen& screen = MainScreen();
    WindowInput& input = MainInput();
    input.inputMethodOn = on;
    if (screen.headless || !screen.sdlReady) return;
    on ? SDL_StartTextInput() : SDL_StopTextInput();
}

bool InputMethodOn() { return MainInput().inputMethodOn; }

bool SetClipboardText(std::string_view cp932Text) {
    return MainScreen().sdlReady && SDL_SetClipboardText(Cp932ToUtf8(cp932Text).c_str()) == 0;
}

std::string ClipboardText() {
    if (!MainScreen().sdlReady) return {};
    char* utf8 = SDL_GetClipboardText();  // SDL hands out an empty text when there is none
    if (!utf8) return {};
    std::string text = Utf8ToCp932(utf8);
    SDL_free(utf8);
    return text;
}

void InjectKey(int virtualKey, bool down, uint32_t window) { EnqueueKey(virtualKey, down, window, false); }

}  // namespace platform
