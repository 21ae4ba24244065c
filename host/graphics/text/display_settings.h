#pragma once
#include <cstdint>

namespace zent {

// Settings that script commands store for others to read: the slider range of the auto-mode
// speed dialog (`automode_time2`) and the underline word that the save slots keep.
struct DisplaySettings {
    int32_t autoModeMin = 0;
    int32_t autoModeMax = 0;
    int32_t underline = 0;
};

DisplaySettings& DisplayPrefs();

}  // namespace zent
