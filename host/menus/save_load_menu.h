#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "host/core/state/menu_state.h"
#include "platform/system/calendar.h"

namespace zent {

constexpr int32_t kNoSlotChosen = -1;

// The answers of YesNoMenu.
constexpr int32_t kAnswerYes = 1;
constexpr int32_t kAnswerNo = 0;
constexpr int32_t kAnswerCancelled = -1;

// A slot's line in the list: the prefix, the slot number and the time its file was written
// (or dashes), in full-width characters. `slot` counts from 1.
std::string SlotLabel(int32_t slot, int32_t slotCount, const std::string& prefix,
                      const std::optional<platform::CalendarTime>& written);

// Shows the slot list and waits for the player: the chosen slot (from 0), or kNoSlotChosen.
// `outLabel` receives the prefix and the slot number, for the question that follows.
int32_t SaveLoadMenu(bool saveMode, std::string& outLabel);
// Asks `question` with the answers "はい　" and "いいえ": kAnswerYes, kAnswerNo, or
// kAnswerCancelled for a right click, ESC, or the program ending.
int32_t YesNoMenu(const std::string& question);

}  // namespace zent
