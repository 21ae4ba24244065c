#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Menu;

struct MenuItem {
    std::string text;  // code page 932
    uint32_t command = 0;
    bool checked = false;
    bool grayed = false;
    std::unique_ptr<Menu> submenu;  // set for a popup item
};

// One level of the window menu: the bar itself or a popup. Positions past the end append.
class Menu {
public:
    size_t Count() const { return items_.size(); }
    MenuItem* At(size_t position);
    MenuItem& InsertItem(size_t position, std::string_view cp932Text, uint32_t command);
    Menu& InsertPopup(size_t position, std::string_view cp932Text);  // the new, empty submenu
    bool RemoveAt(size_t position);
    void Clear() { items_.clear(); }

    // By command id through every submenu, depth first, as the system finds items.
    MenuItem* FindCommand(uint32_t command);
    bool SetChecked(uint32_t command, bool checked);
    bool SetGrayed(uint32_t command, bool grayed);

private:
    std::vector<MenuItem> items_;
};

// The main window's menu. Drawn by the layer as a bar in its own strip above the game picture
// while the main window is a window; in full screen it covers the picture's top and shows only
// while the pointer is in the bar's strip or one of its menus is open. A lone Alt opens the
// first menu, the arrows and RETURN work in it, ESC closes.
// A chosen item posts a Command message with its id. Headless the menu is only this model,
// and the input file's `menu ID` chooses an item.
Menu& WindowMenu();
void AttachWindowMenu(bool attached);
// What choosing an item does: false when the attached menu holds no such enabled item.
bool ChooseWindowMenuCommand(uint32_t command);

}  // namespace platform
