#pragma once
// The second window `makewindow` opens: its geometry (the aspect rules, where the picture sits
// in it), its window procedure and the hook it puts on the game window.
#include <optional>

#include "fennick/plugin_state.h"
#include "platform/window/desktop_area.h"
#include "platform/window/top_windows.h"
#include "platform/window/window.h"

namespace fennick {

// The second window's one-shot timer that `btnwaitmode` starts.
constexpr uint32_t kButtonWaitTimer = 0;
constexpr uint32_t kButtonWaitMs = 20;

// Sizing edges as a frame drag reports them.
enum SizingEdge { kEdgeLeft = 1, kEdgeRight, kEdgeTop, kEdgeTopLeft, kEdgeTopRight, kEdgeBottom, kEdgeBottomLeft, kEdgeBottomRight };

// The dragged client rectangle kept at the game's aspect, within the area and, unless
// shrinking is allowed, no smaller than the smallest size.
platform::Edges AspectSizing(const UtilityPluginState& s, int edge, platform::Edges r, platform::AreaSize area);
// The client size a free resize is corrected to; nothing when it already has the aspect.
std::optional<platform::AreaSize> FitAspectAfterResize(const UtilityPluginState& s, int width, int height,
                                                       platform::AreaSize area);
// A point of the second window's client area in game pixels, as forwarded to the game window.
void MapToGame(const UtilityPluginState& s, int clientX, int clientY, int& x, int& y);

// Where the pointer is on the screen, in the second window's client pixels: negative or past
// the client area while it lies on the frame or off the window.
void PointerInClient(const UtilityPluginState& s, int& x, int& y);
// The pointer in game pixels: from its place relative to the second window when there is one
// (no half-pixel correction here, so points off the picture may give any number), else as the
// game window reports it.
void PointerInGame(const UtilityPluginState& s, int& x, int& y);

// Shows the cursor of a client area: its file, or the arrow for none or one that fails.
void ShowCursorFile(const CursorFile& file);

// Opens the second window at the current scale, centred in the usable area; false, with the
// game going on in its own window, when it cannot be made.
bool OpenDoubleWindow(UtilityPluginState& s);
// Resizes the second window to the current scale and centres it.
void SizeAndCentre(UtilityPluginState& s);
// Lays the picture out in the second window and takes the scale from it.
void LayoutPicture(UtilityPluginState& s);
// Full screen on or off, as Alt+Enter does; before the second window only the flags change.
void ToggleFullScreen();

}  // namespace fennick
