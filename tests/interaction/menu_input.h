#pragma once
#include <cstdint>

#include "host/app/interpreter.h"
#include "host/app/startup.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/engine/app_context.h"
#include "host/core/state/input_state.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/text/text_drawing.h"
#include "host/graphics/text/text_window.h"
#include "host/menus/system_menu.h"
#include "platform/window/window.h"
#include "tests/support/timed_actions.h"

namespace zent::test {

// Player input for menus under test comes at set times through window timers while the menu
// pumps messages; every other message goes to the engine's window procedure.
using zent_test::After;

// Creation builds no window menu and destruction ends nothing, so one window serves every test.
inline intptr_t MenuTestWindowProcedure(const platform::Message& message) {
    if (message.id == platform::msg::Destroy || message.id == platform::msg::Create) return 0;
    if (message.id == platform::msg::Timer) {
        zent_test::RunTimedAction(message);
        return 0;
    }
    return MainWndProc(message);
}

// The headless window and screen the on-screen menus draw into.
inline void OpenMenuTestScreen(platform::WindowProcedure procedure) {
    Screen() = ScreenGeometry{};
    platform::CreateMainWindow(Screen().width, Screen().height, procedure);
    RecreateScreenSurfaces();
    InstallTextRenderers();
}

// Each case starts with no input pending, the pointer in the corner, and the screen, text
// window, player input and menus as a fresh game has them.
inline void ResetMenuTestScreen() {
    zent_test::ForgetTimedActions();
    platform::WarpPointer(0, 0);
    while (platform::ProcessOneMessage()) {
    }
    Composition() = CompositionState{};
    ResetTextWindow();
    Input() = PlayerInput{};
    Interpreter().skipMode = false;
    Dispatcher().resetRequested = false;
    SystemMenu() = SystemMenuState{};
}

inline void ClickAt(int x, int y) {
    const intptr_t point = platform::MakePointParam(x, y);
    platform::InjectInput({platform::msg::MouseMove, 0, point});
    platform::InjectInput({platform::msg::LButtonDown, 0, point});
    platform::InjectInput({platform::msg::LButtonUp, 0, point});
}

inline void RightClick() {
    platform::InjectInput({platform::msg::RButtonDown, 0, 0});
    platform::InjectInput({platform::msg::RButtonUp, 0, 0});
}

inline void PressKey(int key) {
    platform::InjectKey(key, true);
    After(20, [key] { platform::InjectKey(key, false); });
}

}  // namespace zent::test
