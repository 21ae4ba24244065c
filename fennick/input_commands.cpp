// Mouse, keyboard and cursor commands, in game pixels mapped to the second window's points.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "fennick/commands.h"
#include "fennick/double_window.h"
#include "fennick/key_names.h"
#include "fennick/plugin_state.h"
#include "platform/window/cursors.h"
#include "platform/window/messages.h"
#include "platform/window/top_windows.h"
#include "platform/window/window.h"

namespace fennick {
namespace {

bool OnPicture(const UtilityPluginState& s, int x, int y) {
    return x >= 0 && x < s.screenWidth && y >= 0 && y < s.screenHeight;
}

bool IsAnimatedCursorName(const std::string& file) {
    constexpr std::string_view kExtension = ".ani";
    if (file.size() < kExtension.size()) return false;
    return std::equal(kExtension.begin(), kExtension.end(), file.end() - kExtension.size(),
                      [](char wanted, char c) { return wanted == std::tolower(static_cast<unsigned char>(c)); });
}

bool CursorFileLoads(const std::string& file) {
    const std::optional<std::string> bytes = platform::ReadCursorFile(file);
    if (!bytes) return false;
    const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
    return IsAnimatedCursorName(file) ? platform::DecodeAnimatedCursor(data).has_value()
                                      : platform::DecodeCursor(data).has_value();
}

}  // namespace

// Held on the picture, the pointer stops on its last pixel: one past it lies off the window.
void CommandMoveMouseCursor(const Command& c) {
    UtilityPluginState& s = State();
    if (!s.windowSetUp) return;
    const int x = ReadNumberOr(c.Field(1), 0);
    const int y = ReadNumberOr(c.Field(2), 0);
    int cx = static_cast<int>(std::trunc((x + 0.5) * s.scale + s.contentOffsetX));
    int cy = static_cast<int>(std::trunc((y + 0.5) * s.scale + s.contentOffsetY));
    if (!c.FlagSet(3)) {
        const platform::ClientRect client = platform::TopWindowClient(s.pluginWindow);
        cx = std::max(0, std::min(cx, client.width - 1 - s.contentOffsetX));
        cy = std::max(0, std::min(cy, client.height - 1 - s.contentOffsetY));
    }
    platform::WarpPointerInTopWindow(s.pluginWindow, cx, cy);
}

void CommandGetMousePos(const Command& c) {
    const UtilityPluginState& s = State();
    int x = 0;
    int y = 0;
    PointerInGame(s, x, y);
    WriteReturnText(c.returnText, std::to_string(x) + "," + std::to_string(y));
    const int xVariable = ReadNumberOr(c.Field(1), -1);
    const int yVariable = ReadNumberOr(c.Field(2), -1);
    if (!c.FlagSet(3) && !OnPicture(s, x, y)) x = y = -1;
    RunLua("ZTSetIntValue(" + std::to_string(xVariable) + "," + std::to_string(x) + ") ZTSetIntValue(" +
           std::to_string(yVariable) + "," + std::to_string(y) + ")");
}

void CommandGetKey(const Command& c) { *c.returnValue = KeyStateByNames(c.parts.rest) ? 1 : 0; }

// The system's display counter moves at most one step per change of mode.
void CommandMouseMode(const Command& c) {
    UtilityPluginState& s = State();
    if (s.mouseMode == 1 && c.Field(1) == "0") {
        platform::ShowPointer(false);
        s.mouseMode = 0;
    } else if (s.mouseMode == 0 && c.Field(1) == "1") {
        platform::ShowPointer(true);
        s.mouseMode = 1;
    }
}

// The second window shows these as the pointer crosses its areas and its buttons go.
void CommandSetMouseCursor(const Command& c) {
    const std::string& file = c.Field(2);
    if (!file.empty() && !CursorFileLoads(file)) return;
    AreaCursors& k = State().cursors;
    const std::string& area = c.Field(1);
    if (area == "click") k.click = file;
    else if (area == "border") k.hBorder = k.vBorder = k.corner = file;
    else if (area == "hborder") k.hBorder = file;
    else if (area == "vborder") k.vBorder = file;
    else if (area == "cborder") k.corner = file;
    else if (area == "caption") k.caption = file;
    else if (area == "button") k.button = file;
    else if (area == "drag") k.expand = k.move = file;
    else if (area == "expand") k.expand = file;
    else if (area == "move") k.move = file;
    else if (area == "def") {
        k.byDefault = k.client = file;
        ShowCursorFile(file);
    }
}

void CommandSetCapture(const Command& c) { State().captureMouse = c.FlagSet(1); }

// A pointer move off the picture makes the host forget the button under the pointer; the move
// back to where the pointer is follows 20 ms later, so a new button wait finds its button again.
void CommandButtonWaitMode(const Command& c) {
    UtilityPluginState& s = State();
    s.buttonWaitMode = c.FlagSet(1) ? 1 : 0;
    int x = 0;
    int y = 0;
    platform::PointerPosition(x, y);
    platform::SendToMainWindow({platform::msg::MouseMove, 0, platform::MakePointParam(-1, -1)});
    if (s.windowSetUp) platform::SetTimer(kButtonWaitTimer, kButtonWaitMs, s.pluginWindow);
    else platform::PostMessage(platform::msg::MouseMove, 0, platform::MakePointParam(x, y));
}

}  // namespace fennick
