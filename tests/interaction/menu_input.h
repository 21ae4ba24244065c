#pragma once
#include <cstdint>
#include <functional>
#include <map>

#include "host/interpreter/startup.h"
#include "platform/window/window.h"

namespace zent::test {

// Player input for menus under test, given at set times through window timers while the menu
// pumps messages; every other message goes to the engine's window procedure.
inline std::map<uintptr_t, std::function<void()>>& ScheduledInput() {
    static std::map<uintptr_t, std::function<void()>> actions;
    return actions;
}

inline void After(uint32_t ms, std::function<void()> action) {
    static uintptr_t nextId = 1000;
    const uintptr_t id = nextId++;
    ScheduledInput()[id] = std::move(action);
    platform::SetTimer(static_cast<uint32_t>(id), ms);
}

inline void ForgetScheduledInput() {
    for (const auto& [id, action] : ScheduledInput()) platform::KillTimer(static_cast<uint32_t>(id));
    ScheduledInput().clear();
}

// Creation builds no window menu and destruction ends nothing, so one window serves every test.
inline intptr_t MenuTestWindowProcedure(const platform::Message& message) {
    if (message.id == platform::msg::Destroy || message.id == platform::msg::Create) return 0;
    if (message.id == platform::msg::Timer) {
        auto found = ScheduledInput().find(message.wParam);
        if (found == ScheduledInput().end()) return 0;
        platform::KillTimer(static_cast<uint32_t>(message.wParam));
        std::function<void()> action = std::move(found->second);
        ScheduledInput().erase(found);
        action();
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
