// Click and timer traps, click cursors, automatic clicks, key reads and the history switch.
#include <string>

#include "host/commands/command_families.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/readers.h"
#include "host/core/script/script_text.h"
#include "host/core/script/variables.h"
#include "host/core/state/history_log.h"
#include "host/core/state/input_state.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/graphics/text/text_window.h"
#include "host/interaction/button_input.h"
#include "host/interaction/key_names.h"
#include "host/interaction/traps.h"
#include "host/interaction/waits.h"
#include "platform/system/sjis_text.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"

namespace zent {
namespace {

// Script commands here switch how input is treated, mostly by writing shared state that the waits
// and traps work from: Traps(), Clicks(), ClickWait(), TextWin() and History(). The click trap
// commands first set the flags for which clicks count and then hand over to one common argument
// reader, which arms, stops, resumes or disarms the trap. The key commands instead sample a key
// and store 1 or 0 in a number variable.
constexpr char kClickTrapArgumentError[] =
    "trap命令のパラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。";
constexpr char kTimerTrapArgumentError[] =
    "timertrap命令の第一パラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。";
constexpr uint16_t kClickPerLineCommand = 40008;  // the window menu's per-line click mode

// Accepts the first letters of off, stop and resume in either case, by mapping 'O' to 'o' and so
// on before comparing.
bool IsTrapWordStart(char c) {
    const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower == 'o' || lower == 's' || lower == 'r';
}

// `off`, `stop` or `resume` for an already chosen trap; anything else is `utf8Error`.
void ApplyTrapWord(TrapRecord& trap, const char* utf8Error) {
    // Where no such letter stands, the word stays empty and ends in the error branch without
    // ReadToken being tried.
    const std::string word = IsTrapWordStart(SkipBlanks()) ? ReadToken() : std::string();
    if (word == "off") DisarmTrap(trap);
    else if (word == "stop") StopTrap(trap);
    else if (word == "resume") ResumeTrap(trap);
    else FatalScriptError(SJ("エラー"), SJ(utf8Error));
}

// A '*' means a label, which arms the trap; anything else has to be one of the control words.
void ReadClickTrapArgument() {
    if (SkipBlanks() != '*') {
        ApplyTrapWord(Traps().click, kClickTrapArgumentError);
        return;
    }
    ArmClickTrap(ReadLabel());
}

// Each variant chooses which clicks fire the trap before its argument is read.
int CommandTrap() {
    TrapState& traps = Traps();
    // Plain `trap` resets all three choices. It is the only handler here that sets skipFires back
    // to false, so after `trap2` the flag is still on through a later `lr_trap` or `r_trap`.
    traps.skipFires = false;
    traps.leftAndRight = false;
    traps.rightOnly = false;
    ReadClickTrapArgument();
    return 0;
}

int CommandLeftRightTrap() {
    // The flags change before the argument is looked at, so `lr_trap off` changes them too.
    Traps().leftAndRight = true;
    Traps().rightOnly = false;
    ReadClickTrapArgument();
    return 0;
}

int CommandLeftRightSkipTrap() {
    Traps().leftAndRight = true;
    Traps().skipFires = true;
    Traps().rightOnly = false;
    ReadClickTrapArgument();
    return 0;
}

int CommandRightTrap() {
    Traps().rightOnly = true;
    Traps().leftAndRight = false;
    ReadClickTrapArgument();
    return 0;
}

// Leaves the left and right choice as the previous trap command set it.
int CommandSkipTrap() {
    Traps().skipFires = true;
    ReadClickTrapArgument();
    return 0;
}

int CommandTimerTrap() {
    if (SkipBlanks() != '*') {
        ApplyTrapWord(Traps().timer, kTimerTrapArgumentError);
        return 0;
    }
    // Label and comma are read in statements of their own, because C++ does not fix the order in
    // which a call's arguments are evaluated. The control words above take no number.
    std::string label = ReadLabel();
    ExpectComma();
    ArmTimerTrap(std::move(label), ReadIntExpr());
    return 0;
}

int CommandClearMouseFlag() {
    Clicks().leftClick = 0;
    Clicks().rightClick = 0;
    return 0;
}

// Slot 0 is the cursor of the click wait at a line end, slot 1 the one at a page end.
int SetClickCursor(bool relative) {
    const int32_t slot = ReadIntExpr();
    // Has to come before the slot is used: the choices below test only for 0 and would treat any
    // other number as slot 1.
    if (slot != 0 && slot != 1) FatalScriptError(SJ("エラー"), SJ("カーソルは０（通常）と１（クリック消去用）です。"));
    ExpectComma();
    const std::string tag = ReadStrExpr();
    LoadSurfaceImage(slot == 0 ? ClickWait().lineCursor : ClickWait().pageCursor, tag);
    // A cursor is kept in two places: its picture in ClickWait(), its position in TextWin(). Both
    // choices must follow the same slot.
    ClickCursorPlace& place = slot == 0 ? TextWin().lineCursor : TextWin().pageCursor;
    place.relative = relative;
    ExpectComma();
    place.x = ReadIntExpr();
    ExpectComma();
    place.y = ReadIntExpr();
    return 0;
}

int CommandSetCursor() { return SetClickCursor(true); }
int CommandAbsSetCursor() { return SetClickCursor(false); }

int CommandAutoClick() {
    const int32_t ms = ReadIntExpr();
    ClickWaitState& wait = ClickWait();
    // Only 0 switches automatic clicks off; the old time stays stored and no menu command is
    // posted.
    if (ms == 0) {
        wait.timedClick = false;
        return 0;
    }
    wait.timedClick = true;
    platform::PostMessage(platform::msg::Command, kClickPerLineCommand);
    wait.timedClickMs = ms;
    return 0;
}

// Key code 0 stands for no key, so a script name that maps to 0 reads as not pressed.
bool KeyIsDown(int virtualKey) { return virtualKey != 0 && IsKeyDown(virtualKey); }

int CommandCheckKey() {
    const int number = ReadNumberDestination("checkの第一引数は数字変数です。");
    ExpectComma();
    const int key = VirtualKeyOfScriptName(ReadStrExpr());
    StoreNumber(number, KeyIsDown(key) ? 1 : 0);  // keys count only while the game window is in front
    return 0;
}

int CommandIsCtrl() {
    const int number = ReadNumberDestination("isctrlの引数は数字変数です。");
    StoreNumber(number, KeyIsDown(platform::vk::Control) ? 1 : 0);
    return 0;
}

int CommandLookbackOn() {
    History().on = true;
    return 0;
}

// Only the switch changes here; the handler does not empty the log.
int CommandLookbackOff() {
    History().on = false;
    return 0;
}

// The trap rows differ only in which flags their handler sets before the shared argument reader
// runs.
constexpr CommandRow kGameRows[] = {
    {"trap", CommandTrap},
    {"lr_trap", CommandLeftRightTrap},
    {"r_trap", CommandRightTrap},
    {"lr_trap2", CommandLeftRightSkipTrap},
    {"trap2", CommandSkipTrap},
    {"timertrap", CommandTimerTrap},
    {"clearmouseflag", CommandClearMouseFlag},
    {"setcursor", CommandSetCursor},
    {"abssetcursor", CommandAbsSetCursor},
    {"autoclick", CommandAutoClick},
    {"checkkey", CommandCheckKey},
    {"isctrl", CommandIsCtrl},
    {"lookbackon", CommandLookbackOn},
    {"lookbackoff", CommandLookbackOff},
};

}  // namespace

void RegisterInputCommands() { RegisterCommands(CommandGroup::Game, kGameRows); }

}  // namespace zent
