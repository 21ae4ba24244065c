#pragma once
#include <cstdint>
#include <string_view>

#include "host/graphics/composition/screen.h"

namespace zent {

// The animated part of each built-in transition, between the settings and the final copy.
// `area` is clipped to the screen and not empty; the screen, new-picture and effect surfaces
// have the screen's size. Each returns when its last frame is shown or a click stopped it.

void RunBlinds(int32_t type, const ScreenRect& area, uint32_t ms);        // 2 to 5
void RunSweep(int32_t type, const ScreenRect& area, uint32_t ms);         // 6 to 9
void RunScroll(int32_t type, uint32_t ms);                                // 11 to 14
void RunMosaicTransition(int32_t type, const ScreenRect& area, uint32_t ms);  // 16, 17
void RunHold(uint32_t ms);                                                // 90
void RunCrossFade(const ScreenRect& area, uint32_t ms);                   // 10
void RunHardRule(std::string_view image, const ScreenRect& area, uint32_t ms);  // 15
void RunSoftRule(std::string_view image, const ScreenRect& area, uint32_t ms);  // 18

}  // namespace zent
