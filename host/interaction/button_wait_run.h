#pragma once
// The button wait's own pieces, shared by its two source files.
#include <cstdint>
#include <optional>

#include "host/interaction/button_input.h"
#include "host/interaction/button_list.h"

namespace zent {

// One run of ButtonWait. Buttons are indexed sprite-list entries first, then the text buttons.
struct ButtonWaitRun {
    int32_t textCount = 0;
    bool notedSkip = false;
    bool notedAuto = false;
    int32_t hovered = -1;
    KeyRepeatGuard keys;
    bool returnSeenUp = false;  // RETURN counts only once it has been seen up in this wait
    bool anyExtended = false;
    bool choicesPresent = false;
    uint32_t start = 0;
};

// The sprite-list entry of a wait index, or null.
const ListButton* SpriteEntryAt(int32_t index);
// The text-button index of a wait index, or -1.
int32_t TextButtonAt(const ButtonWaitRun& run, int32_t index);

void PlayCompanionSound();

// The arrow keys move the pointer onto another button.
void MoveByArrowKeys(ButtonWaitRun& run);
// The code of a reported key (or the middle click) that ends the wait.
std::optional<int32_t> ReportedKeyCode(ButtonWaitRun& run);

}  // namespace zent
