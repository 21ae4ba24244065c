// A second copy of the game already ends on its own here: the single-instance lock refuses
// it, it says so and quits, and our window was never hidden behind a second one, since the
// scaled picture is shown in the game window itself. Ending other processes by the title of
// their dialog would end unrelated programs too, so the watcher only records that it was asked
// for and starts no thread.
#include "fennick/copy_watcher.h"

#include "fennick/lua_calls.h"

namespace fennick {
namespace {

struct CopyWatcher {
    bool started = false;
};

CopyWatcher& Watcher() {
    static CopyWatcher watcher;
    return watcher;
}

void LuaCloseDoubleWindow(LuaCall&) { StartSecondCopyWatcher(); }

}  // namespace

bool StartSecondCopyWatcher() {
    CopyWatcher& watcher = Watcher();
    if (watcher.started) return false;
    watcher.started = true;
    return true;
}

}  // namespace fennick

extern "C" __attribute__((visibility("default"))) int closedoublewindow(LuaStateHandle L) {
    return fennick::CallFromLua(L, fennick::LuaCloseDoubleWindow);
}
