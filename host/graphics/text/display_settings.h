#pragma once
#include <cstdint>

namespace zent {

// The slider range of the auto-mode speed dialog (`automode_time2`), 0 to 0 until a script
// gives one.
struct DisplaySettings {
    int32_t autoModeMin = 0;
    int32_t autoModeMax = 0;
};

DisplaySettings& DisplayPrefs();

}  // namespace zent
