// The on-screen slot list of the save and load menus, and the yes/no question that confirms
// what the player picked. Both draw menu lines straight onto the screen over whatever the
// system menu (or the game) shows.
#include "host/menus/save_load_menu.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

#include "host/core/dispatch/interpreter_state.h"
#include "host/core/engine/app_context.h"
#include "host/core/script/command_arguments.h"
#include "host/core/state/input_state.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/text/text_drawing.h"
#include "host/graphics/text/text_line.h"
#include "host/graphics/text/text_window.h"
#include "host/graphics/transitions/effect_settings.h"
#include "host/graphics/transitions/transitions.h"
#include "host/interaction/button_input.h"
#include "host/interaction/selection_menu.h"
#include "host/interaction/waits.h"
#include "host/sound/sound_services.h"
#include "host/storage/save_folder.h"
#include "platform/system/clock.h"
#include "platform/system/codepage.h"
#include "platform/system/sjis_text.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"

namespace zent {
namespace {

constexpr int32_t kNoLine = -1;
// A written time widens to eight digits or blanks and four signs, twelve two-byte characters. The
// same number of dashes makes an empty slot's label as long as a used one's.
constexpr int kEmptySlotDashes = 12;
constexpr int32_t kUnsplitSlotCount = 9;  // past it the one-digit numbers get a leading blank

// Positions are worked out in 64 bits and held to the 32-bit range here, so an extreme pitch or
// count saturates instead of wrapping round.
int32_t Pixel(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int32_t AtLeastOne(int64_t value) { return Pixel(std::max<int64_t>(value, 1)); }

struct MenuPitch {
    int32_t x = 0;
    int32_t y = 0;
};

// Menu lines are drawn with the menu window's pitches while its settings are active.
MenuPitch Pitch() {
    const TextWindow& window = TextWin();
    if (window.menuText.active) return {window.menuText.xPitch, window.menuText.yPitch};
    return {window.xPitch, window.yPitch};
}

// Where a text of `bytes` bytes starts so that it sits centred on the screen.
int32_t CentredX(size_t bytes) {
    // The x pitch is the advance of a two-byte character, so a byte takes half of it and half the
    // text takes bytes * pitch / 4. On a 640-pixel screen with pitch 20, 24 bytes start at 320 -
    // 120 = 200. A text too wide for the screen starts at 1.
    return AtLeastOne(Screen().width / 2 - static_cast<int64_t>(bytes) * Pitch().x / 4);
}

// The two-byte forms of the ASCII digits and the blank, as the menus show numbers.
std::string WideCharacterOf(char c) {
    static const std::string digits = SJ("０１２３４５６７８９");
    // Each wide digit takes two bytes in the string, so '7' is found at offset 14.
    if (c >= '0' && c <= '9') return digits.substr(static_cast<size_t>(c - '0') * 2, 2);
    if (c == ' ') return SJ("　");
    return std::string(1, c);
}

std::string Widened(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        // Advancing by whole characters copies two-byte text untouched; only single bytes are
        // offered for widening.
        const size_t width = platform::SjisCharWidth(text, i);
        out += width == 1 ? WideCharacterOf(text[i]) : text.substr(i, width);
        i += width;
    }
    return out;
}

std::string WrittenTime(const platform::CalendarTime& t) {
    const std::string format = SJ("%2d月%2d日%2d時%02d分");
    char text[64];
    // The blank that %2d puts before a one-digit number is widened along with the digits, so the
    // times of all slots line up in columns.
    std::snprintf(text, sizeof text, format.c_str(), t.month, t.day, t.hour, t.minute);
    return Widened(text);
}

// Outside the system menu the question goes over the game picture without the text window.
void ShowPictureWithoutWindow() {
    if (SystemMenu().busy) return;
    Composition().textWindowShown = false;
    const ScreenRect area = ShownWindowArea(TextWin());
    ComposeScreen(nullptr);
    RunTransition("", kEffectInstant, 0, &area);
}

// One line the player can point at and pick.
struct PickLine {
    int32_t x = 0;
    int32_t y = 0;
    std::string text;
    uint32_t colour = 0;

    // The last pixel inside the line, not the one after it: six bytes at x 100 with pitch 20 end
    // at 159.
    int32_t Right() const { return Pixel(x + static_cast<int64_t>(text.size()) * Pitch().x / 2 - 1); }
    // The bottom edge is excluded, so lines placed one pitch apart never both hold the same point.
    bool Holds(int32_t px, int32_t py) const { return px >= x && px <= Right() && py >= y && py < y + Pitch().y; }
    void Draw(uint32_t rrggbb) const { DrawTextLine(x, y, text, rrggbb); }
};

// The pointer, the arrow keys and the clicks over a set of lines until one is picked or the
// player backs out. `accept` decides whether a clicked line is taken.
class LinePicker {
public:
    // Input left over from before the menu is dropped, so the click that opened it cannot pick a
    // line. The posted mouse move then makes Run look at once for a line under a pointer that is
    // at rest.
    explicit LinePicker(std::vector<PickLine> lines) : lines_(std::move(lines)) {
        for (const PickLine& line : lines_) line.Draw(line.colour);
        DropQueuedClicksAndCharacters();
        Clicks().leftClick = 0;
        Clicks().rightClick = 0;
        int x = 0, y = 0;
        ClientPointer(x, y);
        platform::PostMessage(platform::msg::MouseMove, 0, platform::MakePointParam(x, y));
    }

    // Returns the index of the picked line, or kNoLine both when the player backs out and when the
    // wait is interrupted. Keys only move the pointer; picking goes through the left-click flag.
    int32_t Run(int previousKey, int alternatePrevious, int nextKey, int alternateNext,
                const std::function<bool(int32_t)>& accept) {
        while (!WaitInterrupted()) {
            const bool dispatched = platform::ProcessOneMessage() != 0;
            if (dispatched) {
                StepByKeys(previousKey, alternatePrevious, -1);
                StepByKeys(nextKey, alternateNext, 1);
                if (platform::LastMessage().id == platform::msg::MouseMove)
                    Hover(LineAt(Input().lastDetailX, Input().lastDetailY));
            }
            if (Clicks().leftClick) {
                Clicks().leftClick = 0;  // a click beside the lines is spent
                // A refused line stays hovered and the loop goes on. As the click is already
                // cleared, `accept` and any sound it plays run once per click.
                if (hovered_ != kNoLine && accept(hovered_)) return hovered_;
            }
            if (Clicks().rightClick || IsKeyDown(platform::vk::Escape)) {
                // Waiting for the release keeps this press of Escape from also cancelling a menu
                // that polls the key after this one returns.
                WaitForKeyRelease(platform::vk::Escape);
                Clicks().rightClick = 0;
                PlayMenuSound(MenuLook().systemCancelSound);
                return kNoLine;
            }
            // Sleeps only when the queue was empty, so waiting messages are handled without delay
            // and an idle menu does not spin.
            if (!dispatched) platform::SleepMs(1);
        }
        return kNoLine;
    }

private:
    int32_t LineAt(int32_t x, int32_t y) const {
        for (size_t k = 0; k < lines_.size(); ++k)
            if (lines_[k].Holds(x, y)) return static_cast<int32_t>(k);
        return kNoLine;
    }

    void Hover(int32_t line) {
        // Moves within one line stop here, so the hover sound plays on entering a line and not on
        // every mouse message.
        if (line == hovered_) return;
        // Restores the line's own colour, which differs between used and empty slots.
        if (hovered_ != kNoLine) lines_[static_cast<size_t>(hovered_)].Draw(lines_[static_cast<size_t>(hovered_)].colour);
        if (line != kNoLine) {
            PlayMenuSound(MenuLook().systemHoverSound);
            lines_[static_cast<size_t>(line)].Draw(MenuLook().systemHoverColour);
        }
        hovered_ = line;
    }

    // The arrow keys put the pointer on the line before or after the hovered one, round at
    // either end; the hover follows the pointer.
    void StepByKeys(int key, int alternateKey, int step) {
        if (!IsKeyDown(key) && !IsKeyDown(alternateKey)) return;
        const uint32_t now = platform::TickCount();
        // Both directions share one guard, and a held key steps again only when the guard is
        // ready.
        if (!keys_.Ready(now)) return;
        keys_.Acted(now);
        const int32_t count = static_cast<int32_t>(lines_.size());
        // With nothing hovered, stepping back starts at the last line and stepping forward at the
        // first. Adding the count keeps the remainder from going negative: of 5 lines, 0 stepped
        // back gives 4, and 4 stepped forward gives 0. There must be at least one line.
        int32_t target = hovered_ == kNoLine ? (step < 0 ? count - 1 : 0) : (hovered_ + step + count) % count;
        const PickLine& line = lines_[static_cast<size_t>(target)];
        platform::WarpPointer(line.x + Pitch().x / 2, line.y + Pitch().y / 2);
    }

    std::vector<PickLine> lines_;
    int32_t hovered_ = kNoLine;
    KeyRepeatGuard keys_;
};

struct SlotEntry {
    std::string label;
    bool used = false;
};

std::vector<SlotEntry> ReadSlots(int32_t count) {
    std::vector<SlotEntry> slots;
    const std::string& prefix = SaveMenu().slotPrefix;
    for (int32_t n = 1; n <= count; ++n) {
        // A slot counts as used when its file has a modification time; the contents are not read.
        const std::optional<platform::CalendarTime> written = platform::FileModifiedLocalTime(SaveSlotFileName(n));
        slots.push_back({SlotLabel(n, count, prefix, written), written.has_value()});
    }
    return slots;
}

// Needs at least one slot, since the first label sets the x all lines share.
std::vector<PickLine> PlaceSlots(const std::vector<SlotEntry>& slots) {
    const MenuPitch pitch = Pitch();
    const int64_t count = static_cast<int64_t>(slots.size());
    const int32_t x = CentredX(slots.front().label.size());
    // With height 480, pitch 30 and 9 slots the list starts at 240 - 3 * 30 = 150. SaveLoadMenu
    // puts its title at 240 - 5 * 30 = 90, which leaves one blank line between them.
    const int32_t top = AtLeastOne(Screen().height / 2 - (count / 2 - 1) * pitch.y);
    std::vector<PickLine> lines;
    for (size_t k = 0; k < slots.size(); ++k) {
        const uint32_t colour = slots[k].used ? MenuLook().systemNormalColour : SaveMenu().emptySlotColour;
        lines.push_back({x, Pixel(top + static_cast<int64_t>(k) * pitch.y), slots[k].label, colour});
    }
    return lines;
}

void DrawTitle(const std::string& title, int32_t y) { DrawTextLine(CentredX(title.size()), y, title, TextWin().menuText.colour); }

}  // namespace

// In a list of 20, slot 3 gets a wide blank in front so that its digit stands under the second
// digit of 12; a list of 9 needs none.
std::string SlotLabel(int32_t slot, int32_t slotCount, const std::string& prefix,
                      const std::optional<platform::CalendarTime>& written) {
    std::string label = prefix;
    if (slotCount > kUnsplitSlotCount && slot < 10) label += SJ("　");
    label += Widened(std::to_string(slot)) + SJ("　");
    if (written) return label + WrittenTime(*written);
    for (int i = 0; i < kEmptySlotDashes; ++i) label += SJ("－");
    return label;
}

// Returns a zero-based index, while the labels and file names count from 1. It only picks a slot:
// saving or loading is left to the caller. `outLabel` is written only when a slot is chosen.
int32_t SaveLoadMenu(bool saveMode, std::string& outLabel) {
    ShowPictureWithoutWindow();
    PlayMenuSound(MenuLook().systemOpenSound);
    const SaveMenuSettings& settings = SaveMenu();
    // Holding the count to at least 1 gives PlaceSlots and the picker the line they need.
    const int32_t count = std::clamp(settings.slotCount, 1, kMaxSaveSlots);
    DrawTitle(saveMode ? settings.saveTitle : settings.loadTitle,
              AtLeastOne(Screen().height / 2 - (int64_t{count} / 2 + 1) * Pitch().y));
    const std::vector<SlotEntry> slots = ReadSlots(count);
    LinePicker picker(PlaceSlots(slots));
    const auto accept = [&](int32_t slot) {
        // Saving takes any slot, used or not; loading refuses an empty one and keeps the menu
        // open.
        if (saveMode || slots[static_cast<size_t>(slot)].used) return true;
        PlayMenuSound(settings.slotEmptySound);
        return false;
    };
    const int32_t chosen = picker.Run(platform::vk::Up, platform::vk::Up, platform::vk::Down, platform::vk::Down, accept);
    if (chosen == kNoLine) return kNoSlotChosen;
    PlayMenuSound(MenuLook().systemChooseSound);
    // Holds prefix and number only, without the list's column blank or the time.
    outLabel = settings.slotPrefix + Widened(std::to_string(chosen + 1));
    return chosen;
}

// Backing out or an interrupted wait gives kAnswerCancelled, which callers can tell from a plain
// no.
int32_t YesNoMenu(const std::string& question) {
    ShowPictureWithoutWindow();
    // Skipping stays off afterwards, whatever the answer.
    Interpreter().skipMode = false;
    PlayMenuSound(MenuLook().systemOpenSound);
    const MenuPitch pitch = Pitch();
    const int64_t centreX = Screen().width / 2;
    DrawTitle(question, AtLeastOne(Screen().height / 2 - pitch.y));
    const int32_t y = Pixel(Screen().height / 2 + int64_t{pitch.y});
    const uint32_t normal = MenuLook().systemNormalColour;
    // Yes must stay first, as index 0 is read as yes below. Its trailing wide blank makes it as
    // wide to click as no: at width 640 and pitch 20 they cover 240 to 299 and 360 to 419.
    LinePicker picker({{Pixel(centreX - 4 * int64_t{pitch.x}), y, SJ("はい　"), normal},
                       {Pixel(centreX + 2 * int64_t{pitch.x}), y, SJ("いいえ"), normal}});
    // The answers stand side by side, but Up and Down work as well as Left and Right.
    const int32_t answer = picker.Run(platform::vk::Left, platform::vk::Up, platform::vk::Right, platform::vk::Down,
                                      [](int32_t) { return true; });
    // Tested before `yes` is derived, or a cancel would count as no and play its sound.
    if (answer == kNoLine) return kAnswerCancelled;
    const bool yes = answer == 0;
    PlayMenuSound(yes ? SaveMenu().yesSound : SaveMenu().noSound);
    return yes ? kAnswerYes : kAnswerNo;
}

}  // namespace zent
