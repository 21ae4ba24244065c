#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zent {

// What SelectMenu returns instead of an item's index.
constexpr int32_t kMenuCancelled = -1;    // the system menu was left, or a right-click menu took over
constexpr int32_t kMenuInterrupted = -2;  // the program is ending or the game is being reset

// The choice commands lay their items out as lines of the text window; the right-click system
// menu lays them out as a centred block over the darkened screen.
enum class MenuLayout { Selection, SystemMenu };

// The menus' sounds (empty: none) and the system menu's item colours; the definition block sets
// them. The selection's colours are shared with the custom-choice buttons (`selectcolor`).
struct MenuLooks {
    std::string selectionOpenSound;
    std::string selectionHoverSound;
    std::string selectionChooseSound;
    std::string systemOpenSound;
    std::string systemHoverSound;
    std::string systemChooseSound;
    std::string systemCancelSound;
    uint32_t systemNormalColour = 0xAAAAAA;
    uint32_t systemHoverColour = 0xFFFFFF;
};

MenuLooks& MenuLook();

// Shows `items` (code page 932 texts) and waits until the player picks one; returns its index,
// kMenuCancelled or kMenuInterrupted. In the selection layout the first item starts on text
// line `firstLine`, one column right of column `indent`; the system menu ignores both.
int32_t SelectMenu(MenuLayout layout, const std::vector<std::string>& items, int32_t indent, int32_t firstLine);

struct Choice {
    std::string text;
    std::string label;  // without '*'
};

// The choices of the last `csel`, kept for the script's own selection screen. They keep their
// own labels, so a `select` in that screen cannot change where `cselgoto` goes.
struct CustomChoices {
    std::vector<Choice> entries;
};

CustomChoices& CustomSelection();
// A game reset forgets the choices of the last `csel`.
void ForgetCustomChoices();

}  // namespace zent
