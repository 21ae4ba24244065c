// Window modes: the second window that shows the game's picture scaled, and its full screen.
#include "fennick/window_modes.h"

#include <algorithm>

#include "fennick/commands.h"
#include "fennick/double_window.h"
#include "platform/window/desktop_area.h"
#include "platform/window/top_windows.h"

namespace fennick {
namespace {

constexpr float kMinOpacity = 10.0f;
constexpr float kMaxOpacity = 255.0f;
constexpr double kLogicalDpi = 96.0;

platform::AreaSize SizeLimitArea(const UtilityPluginState& s, const std::string& fullScreenField) {
    return fullScreenField == "1" && s.hideTaskbar ? platform::DesktopSize() : platform::UsableDesktopArea();
}

void RequestFullScreen(const std::string& field) {
    const bool borderless = State().borderless;
    if ((field == "1" && !borderless) || (field == "0" && borderless)) ToggleFullScreen();
}

void SetUpWindowFirstTime(UtilityPluginState& s, const Command& c) {
    s.fixedFrame = c.Field(4).find('b') != std::string::npos;
    if (!OpenDoubleWindow(s)) return;
    RequestFullScreen(c.Field(3));
    RunLua("ZTZTdummywindow=true");  // tells the game's Lua that the scaled window exists
}

// The monitor scales the system offers, in percent, and the factor each gives the DPI; any
// other scale (100 among them) leaves it.
struct ScaleFactor {
    int percent;
    double factor;
};
constexpr ScaleFactor kScaleFactors[] = {
    {120, 1.2}, {125, 1.25}, {140, 1.4}, {150, 1.5}, {160, 1.6}, {175, 1.75}, {180, 1.8}, {200, 2.0},
    {225, 2.25}, {250, 2.5}, {300, 3.0}, {350, 3.5}, {400, 4.0}, {450, 4.5}, {500, 5.0},
};

// Taken from the logical DPI each time, so a first set-up that runs again after a failed one
// does not scale twice.
uint32_t DpiForMonitorScale(int percent) {
    for (const ScaleFactor& f : kScaleFactors)
        if (f.percent == percent) return static_cast<uint32_t>(kLogicalDpi * f.factor);
    return static_cast<uint32_t>(kLogicalDpi);
}

void SetMinimumSize(UtilityPluginState& s) {
    s.minWidth = static_cast<int32_t>(static_cast<uint32_t>(s.screenWidth) * s.makeDpi / 96u);
    s.minHeight = static_cast<int32_t>(static_cast<uint32_t>(s.screenHeight) * s.makeDpi / 96u);
}

}  // namespace

double NextScale(const UtilityPluginState& s, const ScaleRequest& request, int areaWidth, int areaHeight) {
    double scale = s.scale;
    if (std::optional<int> percent = ReadOptionalNumber(request.scaleField))
        scale = static_cast<double>(static_cast<float>(*percent) / 100.0f);
    scale = scale * s.makeDpi / kLogicalDpi;
    if (!s.allowShrink) scale = std::max(1.0, scale);
    if (s.screenWidth > 0 && s.screenHeight > 0) {
        scale = std::min({scale, static_cast<double>(areaWidth) / s.screenWidth,
                          static_cast<double>(areaHeight) / s.screenHeight});
    }
    return scale;
}

float NextOpacity(float opacity, const std::string& field) {
    if (std::optional<int> given = ReadOptionalNumber(field)) opacity = static_cast<float>(*given);
    return std::clamp(opacity, kMinOpacity, kMaxOpacity);
}

void ReadModeLetters(UtilityPluginState& s, const std::string& letters) {
    const auto has = [&letters](char letter) { return letters.find(letter) != std::string::npos; };
    s.hideTaskbar = has('h');
    s.noAltEnter = has('f');
    s.clipCursor = has('c');
    s.noCaptionDoubleClick = has('d');
    s.allowShrink = has('m');
}

// The letters of this call are read after the clamps, so the clamps see those of earlier calls.
void CommandMakeWindow(const Command& c) {
    UtilityPluginState& s = State();
    if (!s.windowSetUp) s.makeDpi = DpiForMonitorScale(platform::MonitorScalePercent());
    SetMinimumSize(s);
    const double previousScale = s.scale;
    const platform::AreaSize area = SizeLimitArea(s, c.Field(3));
    s.scale = NextScale(s, {c.Field(1), c.Field(3)}, area.width, area.height);
    s.opacity = NextOpacity(s.opacity, c.Field(2));
    ReadModeLetters(s, c.Field(4));
    if (!s.windowSetUp) {
        SetUpWindowFirstTime(s, c);
        return;
    }
    if (s.scale != previousScale) SizeAndCentre(s);
    RequestFullScreen(c.Field(3));
    platform::SetTopWindowOpacity(s.pluginWindow, s.opacity / 255.0f);
    LayoutPicture(s);
}

void CommandEndWindow(const Command&) {
    UtilityPluginState& s = State();
    s.textFieldState = 0;
    if (s.zentExecWord) s.zentExecWord("_end");
}

void CommandIsBorderless(const Command& c) { *c.returnValue = State().borderless ? 1 : 0; }

void CommandChangeFull(const Command& c) {
    if (c.Field(1) == "2") ToggleFullScreen();
    else RequestFullScreen(c.Field(1));
}

void CommandFullHideTaskbar(const Command& c) { State().hideTaskbar = c.FlagSet(1); }

}  // namespace fennick
