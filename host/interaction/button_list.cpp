/*
 * Keeps the btnwait family's button list and decodes what each entry is from its source fields.
 * Definitions are built, for instance by ButtonOverSprite, and go through AppendListButton, which
 * checks sprite and count before storing. Later KindOf and SpriteOf read the same encoding back.
 */
#include "host/interaction/button_list.h"

#include <algorithm>
#include <utility>

#include "host/core/engine/fatal_error.h"
#include "host/core/state/input_state.h"
#include "host/graphics/surfaces/sprite_tables.h"
#include "host/interaction/button_table.h"
#include "platform/system/sjis_text.h"

namespace zent {

ListButtonKind KindOf(const ListButton& button) {
    // The lowest range is tested first, since extended values are negative too and would otherwise
    // pass as sprite buttons.
    if (button.sourceY <= kExtendedButtonBase) return ListButtonKind::Extended;
    if (button.sourceY < 0) return ListButtonKind::Sprite;
    if (button.sourceX < 0) return ListButtonKind::CustomChoice;
    return ListButtonKind::Plain;
}

int64_t SourceSprite(int32_t sourceY) {
    // For example, -1003 gives sprite 3 and -8 gives sprite 7.
    return sourceY <= kExtendedButtonBase ? int64_t{kExtendedButtonBase} - sourceY : -1 - int64_t{sourceY};
}

std::optional<int> SpriteOf(const ListButton& button) {
    // A number beyond the sprite table gives nullopt, so a returned value can index the table.
    if (button.sourceY >= 0 || SourceSprite(button.sourceY) >= kSpriteCount) return std::nullopt;
    return static_cast<int>(SourceSprite(button.sourceY));
}

ButtonListState& ButtonList() {
    static ButtonListState state;
    return state;
}

void ResetButtonList() {
    ButtonListState& list = ButtonList();
    // Replacing the whole struct resets a field added to it later as well; the switches below live
    // outside it and need their own lines.
    list.defs = ButtonDefinitions{};
    list.switches.transparentButtons = false;
    Input().functionKeysReported = false;
    Input().enterReported = false;
}

void AppendListButton(ListButton button) {
    if (button.sourceY < 0) RequireButtonSprite(SourceSprite(button.sourceY));  // the wait indexes it
    std::vector<ListButton>& entries = ButtonList().defs.entries;
    if (entries.size() >= kMaxListButtons)
        FatalScriptError(SJ("エラー"),
                         SJ("ボタン定義がオーバーフローしました。btndef命令は適切に使われていますか？"));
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
    // Inclusive edge: left 100 and width 50 give right 149.
    button.right = static_cast<int32_t>(int64_t{button.left} + button.width - 1);
    button.bottom = static_cast<int32_t>(int64_t{button.top} + button.height - 1);
    button.sourceY = sourceY;
    return button;
}

}  // namespace zent
