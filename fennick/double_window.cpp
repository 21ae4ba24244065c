// The second window is a window of the platform layer that mirrors the game window's frames,
// scaled by the renderer. Every size here is a client size: the areas a size must fit in lose
// the room of the frame the layer draws round the window, except in full screen.
#include "fennick/double_window.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "fennick/text_field_input.h"
#include "platform/system/clock.h"
#include "platform/window/cursors.h"
#include "platform/window/messages.h"
#include "platform/window/top_windows.h"

namespace fennick {
namespace {

constexpr uintptr_t kAltEnterCommand = 40029;
constexpr double kSmallestScale = 0.05;  // a script's scale never makes a window of nothing

int64_t NowSeconds() { return static_cast<int64_t>(platform::TickCount() / 1000); }

platform::FrameInsets Frame(const UtilityPluginState& s) {
    return s.borderless ? platform::FrameInsets{} : platform::TopWindowFrame(s.pluginWindow);
}

// The part of an area a client size may take.
platform::AreaSize ClientArea(const UtilityPluginState& s, platform::AreaSize area) {
    const platform::FrameInsets f = Frame(s);
    return {area.width - f.left - f.right, area.height - f.top - f.bottom};
}

platform::AreaSize EnlargeArea(const UtilityPluginState& s) {
    return ClientArea(s, s.taskbarHidden ? platform::DesktopSize() : platform::UsableDesktopArea());
}

void Place(const UtilityPluginState& s, int x, int y, int width, int height) {
    platform::PlaceTopWindow(s.pluginWindow, {x, y, width, height});
}

// The whole window, frame included, round a client area of that size.
platform::AreaSize OuterSize(const UtilityPluginState& s, int width, int height) {
    const platform::FrameInsets f = Frame(s);
    return {width + f.left + f.right, height + f.top + f.bottom};
}

// Places the window, frame included, with its top-left corner at (x, y).
void PlaceOuter(const UtilityPluginState& s, int x, int y, int width, int height) {
    const platform::FrameInsets f = Frame(s);
    Place(s, x + f.left, y + f.top, width, height);
}

// Centred at the top of a wide screen, at the left of a tall one.
void PlaceEnlarged(const UtilityPluginState& s, int width, int height) {
    const platform::AreaSize outer = OuterSize(s, width, height);
    const platform::AreaSize desktop = platform::DesktopSize();
    if (s.screenWidth >= s.screenHeight) PlaceOuter(s, desktop.width / 2 - outer.width / 2, 0, width, height);
    else PlaceOuter(s, 0, desktop.height / 2 - outer.height / 2, width, height);
}

void EnlargeOrRestore(int edge) {
    UtilityPluginState& s = State();
    if (!s.windowSetUp) return;
    if (s.sizeState == 1) {
        platform::ClipPointer(s.pluginWindow, {});
        platform::SetTopWindowFullScreen(s.pluginWindow, false, false);
        Place(s, s.savedClient.x, s.savedClient.y, s.savedClient.width, s.savedClient.height);
        s.sizeState = 0;
        LayoutPicture(s);
        return;
    }
    const bool wasNormal = s.sizeState == 0;
    if (wasNormal) {
        const platform::ClientRect now = platform::TopWindowClient(s.pluginWindow);
        s.savedClient = {now.x, now.y, now.width, now.height};
        s.modeChangeTime = NowSeconds();
    }
    const platform::AreaSize area = EnlargeArea(s);
    platform::Edges r{0, 0, area.width, area.height};
    if (s.screenWidth >= s.screenHeight) r.right = s.screenWidth * (r.bottom - r.top) / s.screenHeight;
    else r.bottom = s.screenHeight * (r.right - r.left) / s.screenWidth;
    s.sizeState = 1;
    if (s.borderless) {
        const platform::Edges content = AspectSizing(s, edge, r, area);
        s.contentRect = {content.left, content.top, content.right - content.left, content.bottom - content.top};
        platform::SetTopWindowFullScreen(s.pluginWindow, true, s.taskbarHidden);
        LayoutPicture(s);
        // "c": the pointer stays on the picture, off the bars beside it.
        if (s.clipCursor)
            platform::ClipPointer(s.pluginWindow,
                                  {s.contentOffsetX, s.contentOffsetY, s.contentRect.width, s.contentRect.height});
        return;
    }
    if (wasNormal) r = AspectSizing(s, edge, r, area);
    PlaceEnlarged(s, r.right - r.left, r.bottom - r.top);
    LayoutPicture(s);
}

// Each path a Lua string that reads back as the path: byte by byte, so a trail byte 0x5C of a
// two-byte character comes back too. Quotes and line breaks are escaped as well, since a file
// name that closed the string would run the rest of its name as Lua.
std::string LuaStringLiteral(const std::string& bytes) {
    std::string literal = "\"";
    for (char c : bytes) {
        if (c == '\\' || c == '"') literal += '\\';
        if (c == '\n') literal += "\\n";
        else if (c == '\r') literal += "\\r";
        else literal += c;
    }
    return literal + "\"";
}

std::string DropFilesTable(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) {
        if (!list.empty()) list += ",";
        list += LuaStringLiteral(name);
    }
    return "ZTZTdropfiles={" + list + "}";
}

bool OnTextField(const UtilityPluginState& s, int x, int y) {
    const PixelRect& f = s.textField;
    return x >= f.x && x < f.x + f.width && y >= f.y && y < f.y + f.height;
}

bool OffPicture(const UtilityPluginState& s, int x, int y) {
    return x < 0 || y < 0 || x >= s.screenWidth || y >= s.screenHeight;
}

void Forward(const platform::Message& m, int x, int y) {
    platform::SendToMainWindow({m.id, m.wParam, platform::MakePointParam(x, y)});
}

// A click that reaches the game is recorded for `ZTGetClick_ztfennick`; a left release off the
// open text field ends it.
void RecordButton(UtilityPluginState& s, uint32_t id, int x, int y) {
    using namespace platform::msg;
    if (id == LButtonDown) s.leftDown = true;
    if (id == RButtonDown) s.rightDown = true;
    if (id == RButtonUp) s.rightClicked = true;
    if (id == LButtonUp) {
        s.leftClicked = true;
        if (s.textFieldState == 1 && !OnTextField(s, x, y)) s.textFieldState = 0;
    }
}

bool SwallowedAfterEnlarging(UtilityPluginState& s) {
    if (!s.modeChangeTime) return false;
    const int64_t since = NowSeconds() - *s.modeChangeTime;
    s.modeChangeTime.reset();
    return since <= 1;
}

void OnMouseButton(UtilityPluginState& s, const platform::Message& m) {
    using namespace platform::msg;
    int x = 0;
    int y = 0;
    MapToGame(s, platform::PointParamX(m.lParam), platform::PointParamY(m.lParam), x, y);
    s.cursorOutside = OffPicture(s, x, y);
    const bool down = m.id == LButtonDown || m.id == RButtonDown || m.id == MButtonDown;
    if (down) {
        if (s.borderless && s.cursorOutside) return;
        if (s.captureMouse) platform::CaptureMouse(true);
    } else {
        if (m.id != MButtonUp) platform::CaptureMouse(false);
        if (m.id == LButtonUp && SwallowedAfterEnlarging(s)) return;
        if (s.borderless && !s.captureMouse && s.cursorOutside) return;
    }
    RecordButton(s, m.id, x, y);
    Forward(m, x, y);
}

void OnMouseMove(UtilityPluginState& s, const platform::Message& m) {
    int x = 0;
    int y = 0;
    MapToGame(s, platform::PointParamX(m.lParam), platform::PointParamY(m.lParam), x, y);
    s.cursorOutside = OffPicture(s, x, y);
    Forward(m, x, y);
}

void OnKeyDown(UtilityPluginState& s, const platform::Message& m) {
    if (s.buttonWaitMode >= 1) s.buttonWaitMode = 2;
    platform::SendToMainWindow({m.id, m.wParam, m.lParam});
    // Ctrl skips as the game window's own Ctrl does, unless the game reads text input itself.
    if (s.buttonWaitMode == 0 && m.wParam == platform::vk::Control)
        RunLua("if(not ZTCALL_text and not ZTCALL_text0)then ZTSystemCall(\"skip\") end");
}

void OnSize(UtilityPluginState& s, const platform::Message& m) {
    if (!s.borderless) {
        const int width = platform::PointParamX(m.lParam);
        const int height = platform::PointParamY(m.lParam);
        if (std::optional<platform::AreaSize> fitted =
                FitAspectAfterResize(s, width, height, ClientArea(s, platform::UsableDesktopArea()))) {
            const platform::ClientRect now = platform::TopWindowClient(s.pluginWindow);
            Place(s, now.x, now.y, fitted->width, fitted->height);
        }
    }
    LayoutPicture(s);
}

void OnDropFiles(const platform::Message& m) {
    RunLua(DropFilesTable(platform::DroppedFileNames(m.wParam)));
    platform::FinishDrop(m.wParam);
}

// The one-shot timer of `btnwaitmode`: the game window learns where the pointer is again.
void OnButtonWaitTimer(UtilityPluginState& s) {
    platform::KillTimer(kButtonWaitTimer, s.pluginWindow);
    int x = 0;
    int y = 0;
    PointerInClient(s, x, y);
    MapToGame(s, x, y, x, y);
    platform::SendToMainWindow({platform::msg::MouseMove, 0, platform::MakePointParam(x, y)});
}

bool IsPress(uint32_t mouseMessage) {
    using namespace platform::msg;
    return mouseMessage == LButtonDown || mouseMessage == RButtonDown || mouseMessage == MButtonDown;
}

bool IsRelease(uint32_t mouseMessage) {
    using namespace platform::msg;
    return mouseMessage == LButtonUp || mouseMessage == RButtonUp || mouseMessage == MButtonUp;
}

bool IsBox(int area) {
    using namespace platform;
    return area == ht::MinButton || area == ht::MaxButton || area == ht::Close;
}

const CursorFile& CaptionCursor(AreaCursors& k, int area, bool pressed) {
    static const CursorFile none;
    if (pressed && !k.move.empty()) return area == platform::ht::Caption ? k.move : k.click;
    if (IsBox(area) && !k.button.empty()) return k.button;
    if (IsBox(area) && pressed) return none;
    return k.caption;
}

const CursorFile& BorderCursor(AreaCursors& k, int area, bool pressed) {
    using namespace platform;
    if (pressed && !k.expand.empty()) return k.expand;
    if ((area == ht::Left || area == ht::Right) && !k.hBorder.empty()) return k.hBorder;
    if ((area == ht::Top || area == ht::Bottom) && !k.vBorder.empty()) return k.vBorder;
    return k.corner;
}

// The script's cursor for the area under the pointer; none leaves it to the system.
const CursorFile& ChooseCursor(AreaCursors& k, int area, uint32_t mouseMessage) {
    using namespace platform;
    static const CursorFile none;
    const bool pressed = IsPress(mouseMessage);
    if (area == ht::Client) {
        if (pressed) k.client = k.click;
        else if (IsRelease(mouseMessage)) k.client = k.byDefault;
        return k.client;
    }
    if (area == ht::Caption || IsBox(area)) return k.captionShown = CaptionCursor(k, area, pressed);
    if (area >= ht::Left && area <= ht::BottomRight) return k.borderShown = BorderCursor(k, area, pressed);
    return none;
}

intptr_t OnSetCursor(UtilityPluginState& s, const platform::Message& m) {
    const CursorFile& chosen = ChooseCursor(s.cursors, static_cast<int>(m.lParam & 0xFFFF),
                                            static_cast<uint32_t>((m.lParam >> 16) & 0xFFFF));
    return !chosen.empty() && platform::UseCursorFile(chosen) ? 1 : 0;
}

// A dragged rectangle is moved back just enough that the whole window, frame included, lies
// inside the usable area: right and bottom first, so a larger one keeps its left and top there.
void HoldInsideWorkArea(const UtilityPluginState& s, platform::Edges& r) {
    const platform::FrameInsets f = Frame(s);
    const platform::AreaSize area = platform::UsableDesktopArea();
    int dx = std::min(0, area.width - (r.right + f.right));
    dx += std::max(0, f.left - (r.left + dx));
    int dy = std::min(0, area.height - (r.bottom + f.bottom));
    dy += std::max(0, f.top - (r.top + dy));
    r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

void OnSizing(UtilityPluginState& s, const platform::Message& m) {
    auto& r = *reinterpret_cast<platform::Edges*>(m.lParam);
    s.sizeState = 0;
    r = AspectSizing(s, static_cast<int>(m.wParam), r, ClientArea(s, platform::UsableDesktopArea()));
    HoldInsideWorkArea(s, r);
}

intptr_t PluginWindowProc(platform::TopWindowId, const platform::Message& m) {
    using namespace platform::msg;
    UtilityPluginState& s = State();
    switch (m.id) {
        case MouseMove: OnMouseMove(s, m); break;
        case LButtonDown:
        case LButtonUp:
        case RButtonDown:
        case RButtonUp:
        case MButtonDown:
        case MButtonUp: OnMouseButton(s, m); break;
        case MouseWheel:
            s.wheel = static_cast<int16_t>(m.wParam >> 16) < 0 ? -1 : 1;
            platform::SendToMainWindow({m.id, m.wParam, m.lParam});
            break;
        case KeyDown: OnKeyDown(s, m); break;
        case KeyUp:
        case Char:
        case SysKeyDown:
        case SysKeyUp: platform::SendToMainWindow({m.id, m.wParam, m.lParam}); break;
        case Size: OnSize(s, m); break;
        case Close: platform::SendToMainWindow({Close, 0, 0}); break;  // the close box asks the game
        case DropFiles: OnDropFiles(m); break;
        case Timer:
            if (m.wParam == kButtonWaitTimer) OnButtonWaitTimer(s);
            break;
        case SysCommand:
            if ((m.wParam & 0xFFF0) == platform::sc::Maximize) EnlargeOrRestore(kEdgeRight);
            break;
        case SetCursor: return OnSetCursor(s, m);
        case Sizing: OnSizing(s, m); break;
        case Moving: HoldInsideWorkArea(s, *reinterpret_cast<platform::Edges*>(m.lParam)); break;
        case NcLButtonDblClk:
            // The caption's hit code as the edge: it counts as the right one.
            if (!s.noCaptionDoubleClick) EnlargeOrRestore(static_cast<int>(m.wParam));
            break;
        default: break;
    }
    return 0;
}

// Alt+Enter switches the second window, not the game window; "f" turns the key off.
std::optional<intptr_t> HostWindowHook(const platform::Message& m) {
    if (m.id != platform::msg::Command || (m.wParam & 0xFFFF) != kAltEnterCommand) return std::nullopt;
    UtilityPluginState& s = State();
    if (!s.noAltEnter) {
        ToggleFullScreen();
        s.modeChangeTime.reset();
    }
    return 0;
}

}  // namespace

void ShowCursorFile(const CursorFile& file) {
    if (file.empty() || !platform::UseCursorFile(file)) platform::UseArrowCursor();
}

platform::Edges AspectSizing(const UtilityPluginState& s, int edge, platform::Edges r, platform::AreaSize area) {
    const int sw = s.screenWidth;
    const int sh = s.screenHeight;
    r.right = std::max(r.right, r.left + sw);
    r.bottom = std::max(r.bottom, r.top + sh);
    const int maxW = std::min(area.width, area.height * sw / sh);
    const int maxH = std::min(area.height, area.width * sh / sw);
    int left = r.left;
    int top = r.top;
    int bottom = std::min(top + maxH, r.bottom);
    int right = std::min(left + maxW, r.right);
    const int height = bottom - top;
    const int width = right - left;
    switch (edge) {
        case kEdgeLeft:
        case kEdgeRight: bottom = top + width * maxH / maxW; break;
        case kEdgeTop:
        case kEdgeBottom: right = left + height * maxW / maxH; break;
        default:
            if (std::fabs(1.0f - static_cast<float>(height) / maxH) > std::fabs(1.0f - static_cast<float>(width) / maxW)) {
                if (edge == kEdgeBottomLeft || edge == kEdgeBottomRight) bottom = top + width * maxH / maxW;
                else top = bottom - width * maxH / maxW;
            } else {
                if (edge == kEdgeTopRight || edge == kEdgeBottomRight) right = left + height * maxW / maxH;
                else left = right - height * maxW / maxH;
            }
            break;
    }
    if (!s.allowShrink) {
        bottom = std::max(bottom, top + s.minHeight);
        right = std::max(right, left + s.minWidth);
    }
    return {left, top, right, bottom};
}

std::optional<platform::AreaSize> FitAspectAfterResize(const UtilityPluginState& s, int width, int height,
                                                       platform::AreaSize area) {
    if (width <= 0 || height <= 0) return std::nullopt;
    if (static_cast<float>(width) / height == static_cast<float>(s.screenWidth) / s.screenHeight) return std::nullopt;
    const int clientHeight = std::min(area.height, height);
    platform::AreaSize fitted{s.screenWidth * clientHeight / s.screenHeight, clientHeight};
    if (!s.allowShrink) {
        fitted.width = std::max(fitted.width, s.minWidth);
        fitted.height = std::max(fitted.height, s.minHeight);
    }
    return fitted;
}

// A client pixel belongs to the game pixel its centre falls in; points left of or above the
// picture stay negative.
void MapToGame(const UtilityPluginState& s, int clientX, int clientY, int& x, int& y) {
    x = static_cast<int>(std::floor((clientX - s.contentOffsetX + 0.5) / s.scale));
    y = static_cast<int>(std::floor((clientY - s.contentOffsetY + 0.5) / s.scale));
}

void PointerInClient(const UtilityPluginState& s, int& x, int& y) {
    platform::PointerOnScreen(x, y);
    const platform::ClientRect client = platform::TopWindowClient(s.pluginWindow);
    x -= client.x;
    y -= client.y;
}

void PointerInGame(const UtilityPluginState& s, int& x, int& y) {
    if (!s.windowSetUp) return platform::PointerPosition(x, y);
    int clientX = 0;
    int clientY = 0;
    PointerInClient(s, clientX, clientY);
    x = static_cast<int>(std::trunc((clientX - s.contentOffsetX) / s.scale));
    y = static_cast<int>(std::trunc((clientY - s.contentOffsetY) / s.scale));
}

void LayoutPicture(UtilityPluginState& s) {
    if (!s.windowSetUp) return;
    const platform::ClientRect client = platform::TopWindowClient(s.pluginWindow);
    platform::ClientRect picture{0, 0, client.width, client.height};
    s.contentOffsetX = s.contentOffsetY = 0;
    if (s.borderless && s.contentRect.width > 0) {
        s.contentOffsetX = (client.width - s.contentRect.width) / 2;
        s.contentOffsetY = (client.height - s.contentRect.height) / 2;
        picture = {s.contentOffsetX, s.contentOffsetY, s.contentRect.width, s.contentRect.height};
    }
    platform::SetMirrorRect(s.pluginWindow, picture);
    if (s.screenWidth > 0 && picture.width > 0)
        s.scale = static_cast<double>(static_cast<float>(client.width - 2 * s.contentOffsetX) / static_cast<float>(s.screenWidth));
    UpdateTextFieldFont(s);
}

// The scale was already bounded by the area and has the picture's aspect, so the window takes
// it as it is: the drag rules' floor of one game pixel a pixel would undo a shrinking scale.
void SizeAndCentre(UtilityPluginState& s) {
    s.scale = std::max(s.scale, kSmallestScale);
    const int width = static_cast<int>(s.screenWidth * s.scale);
    const int height = static_cast<int>(s.screenHeight * s.scale);
    const platform::AreaSize area = platform::UsableDesktopArea();
    const platform::AreaSize outer = OuterSize(s, width, height);
    PlaceOuter(s, area.width / 2 - outer.width / 2, area.height / 2 - outer.height / 2, width, height);
    LayoutPicture(s);
}

bool OpenDoubleWindow(UtilityPluginState& s) {
    if (s.screenWidth <= 0 || s.screenHeight <= 0) return false;
    s.scale = std::max(s.scale, kSmallestScale);
    const platform::TopWindowId window = platform::CreateTopWindow(
        static_cast<int>(s.screenWidth * s.scale), static_cast<int>(s.screenHeight * s.scale), !s.fixedFrame,
        PluginWindowProc);
    if (window == 0) {
        ShowPluginMessage("DWMによるサムネイルウィンドウの作成に失敗しました。未対応OSだったりします？");
        return false;
    }
    s.pluginWindow = window;
    s.windowSetUp = true;
    s.cursors.client = s.cursors.byDefault = s.cursors.click = platform::ShownCursorFile();
    if (!s.hostHooked) {
        platform::AddWindowHook(HostWindowHook);
        s.hostHooked = true;
    }
    platform::AcceptDroppedFiles(window, s.acceptDroppedFiles != 0);
    platform::SetTopWindowOpacity(window, s.opacity / 255.0f);
    SizeAndCentre(s);
    platform::HideMainWindowFromPlayer(true);
    platform::RaiseTopWindow(window);
    return true;
}

void ToggleFullScreen() {
    UtilityPluginState& s = State();
    s.borderless = !s.borderless;
    if (s.borderless) {
        s.sizeState = s.sizeState == 1 ? 2 : 0;
        s.taskbarHidden = s.hideTaskbar;
    }
    if (!s.windowSetUp) return;
    if (s.noCaptionDoubleClick) return;  // the flag and the panels change, the window stays
    EnlargeOrRestore(0x19C5D);  // the Alt+Enter command as the edge: the corner rule applies
}

}  // namespace fennick
