// Window modes. The game's picture is shown scaled in the game window itself: the platform has
// no live copy of one window in another, so the game window takes the scaled window's place.
#include "fennick/window_modes.h"

#include <algorithm>

#include "fennick/commands.h"
#include "platform/window/desktop_area.h"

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
    platform::ScaleMainWindow(s.scale);
    RequestFullScreen(c.Field(3));
    s.windowSetUp = true;
    RunLua("ZTZTdummywindow=true");  // tells the game's Lua that the scaled window exists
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

void ToggleFullScreen() {
    UtilityPluginState& s = State();
    s.borderless = !s.borderless;
    // With "d" only the frame went and the window kept its size and place: here nothing shows.
    if (!s.noCaptionDoubleClick && s.zentSystemCall) s.zentSystemCall(s.borderless ? "full" : "window");
}

// The letters of this call are read after the clamps, so the clamps see those of earlier calls.
void CommandMakeWindow(const Command& c) {
    UtilityPluginState& s = State();
    const double previousScale = s.scale;
    const platform::AreaSize area = SizeLimitArea(s, c.Field(3));
    s.scale = NextScale(s, {c.Field(1), c.Field(3)}, area.width, area.height);
    s.opacity = NextOpacity(s.opacity, c.Field(2));
    ReadModeLetters(s, c.Field(4));
    if (!s.windowSetUp) {
        SetUpWindowFirstTime(s, c);
        return;
    }
    if (s.scale != previousScale) platform::ScaleMainWindow(s.scale);
    RequestFullScreen(c.Field(3));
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
