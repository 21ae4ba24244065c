// The text window on the screen: the cursor, typed text and line feeds, showing, hiding and
// clearing the window, plain screen updates.
#include <string>

#include "host/commands/command_families.h"
#include "host/commands/picture_arguments.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/readers.h"
#include "host/core/script/variables.h"
#include "host/core/state/history_log.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/picture_state.h"
#include "host/graphics/picture_steps.h"
#include "host/graphics/surfaces/sprite_tables.h"
#include "host/graphics/text/line_breaks.h"
#include "host/graphics/text/text_buttons.h"
#include "host/graphics/text/text_drawing.h"
#include "host/graphics/text/text_window.h"
#include "host/graphics/transitions/transitions.h"
#include "host/interaction/button_list.h"
#include "host/interaction/text_button_look.h"
#include "host/interaction/text_output.h"
#include "host/interaction/waits.h"

namespace zent {
namespace {

constexpr int32_t kEraseAndKeep = 2;  // `erasetextwindow 2`: `ld` leaves the window alone

// The window sprites that the definition block named; numbers outside the table are passed by.
template <typename Change>
void ForEachWindowSprite(Change change) {
    for (int32_t n : TextWin().windowSprites)
        if (IsSpriteNumber(n)) change(static_cast<int>(n));
}

void SetWindowSpritesVisible(int32_t visible) {
    ForEachWindowSprite([visible](int n) {
        Sprites().visible[static_cast<size_t>(n)] = visible;
        if (SpriteInUse(n)) MarkSprite(n);
    });
}

// The window rectangle and one pixel past it, composed and brought on with the window effect
// together with whatever else is marked.
void ShowWindowAreaWithEffect() {
    const TextWindow& window = TextWin();
    AddDirtyRect(window.windowLeft, window.windowRight + 1, window.windowTop, window.windowBottom + 1);
    const ScreenRect area = Dirty().area;
    ComposeScreen(&area);
    RunTransition(window.windowEffectImage, window.windowEffect, window.windowEffectTime, &area);
}

void ShowAreaAtOnce(const ScreenRect* area) {
    ComposeScreen(area);
    RunTransition("", kEffectInstant, 0, area);
}

// --- Cursor and text ---

int CommandLocate() {
    TextWindow& window = TextWin();
    window.column = ReadIntExpr();
    ExpectComma();
    window.line = ReadIntExpr();
    return 0;
}

int CommandPutText() {
    PutText(ReadStrExpr());
    FinishMenuWait();
    return 0;
}

int CommandBr() {
    TextLineFeed();
    return 0;
}

int CommandTextCommit() {
    FlushHistoryLine();
    return 0;
}

int CommandTateYoko() {
    TextWindow& window = TextWin();
    window.verticalRequested = ReadIntExpr() != 0;
    if (window.column == 0 && window.line == 0) window.verticalNow = window.verticalRequested;
    return 0;
}

// --- Showing and hiding ---

int CommandTextOff() {
    SetWindowSpritesVisible(0);
    ForceTextWindowDown();
    return 0;
}

int CommandTextOn() {
    SetWindowSpritesVisible(1);
    Composition().textWindowShown = true;
    ShowWindowAreaWithEffect();
    return 0;
}

// The layer keeps its letters: hiding only stops them being laid over the picture.
template <bool hidden>
int CommandSetTextHidden() {
    TextWin().textHidden = hidden;
    ShowWindowAreaWithEffect();
    return 0;
}

int CommandTextClear() {
    FlushHistoryLine();
    Composition().textWindowShown = true;  // the cleared window shows at once
    ClearTextWindow();
    return 0;
}

int CommandTextMode() {
    if (!Composition().textWindowShown) {
        const ScreenRect area = ShownWindowArea(TextWin());
        ShowAreaAtOnce(&area);
    }
    TextWin().textMode = ReadIntExpr();
    return 0;
}

int CommandEraseTextWindow() {
    const int32_t value = ReadIntExpr();
    TextWindow& window = TextWin();
    window.eraseWithEffect = value != 0;
    window.keepErased = value == kEraseAndKeep;
    return 0;
}

// --- Screen updates ---

int CommandPrint() { return ApplyEffectArg(); }

int CommandRepaint() {
    ShowAreaAtOnce(nullptr);
    return 0;
}

int CommandEraseTextBtn() {
    if (!TextButtons().entries.empty()) DrawTextButton(ButtonList().chosenTextButton, false);
    return 0;
}

int CommandGetBgName() {
    const int number = ReadStringDestination("getbgnameの引数は文字変数です。");
    StoreString(number, Picture().backgroundName);
    return 0;
}

constexpr CommandRow kGameRows[] = {
    {"locate", CommandLocate},
    {"puttext", CommandPutText},
    {"br", CommandBr},
    {"textoff", CommandTextOff},
    {"texton", CommandTextOn},
    {"texthide", CommandSetTextHidden<true>},
    {"textshow", CommandSetTextHidden<false>},
    {"textclear", CommandTextClear},
    {"textmode", CommandTextMode},
    {"textcommit", CommandTextCommit},
    {"tateyoko", CommandTateYoko},
    {"erasetextwindow", CommandEraseTextWindow},
    {"print", CommandPrint},
    {"repaint", CommandRepaint},
    {"erasetextbtn", CommandEraseTextBtn},
    {"getbgname", CommandGetBgName},
};

}  // namespace

void RegisterTextDisplayCommands() { RegisterCommands(CommandGroup::Game, kGameRows); }

}  // namespace zent
