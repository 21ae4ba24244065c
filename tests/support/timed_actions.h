#pragma once
// Actions that run at a set time inside whatever pumps the window's messages (a wait, a view,
// a modal dialog), through window timers that fire while the queue is idle.
#include <cstdint>
#include <functional>
#include <map>

#include "platform/window/window.h"

namespace zent_test {

inline std::map<uintptr_t, std::function<void()>>& TimedActions() {
    static std::map<uintptr_t, std::function<void()>> actions;
    return actions;
}

inline void After(uint32_t ms, std::function<void()> action) {
    static uintptr_t nextId = 100;
    const uintptr_t id = nextId++;
    TimedActions()[id] = std::move(action);
    platform::SetTimer(static_cast<uint32_t>(id), ms);
}

// For the test's window procedure: true when the message was one of the actions' timers.
inline bool RunTimedAction(const platform::Message& message) {
    if (message.id != platform::msg::Timer) return false;
    auto found = TimedActions().find(message.wParam);
    if (found == TimedActions().end()) return false;
    platform::KillTimer(static_cast<uint32_t>(message.wParam));
    std::function<void()> action = std::move(found->second);
    TimedActions().erase(found);
    action();
    return true;
}

inline void ForgetTimedActions() {
    for (const auto& [id, action] : TimedActions()) platform::KillTimer(static_cast<uint32_t>(id));
    TimedActions().clear();
}

}  // namespace zent_test
