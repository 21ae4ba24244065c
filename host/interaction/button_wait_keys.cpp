// The button wait's keys: pointer moves by the arrow keys, reported key codes and the copy of
// the current text line.
#include <span>
#include <string>

#include "host/core/state/history_log.h"
#include "host/core/state/input_state.h"
#include "host/graphics/surfaces/sprite_tables.h"
#include "host/interaction/button_wait_run.h"
#include "host/interaction/button_waits.h"
#include "platform/system/clock.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"

namespace zent {
namespace {

// This is 10000 pixels squared: a button that far away or farther is not picked.
constexpr int64_t kFarBeyondAnyButton = 100000000;  // squared distance that never wins

ButtonDefinitions& Defs() { return ButtonList().defs; }
const std::vector<ListButton>& Entries() { return Defs().entries; }

// A corner at 0 or less in either direction counts as no place, so wrapping round the list passes
// such a button over.
bool HasPlaceOnScreen(const ListButton& button) { return button.left > 0 && button.top > 0; }

// A hovered text button has no neighbour among the sprite list.
int32_t HoveredListIndex(const ButtonWaitRun& run) { return SpriteEntryAt(run.hovered) ? run.hovered : -1; }

// The top-left corner, or the first opaque pixel of a transparent sprite button's cell.
void PutPointerOn(const ListButton& button) {
    const std::optional<int> sprite = SpriteOf(button);
    // The hit test ignores transparent pixels, so a pointer set on a transparent corner would not
    // hover the button.
    if (ButtonList().switches.transparentButtons && sprite) {
        const DIBSurface& surface = Sprites().surfaces[static_cast<size_t>(*sprite)];
        for (int y = 0; y < surface.desc.height; ++y)
            for (int x = 0; x < SurfaceCellWidth(surface); ++x)
                if (!SurfaceIsTransparentAt(surface, x, y)) {
                    // Rows are searched from the top and each from the left, so this is the
                    // leftmost opaque pixel of the highest row that has one.
                    platform::WarpPointer(button.left + x, button.top + y);
                    return;
                }
    }
    // Reached for buttons without a sprite, with transparent buttons off, or when no opaque pixel
    // was found.
    platform::WarpPointer(button.left, button.top);
}

// Steps back by one entry without asking for its place; only the wrap from the first entry, or
// from none, looks for one. With 4 entries of which the last has no place, entry 0 leads to entry
// 2. If none has a place, the search stops at entry 0.
std::optional<size_t> PreviousEntry(int32_t hovered) {
    const std::vector<ListButton>& entries = Entries();
    if (entries.empty()) return std::nullopt;
    if (hovered > 0) return static_cast<size_t>(hovered - 1);
    size_t i = entries.size() - 1;
    while (i > 0 && !HasPlaceOnScreen(entries[i])) --i;
    return i;
}

// With nothing hovered, -1 plus 1 starts at entry 0. Past the end it wraps to the first entry with
// a place, and gives nothing if there is none or the list is empty.
std::optional<size_t> NextEntry(int32_t hovered) {
    const std::vector<ListButton>& entries = Entries();
    const size_t next = static_cast<size_t>(hovered + 1);
    if (next < entries.size()) return next;
    for (size_t i = 0; i < entries.size(); ++i)
        if (HasPlaceOnScreen(entries[i])) return i;
    return std::nullopt;
}

void MoveToNeighbour(ButtonWaitRun& run, uint32_t now) {
    using namespace platform;
    // Up and Left win when keys for both directions are held.
    const bool back = IsKeyDown(vk::Up) || IsKeyDown(vk::Left);
    const bool forward = !back && (IsKeyDown(vk::Down) || IsKeyDown(vk::Right));
    // The guard spaces out the moves; a held key would otherwise race through the list, one button
    // per pass.
    if ((!back && !forward) || !run.keys.Ready(now)) return;
    run.keys.Acted(now);
    const int32_t hovered = HoveredListIndex(run);
    if (const std::optional<size_t> target = back ? PreviousEntry(hovered) : NextEntry(hovered))
        PutPointerOn(Entries()[*target]);
}

// Measured between the horizontal centres and the top edges. A button from x 100 to 200 with top
// 50 and one from 300 to 400 with top 80 differ by 200 and 30, which gives 40900. The 64-bit sums
// keep large coordinates from overflowing.
int64_t SquaredDistance(const ListButton& a, const ListButton& b) {
    const int64_t dx = (int64_t{a.left} + a.right) / 2 - (int64_t{b.left} + b.right) / 2;
    const int64_t dy = int64_t{a.top} - b.top;
    return dx * dx + dy * dy;
}

// A horizontal direction outranks a vertical one, so Up and Left together search only to the left.
// The strict comparison also rules out the starting button itself.
bool LiesTowards(const ListButton& candidate, const ListButton& from, int horizontal, int vertical) {
    if (horizontal != 0) return horizontal > 0 ? candidate.left > from.left : candidate.left < from.left;
    return vertical > 0 ? candidate.top > from.top : candidate.top < from.top;
}

std::optional<size_t> NearestTowards(const ListButton& from, int horizontal, int vertical) {
    std::optional<size_t> best;
    int64_t bestDistance = kFarBeyondAnyButton;
    for (size_t i = 0; i < Entries().size(); ++i) {
        const ListButton& candidate = Entries()[i];
        if (!LiesTowards(candidate, from, horizontal, vertical)) continue;
        const int64_t distance = SquaredDistance(candidate, from);
        // On equal distances the earlier entry stays, because only a smaller distance replaces it.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// With none hovered, the last button with a place on the screen; the first entry never.
std::optional<size_t> LastPlacedEntry() {
    // The decrement comes after the comparison: with 3 entries the loop tests 2, then 1, and ends
    // before 0.
    for (size_t i = Entries().size(); i-- > 1;)
        if (HasPlaceOnScreen(Entries()[i])) return i;
    return std::nullopt;
}

void MoveToNearest(ButtonWaitRun& run, uint32_t now) {
    using namespace platform;
    // Later tests overwrite earlier ones, so Down beats Up and Right beats Left when both are
    // held.
    int vertical = 0;
    int horizontal = 0;
    if (IsKeyDown(vk::Up)) vertical = -1;
    if (IsKeyDown(vk::Down)) vertical = 1;
    if (IsKeyDown(vk::Left)) horizontal = -1;
    if (IsKeyDown(vk::Right)) horizontal = 1;
    if ((vertical == 0 && horizontal == 0) || !run.keys.Ready(now)) return;
    run.keys.Acted(now);
    const ListButton* from = SpriteEntryAt(HoveredListIndex(run));
    // A hovered text button counts as no starting point, so the search then begins with the last
    // placed entry.
    const std::optional<size_t> target = from ? NearestTowards(*from, horizontal, vertical) : LastPlacedEntry();
    if (!target) return;
    const ListButton& button = Entries()[*target];
    WarpPointer(button.left, button.top);
}

// The current text line with a line feed, for pasting elsewhere.
void CopyCurrentHistoryLine() { platform::SetClipboardText(CurrentHistoryLine() + "\n"); }

// A reported key ends the wait once it is released (or has been held for 125 ms), without
// leaving its character behind for the next wait.
int32_t EndWithKey(int virtualKey, int32_t code) {
    WaitForKeyUpBriefly(virtualKey, platform::TickCount());
    while (platform::RemoveMessage(platform::msg::Char, platform::msg::Char)) {
    }
    PlayCompanionSound();
    return code;
}

struct ReportedKey {
    int virtualKey;
    int32_t code;
};

// The order of the table decides when several of its keys are held; the others are not looked at.
std::optional<int32_t> FirstHeld(std::span<const ReportedKey> keys) {
    for (const ReportedKey& key : keys)
        if (IsKeyDown(key.virtualKey)) return EndWithKey(key.virtualKey, key.code);
    return std::nullopt;
}

constexpr ReportedKey kZxcKeys[] = {{'Z', button_code::kZ}, {'X', button_code::kX}, {'C', button_code::kC}};
constexpr ReportedKey kCursorKeys[] = {{platform::vk::Up, button_code::kUp},
                                       {platform::vk::Right, button_code::kRight},
                                       {platform::vk::Down, button_code::kDown},
                                       {platform::vk::Left, button_code::kLeft}};

std::optional<int32_t> FunctionKey() {
    // The codes run downwards from F1: for F3, k is 2 and the result is -21 - 2 = -23.
    for (int k = 0; k < 12; ++k)
        if (IsKeyDown(platform::vk::F1 + k)) return EndWithKey(platform::vk::F1 + k, button_code::kF1 - k);
    return std::nullopt;
}

std::optional<int32_t> ReturnKey(ButtonWaitRun& run) {
    if (!IsKeyDown(platform::vk::Return)) {
        // Noted even while RETURN is not reported. A key still held from before the wait therefore
        // has to be let go before it can count.
        run.returnSeenUp = true;
        return std::nullopt;
    }
    if (!Input().enterReported || !run.returnSeenUp) return std::nullopt;
    return EndWithKey(platform::vk::Return, button_code::kReturn);
}

std::optional<int32_t> EscapeKey(const ButtonWaitRun& run) {
    using namespace platform;
    if (!IsKeyDown(vk::Escape)) return std::nullopt;
    WaitForKeyUpBriefly(vk::Escape, TickCount());
    while (RemoveMessage(msg::Char, msg::Char)) {
    }
    const ButtonDefinitions& defs = Defs();
    // The pointer is moved away only if it rests on a button, and after the key is up, so the next
    // wait need not start with that button hovered.
    if (defs.escMovesPointer && run.hovered >= 0) WarpPointer(defs.escPointerX, defs.escPointerY);
    PlayCompanionSound();
    return button_code::kEscape;
}

std::optional<int32_t> SpaceOrEscape(const ButtonWaitRun& run) {
    if (!Input().spaceAndEscapeReported) return std::nullopt;
    // This switch takes out the space bar alone; Escape is still checked below.
    if (!Defs().spaceIsNoCode && IsKeyDown(platform::vk::Space))
        return EndWithKey(platform::vk::Space, button_code::kSpace);
    return EscapeKey(run);
}

std::optional<int32_t> MiddleClick() {
    if (!Defs().middleClick || !Clicks().middleClick) return std::nullopt;
    // Consumed so that one middle click is reported once.
    Clicks().middleClick = 0;
    PlayCompanionSound();
    return button_code::kMiddleClick;
}

}  // namespace

// With cursorKeys on, the arrows are reported as codes by ReportedKeyCode and do not step through
// the list. The search for the nearest button is chosen first and does not depend on that switch.
void MoveByArrowKeys(ButtonWaitRun& run) {
    const uint32_t now = platform::TickCount();
    if (Defs().cursorToSelect)
        MoveToNearest(run, now);
    else if (!Defs().cursorKeys)
        MoveToNeighbour(run, now);
}

// The checks stand in order of priority, and the first key found ends the wait. Most keys count
// only if the script has switched them on.
std::optional<int32_t> ReportedKeyCode(ButtonWaitRun& run) {
    using namespace platform;
    const ButtonDefinitions& defs = Defs();
    // pageUpKey turns on Page Up alone, while pageKeys turns on both page keys.
    if ((defs.pageKeys || defs.pageUpKey) && IsKeyDown(vk::Prior)) return EndWithKey(vk::Prior, button_code::kPageUp);
    // Copying does not end the wait by itself, but with the Z, X and C keys reported, the held C
    // is then found below and ends it with kC.
    if (IsKeyDown(vk::Shift) && IsKeyDown('C')) CopyCurrentHistoryLine();
    if (defs.pageKeys && IsKeyDown(vk::Next)) return EndWithKey(vk::Next, button_code::kPageDown);
    if (defs.insertKey && IsKeyDown(vk::Insert)) return EndWithKey(vk::Insert, button_code::kInsert);
    if (defs.zxcKeys)
        if (std::optional<int32_t> code = FirstHeld(kZxcKeys)) return code;
    if (std::optional<int32_t> code = MiddleClick()) return code;
    if (std::optional<int32_t> code = ReturnKey(run)) return code;
    if (defs.tabKey && IsKeyDown(vk::Tab)) return EndWithKey(vk::Tab, button_code::kTab);
    if (Input().functionKeysReported)
        if (std::optional<int32_t> code = FunctionKey()) return code;
    if (defs.cursorKeys)
        if (std::optional<int32_t> code = FirstHeld(kCursorKeys)) return code;
    return SpaceOrEscape(run);
}

}  // namespace zent
