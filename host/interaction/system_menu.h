#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zent {

constexpr int32_t kRightClickSystemMenu = 1;
constexpr int32_t kRightClickSubroutine = 2;  // `rgosub`
constexpr int32_t kRightClickLookback = -1;
constexpr int32_t kRightClickNothing = -2;
constexpr int32_t kSystemMenuFromRightClick = -1;

// The actions of the right-click menu; a script or plug-in runs one directly by its code.
namespace menu_action {
constexpr int32_t Lookback = 0;
constexpr int32_t HideWindow = 1;
constexpr int32_t Load = 2;
constexpr int32_t Save = 3;
constexpr int32_t Reset = 4;
constexpr int32_t Skip = 5;
constexpr int32_t SaveDialog = 6;
constexpr int32_t LoadDialog = 7;
constexpr int32_t ClearWindow = 8;
constexpr int32_t ResetByMessageBox = 9;
constexpr int32_t End = 10;
}  // namespace menu_action

// An item of the right-click menu (`rmenu`): its text and the action it runs.
struct SystemMenuItem {
    std::string text;
    int32_t action = 0;
};

// The right-click settings of the definition block and what the menu leaves for the click wait.
struct SystemMenuState {
    int32_t rightClickMode = kRightClickSystemMenu;
    bool rightClickEnabled = true;  // `rmode`: 0 keeps the right click from opening anything
    std::string rightClickLabel;    // `rgosub`
    std::vector<SystemMenuItem> items;
    bool busy = false;              // the menu is open: it does not open twice
    bool resetFromMenu = false;
    bool saveLoaded = false;        // a game was loaded: the waits end without their jump
    std::string saveDialogText;     // what `systemcall savedlg` gave the save dialog
};

// Read before every statement (a reset chosen from it), so the accessor is inline.
namespace detail {
extern SystemMenuState gSystemMenuState;
}  // namespace detail
inline SystemMenuState& SystemMenu() { return detail::gSystemMenuState; }

// Runs an action of the right-click menu, or (kSystemMenuFromRightClick) what a right click opens.
int ExecSystemMenu(int32_t action);
// The menu is no longer open, whichever way it was left.
void EndSystemMenu();

}  // namespace zent
