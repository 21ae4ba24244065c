#pragma once
#include <cstdint>
#include <string_view>

#include "host/graphics/composition/screen.h"
#include "host/graphics/transitions/effect_settings.h"

namespace zent {

// Brings the composed new picture onto the window with transition `type` (an EffectType)
// over `ms` milliseconds inside `area` (null: the whole screen), by the settings of
// Transitions(). `image` is the rule image of types 15 and 18 or the effect text of type 99.
// Returns when the transition has finished or a click cut it short; the screen surface then
// holds the new picture inside the area (types 16 and 90 leave it to the next refresh).
void RunTransition(std::string_view image, int32_t type, int32_t ms, const ScreenRect* area);

// Whether RunTransition of `type` over the whole screen would show the new picture at once,
// with no frames between, under the player's effect settings and the skip mode.
bool ShowsAtOnce(std::string_view image, int32_t type);

// Runs the "Effect" entry of a transition plug-in. `effectText` is the library's file name, a
// '/' and the parameter text handed on; `area` null means the whole screen.
void CallEffectDLL(std::string_view effectText, const ScreenRect* area, int32_t ms);

}  // namespace zent
