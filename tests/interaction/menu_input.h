#pragma once
#include <cstdint>

#include "host/interpreter/startup.h"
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
