#include "host/interaction/button_list.h"

#include <algorithm>
#include <utility>

#include "host/graphics/surfaces/sprite_tables.h"
#include "host/interaction/input_state.h"
#include "host/interpreter/fatal_error.h"
#include "host/interpreter/sjis_text.h"

namespace zent {

ListButtonKind KindOf(const ListButton& button) {
    if (button.sourceY <= kExtendedButtonBase) return ListButtonKind::Extended;
    if (button.sourceY < 0) return ListButtonKind::Sprite;
    if (button.sourceX < 0) return ListButtonKind::CustomChoice;
    return ListButtonKind::Plain;
}

// The commands that make buttons refuse sprite numbers outside the table, so this only keeps
// the wait from ever indexing past it.
std::optional<int> SpriteOf(const ListButton& button) {
    const int64_t y = button.sourceY;
    const int64_t n = y <= kExtendedButtonBase ? kExtendedButtonBase - y : -1 - y;
    if (y >= 0 || n >= kSpriteCount) return std::nullopt;
    return static_cast<int>(n);
}

ButtonListState& ButtonList() {
    static ButtonListState state;
    return state;
}

void ResetButtonList() {
    ButtonListState& list = ButtonList();
    list.defs = ButtonDefinitions{};
    list.switches.transparentButtons = false;
    Input().functionKeysReported = false;
    Input().enterReported = false;
}

void AppendListButton(ListButton button) {
    std::vector<ListButton>& entries = ButtonList().defs.entries;
    if (entries.size() >= kMaxListButtons)
        FatalScriptError(SJ("エラー"), SJ("ボタン定義がオーバーフローしました。btndef命令は適切に使われていますか？"));
    entries.push_back(std::move(button));
}

ListButton ButtonOverSprite(int sprite, int32_t number, int32_t sourceY) {
    const SpriteTable& sprites = Sprites();
    const DIBSurface& surface = sprites.surfaces[static_cast<size_t>(sprite)];
    ListButton button;
    button.number = number;
    button.left = sprites.x[static_cast<size_t>(sprite)];
    button.top = sprites.y[static_cast<size_t>(sprite)];
    button.width = SurfaceCellWidth(surface);
    button.height = surface.desc.height;
    button.right = static_cast<int32_t>(int64_t{button.left} + button.width - 1);
    button.bottom = static_cast<int32_t>(int64_t{button.top} + button.height - 1);
    button.sourceY = sourceY;
    return button;
}

}  // namespace zent
