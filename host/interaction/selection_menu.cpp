#include "host/interaction/selection_menu.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "host/core/dispatch/interpreter_state.h"
#include "host/core/engine/app_context.h"
#include "host/core/engine/engine_hooks.h"
#include "host/core/script/call_stack.h"
#include "host/core/state/input_state.h"
#include "host/core/state/menu_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/text/text_line.h"
#include "host/graphics/text/text_window.h"
#include "host/graphics/transitions/effect_settings.h"
#include "host/graphics/transitions/picture_ops.h"
#include "host/graphics/transitions/transitions.h"
#include "host/interaction/button_input.h"
#include "host/interaction/button_list.h"
#include "host/interaction/lookback.h"
#include "host/interaction/waits.h"
#include "host/sound/sound_services.h"
#include "platform/system/clock.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"

namespace zent {
namespace {

constexpr int32_t kNoItem = -1;
constexpr uint32_t kBackdropTint = 0x505050;

// Script settings can make pitches and positions huge; pixels stay in the 32-bit range.
int32_t Pixel(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

struct ItemPlace {
    int32_t x = 0;  // where the text starts
    int32_t y = 0;
    ScreenRect area;  // where the pointer hovers the item
    int32_t pointX = 0;  // where the arrow keys put the pointer
    int32_t pointY = 0;
};

struct MenuRun {
    MenuLayout layout;
    const std::vector<std::string>& items;
    std::vector<ItemPlace> places;
    int32_t hovered = kNoItem;
    KeyRepeatGuard keys;
    bool returnSeenUp = false;
};

bool InSelection(const MenuRun& run) { return run.layout == MenuLayout::Selection; }

uint32_t NormalColour(const MenuRun& run) {
    return InSelection(run) ? ButtonList().switches.selectColours.second : MenuLook().systemNormalColour;
}

uint32_t HoverColour(const MenuRun& run) {
    return InSelection(run) ? ButtonList().switches.selectColours.first : MenuLook().systemHoverColour;
}

void PlayOpenSound(MenuLayout layout) {
    PlayMenuSound(layout == MenuLayout::Selection ? MenuLook().selectionOpenSound : MenuLook().systemOpenSound);
}
void PlayHoverSound(const MenuRun& run) {
    PlayMenuSound(InSelection(run) ? MenuLook().selectionHoverSound : MenuLook().systemHoverSound);
}
void PlayChooseSound(const MenuRun& run) {
    PlayMenuSound(InSelection(run) ? MenuLook().selectionChooseSound : MenuLook().systemChooseSound);
}

void DrawItem(const MenuRun& run, int32_t item, uint32_t colour) {
    if (item == kNoItem) return;
    const ItemPlace& place = run.places[static_cast<size_t>(item)];
    DrawTextLine(place.x, place.y, run.items[static_cast<size_t>(item)], colour);
}

// --- Layout ---

// A menu line goes on at the window's left edge once the cursor passes the last column; its
// first cell is drawn wherever it starts.
int32_t LinesTaken(int32_t startColumn, int32_t cells, int32_t charsPerLine) {
    const int64_t perLine = std::max(charsPerLine, 1);
    const int64_t onFirstLine = std::max<int64_t>(1, perLine - startColumn);
    if (cells <= onFirstLine) return 1;
    return static_cast<int32_t>(1 + (cells - onFirstLine + perLine - 1) / perLine);
}

void PlaceSelectionItems(MenuRun& run, int32_t indent, int32_t firstLine) {
    const TextWindow& window = TextWin();
    const int32_t startColumn = Pixel(int64_t{indent} + 1);
    const int32_t x = TextColumnX(startColumn);
    int64_t line = firstLine;
    int32_t widest = 0;
    for (const std::string& text : run.items) {
        const int32_t y = Pixel(window.textTop + line * window.yPitch);
        const int32_t cells = DrawTextLine(x, y, text, NormalColour(run));
        const int32_t lines = LinesTaken(startColumn, cells, window.charsPerLine);
        ItemPlace place{x, y, {x, y, 0, Pixel(int64_t{y} + int64_t{lines} * window.yPitch - 1)}, 0,
                        Pixel(y + int64_t{window.yPitch} / 2)};
        run.places.push_back(place);
        widest = std::max(widest, cells);
        line += lines;
    }
    for (ItemPlace& place : run.places) {
        place.area.right = Pixel(int64_t{x} + int64_t{widest} * window.xPitch - 1);
        place.pointX = Pixel(x + int64_t{window.xPitch} / 2);
    }
}

// The system menu is drawn with the menu window's pitches while its settings are active.
void MenuPitches(int32_t& xPitch, int32_t& yPitch) {
    const TextWindow& window = TextWin();
    xPitch = window.menuText.active ? window.menuText.xPitch : window.xPitch;
    yPitch = window.menuText.active ? window.menuText.yPitch : window.yPitch;
}

void PlaceSystemMenuItems(MenuRun& run) {
    int32_t xPitch = 0, yPitch = 0;
    MenuPitches(xPitch, yPitch);
    size_t longest = 0;
    for (const std::string& text : run.items) longest = std::max(longest, text.size());
    const int64_t centreX = Screen().width / 2;
    const int64_t halfWidth = int64_t{xPitch} * static_cast<int64_t>(longest) / 4;
    const int64_t half = static_cast<int64_t>(run.items.size()) / 2;
    for (size_t k = 0; k < run.items.size(); ++k) {
        const int64_t top = Screen().height / 2 - (half - static_cast<int64_t>(k)) * yPitch;
        ItemPlace place{Pixel(centreX - halfWidth), Pixel(top),
                        {Pixel(centreX - halfWidth), Pixel(top), Pixel(centreX + halfWidth - 1), Pixel(top + yPitch - 1)},
                        Pixel(centreX), Pixel(top + yPitch / 2)};
        DrawTextLine(place.x, place.y, run.items[k], NormalColour(run));
        run.places.push_back(place);
    }
}

// The selection brings the text window on with its effect; the system menu darkens the
// picture it opens over.
void ShowMenuBackground(MenuLayout layout) {
    if (layout == MenuLayout::Selection) {
        const TextWindow& window = TextWin();
        ComposeScreen(nullptr);
        if (window.textHidden) RunTransition("", kEffectInstant, 0, nullptr);
        else RunTransition(window.windowEffectImage, window.windowEffect, window.windowEffectTime, nullptr);
        return;
    }
    CopyArea(Screens().newPicture, Screens().screen, WholeScreen());
    TintScreen(kBackdropTint);
    RunTransition("", kEffectInstant, 0, nullptr);
}

// --- The pointer and the keys ---

// The hover follows the pointer from the first pass on.
void PostPointerMove() {
    int x = 0, y = 0;
    ClientPointer(x, y);
    platform::PostMessage(platform::msg::MouseMove, 0, platform::MakePointParam(x, y));
}

int32_t ItemAt(const MenuRun& run, int32_t x, int32_t y) {
    for (size_t k = 0; k < run.places.size(); ++k) {
        const ScreenRect& a = run.places[k].area;
        if (x >= a.left && x <= a.right && y >= a.top && y <= a.bottom) return static_cast<int32_t>(k);
    }
    return kNoItem;
}

void Hover(MenuRun& run, int32_t item) {
    if (item == run.hovered) return;
    if (item != kNoItem) PlayHoverSound(run);
    DrawItem(run, run.hovered, NormalColour(run));
    DrawItem(run, item, HoverColour(run));
    run.hovered = item;
}

// UP and DOWN put the pointer on the item before or after the hovered one, going round at
// either end; the hover then follows the pointer.
void MoveByArrowKeys(MenuRun& run) {
    const bool up = IsKeyDown(platform::vk::Up);
    if (run.places.empty() || (!up && !IsKeyDown(platform::vk::Down))) return;
    const uint32_t now = platform::TickCount();
    if (!run.keys.Ready(now)) return;
    run.keys.Acted(now);
    const int32_t last = static_cast<int32_t>(run.places.size()) - 1;
    int32_t target = 0;
    if (up) target = run.hovered <= 0 ? last : run.hovered - 1;
    else target = run.hovered == kNoItem || run.hovered >= last ? 0 : run.hovered + 1;
    const ItemPlace& place = run.places[static_cast<size_t>(target)];
    platform::WarpPointer(place.pointX, place.pointY);
}

// RETURN types a carriage return, which clicks. A RETURN held since before the menu opened
// (the one that ended the text) must be let go first, or its key repeat would pick an item.
void DropHeldOverReturn(const MenuRun& run) {
    const platform::Message& m = platform::LastMessage();
    if (!run.returnSeenUp && m.id == platform::msg::Char && m.wParam == '\r') Clicks().leftClick = 0;
}

void AfterMessage(MenuRun& run) {
    DropHeldOverReturn(run);
    MoveByArrowKeys(run);
    if (platform::LastMessage().id == platform::msg::MouseMove) Hover(run, ItemAt(run, Input().lastDetailX, Input().lastDetailY));
}

// A view over the screen may have composed it again without the items.
void RedrawItems(MenuRun& run) {
    for (size_t k = 0; k < run.items.size(); ++k) DrawItem(run, static_cast<int32_t>(k), NormalColour(run));
    run.hovered = kNoItem;
    PostPointerMove();
}

std::optional<int32_t> ChooseOnClick(MenuRun& run) {
    if (!Clicks().leftClick) return std::nullopt;
    Clicks().leftClick = 0;  // a click beside the items is spent, not kept for a later hover
    if (run.hovered == kNoItem) return std::nullopt;
    PlayChooseSound(run);
    DrawItem(run, run.hovered, NormalColour(run));
    return run.hovered;
}

void OpenLookbackOnWheelUp(MenuRun& run, bool dispatched) {
    if (!InSelection(run) || !dispatched) return;
    if (platform::LastMessage().id != platform::msg::MouseWheel || Input().lastDetailX <= 0) return;
    LookbackView();
    RedrawItems(run);
}

// A right click or ESC leaves the system menu; over a selection it opens the right-click menu.
std::optional<int32_t> AnswerRightClick(MenuRun& run) {
    if (!Clicks().rightClick && !IsKeyDown(platform::vk::Escape)) return std::nullopt;
    WaitForKeyRelease(platform::vk::Escape);
    Clicks().rightClick = 0;
    if (!InSelection(run)) {
        PlayMenuSound(MenuLook().systemCancelSound);
        DrawItem(run, run.hovered, NormalColour(run));
        return kMenuCancelled;
    }
    DrawItem(run, run.hovered, NormalColour(run));
    Hooks().systemMenu(kSystemMenuFromRightClick);
    const SystemMenuState& menu = SystemMenu();
    if (menu.rightClickMode == kRightClickSubroutine || menu.resetFromMenu || menu.saveLoaded) return kMenuCancelled;
    RedrawItems(run);
    return std::nullopt;
}

int32_t RunMenuPasses(MenuRun& run) {
    while (!WaitInterrupted()) {
        if (!IsKeyDown(platform::vk::Return)) run.returnSeenUp = true;
        const bool dispatched = platform::ProcessOneMessage() != 0;
        if (dispatched) AfterMessage(run);
        if (std::optional<int32_t> chosen = ChooseOnClick(run)) return *chosen;
        OpenLookbackOnWheelUp(run, dispatched);
        if (std::optional<int32_t> left = AnswerRightClick(run)) return *left;
        if (InSelection(run)) UpdateAnimation();
        if (!dispatched) platform::SleepMs(1);
    }
    return kMenuInterrupted;
}

}  // namespace

MenuLooks& MenuLook() {
    static MenuLooks looks;
    return looks;
}

int32_t SelectMenu(MenuLayout layout, const std::vector<std::string>& items, int32_t indent, int32_t firstLine) {
    MenuRun run{layout, items, {}, kNoItem, {}, false};
    PlayOpenSound(layout);
    Calls().rightClickReturnPending = 0;
    Interpreter().skipMode = false;
    ShowMenuBackground(layout);
    if (layout == MenuLayout::Selection) PlaceSelectionItems(run, indent, firstLine);
    else PlaceSystemMenuItems(run);
    DropQueuedClicksAndCharacters();
    Clicks().leftClick = 0;
    Clicks().rightClick = 0;
    PostPointerMove();
    return RunMenuPasses(run);
}

CustomChoices& CustomSelection() {
    static CustomChoices choices;
    return choices;
}

void ForgetCustomChoices() { CustomSelection().entries.clear(); }

}  // namespace zent
