// Ending every process whose dialog bears the start-up error's title would end other programs
// too. Instead this copy listens beside its one-copy lock: a second copy that is refused the
// lock calls it and ends at once without its box, and this copy comes to the front.
#include "fennick/copy_watcher.h"

#include <optional>

#include "fennick/lua_calls.h"
#include "fennick/plugin_state.h"
#include "platform/system/instance_lock.h"
#include "platform/window/messages.h"
#include "platform/window/top_windows.h"
#include "platform/window/window.h"

namespace fennick {
namespace {

constexpr uint32_t kWatcherTimer = 0x2C57;  // a timer of the game window the host does not use
constexpr uint32_t kWatchPeriodMs = 100;

void BringGameToFront() {
    const UtilityPluginState& s = State();
    if (s.windowSetUp) {
        platform::ShowTopWindow(s.pluginWindow, true);
        platform::RaiseTopWindow(s.pluginWindow);
    } else {
        platform::RaiseMainWindow();
    }
    if (s.zentRefreshWindow) s.zentRefreshWindow();
}

std::optional<intptr_t> WatcherHook(const platform::Message& m) {
    if (m.id != platform::msg::Timer || m.wParam != kWatcherTimer) return std::nullopt;
    if (platform::SecondCopyCalled()) BringGameToFront();
    return 0;
}

void LuaCloseDoubleWindow(LuaCall&) { StartSecondCopyWatcher(); }

}  // namespace

bool StartSecondCopyWatcher() {
    bool& started = State().copyWatcherStarted;
    if (started) return false;
    started = true;
    if (!platform::ListenForSecondCopies()) return true;  // a second copy then shows its box
    platform::AddWindowHook(WatcherHook);
    platform::SetTimer(kWatcherTimer, kWatchPeriodMs);
    return true;
}

}  // namespace fennick

extern "C" __attribute__((visibility("default"))) int closedoublewindow(LuaStateHandle L) {
    return fennick::CallFromLua(L, fennick::LuaCloseDoubleWindow);
}
