#pragma once
#include "platform/system/clock.h"

namespace zent_test {

// Switches the virtual clock on unless a test before did: switching it on again would move it
// back to 0 under what read it before (the sound device's mixer, the window's timers), which
// would then count the step back as 49 days gone by.
inline void UseVirtualClock() {
    if (!platform::IsVirtualClock()) platform::UseVirtualClock(true);
}

}  // namespace zent_test
