#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/system/sjis_text.h"

namespace zent {

// What the definition block and the game set for the system menu and the save/load menu, and
// where the open menu stands: read by the waits and text output that open the menus, and by
// the saves. The menus themselves are drawn and run above them.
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

// A reset chosen from the menu: the waits and the text output end at once, and the
// interpreter runs the reset.
inline bool ResetChosenFromMenu() { return SystemMenu().resetFromMenu; }

constexpr int32_t kMaxSaveSlots = 20;

// How the on-screen slot list and the yes/no question look and sound besides the system menu's
// own colours and sounds (MenuLook); the definition block sets them.
struct SaveMenuSettings {
    int32_t slotCount = 9;      // `savenumber`: 1 to kMaxSaveSlots
    std::string saveTitle = SJ("セーブ");  // `savename`, code page 932
    std::string loadTitle = SJ("ロード");
    std::string slotPrefix = SJ("しおり");
    uint32_t emptySlotColour = 0x808080;  // `menuselectcolor`'s third colour
    std::string slotEmptySound;  // `menuselectvoice`: a load of an empty slot, an empty history
    std::string yesSound;
    std::string noSound;
};

SaveMenuSettings& SaveMenu();

}  // namespace zent
