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

// An item of the right-click menu (`rmenu`): its text and the action it runs.
struct SystemMenuItem {
    std::string text;
    int32_t action = 0;
};

// The right-click settings of the definition block and what the menu leaves for the click wait.
struct SystemMenuState {
    int32_t rightClickMode = kRightClickSystemMenu;
    std::string rightClickLabel;  // `rgosub`
    std::vector<SystemMenuItem> items;
    bool resetFromMenu = false;
    bool saveLoaded = false;
};

SystemMenuState& SystemMenu();

// Runs an action of the right-click menu, or (kSystemMenuFromRightClick) what a right click opens.
int ExecSystemMenu(int32_t action);

}  // namespace zent
