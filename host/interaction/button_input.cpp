/*
 * Reads keys and pointer for the button waits and brings recomposed pictures onto the window at
 * once. The two key waits differ in their end: one lasts until release, the other also gives up
 * after the guard time. Both handle messages as they wait.
 */
#include "host/interaction/button_input.h"

#include "host/core/engine/app_context.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/transitions/transitions.h"
#include "platform/system/clock.h"
#include "platform/window/window.h"

namespace zent {

bool IsKeyDown(int virtualKey) { return (platform::AsyncKeyState(virtualKey) & 0x8000) != 0; }

void ClientPointer(int& x, int& y) {
    platform::PointerPosition(x, y);
    const bool inside = x >= 0 && x < Screen().width && y >= 0 && y < Screen().height;
    if (inside && platform::IsMainWindowForeground()) return;
    x = -1;
    y = -1;
}

void WaitForKeyRelease(int virtualKey) {
    while (IsKeyDown(virtualKey)) platform::ProcessOneMessageOrSleep();
}

void WaitForKeyUpBriefly(int virtualKey, uint32_t pressedAt) {
    // The unsigned difference stays right across a clock wrap: pressed at 4294967290, now 10,
    // gives 16 ms.
    while (IsKeyDown(virtualKey) && platform::TickCount() - pressedAt <= kKeyRepeatGuardMs) {
        if (!platform::ProcessOneMessage()) platform::SleepMs(1);
    }
}

void ShowDirtyArea() {
    // A copy, so both steps use the same rectangle even if the dirty area changes between them.
    const ScreenRect area = Dirty().area;
    ComposeScreen(&area);
    RunTransition("", kEffectInstant, 0, &area);
}

void ShowWholeScreen() {
    ComposeScreen(nullptr);
    RunTransition("", kEffectInstant, 0, nullptr);
}

}  // namespace zent
