#pragma once
// The scale and mode rules of `makewindow`, apart from the windows they are applied to.
#include <string>

#include "fennick/plugin_state.h"

namespace fennick {

struct ScaleRequest {
    std::string scaleField;       // percent
    std::string fullScreenField;  // "1" asks for full screen
};

// The new scale: the given percent (or the old scale) at the DPI in use, at least 1 unless
// shrinking is allowed, and no larger than fits the area both ways.
double NextScale(const UtilityPluginState& s, const ScaleRequest& request, int areaWidth, int areaHeight);

// The opacity field's number clamped to 10..255, or the old opacity.
float NextOpacity(float opacity, const std::string& field);

// Sets the mode letters h, f, c, d, m from the text (each true exactly when present).
void ReadModeLetters(UtilityPluginState& s, const std::string& letters);

}  // namespace fennick
