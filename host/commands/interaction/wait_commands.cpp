// Waits, the script timer, mouse reads, bars and numbers, layer messages and plug-in results.
#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "host/commands/command_families.h"
#include "host/commands/picture_arguments.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/dispatch/dll_cache.h"
#include "host/core/dispatch/plugin_results.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/destinations.h"
#include "host/core/script/readers.h"
#include "host/core/script/script_text.h"
#include "host/core/state/input_state.h"
#include "host/graphics/composition/overlays.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/layer_plugins.h"
#include "host/graphics/picture_steps.h"
#include "host/graphics/surfaces/sprite_tables.h"
#include "host/interaction/waits.h"
#include "platform/system/sjis_text.h"

#include "host/core/script/variables.h"
#include "platform/system/clock.h"
#include "platform/window/window.h"

namespace zent {
namespace {

// The base stays 0 until the first `resettimer`, so until then elapsed time is the plain tick
// count.
struct ScriptTimer {
    uint32_t base = 0;  // clock at `resettimer`
};

// One timer for the whole program, made at first use; `resettimer`, `waittimer` and `gettimer`
// share it.
ScriptTimer& Timer() {
    static ScriptTimer timer;
    return timer;
}

// Takes both texts as UTF-8 and converts them here, so a message with a number in it is formatted
// first and must not go through SJ beforehand.
[[noreturn]] void Fatal(const char* utf8Caption, const std::string& utf8Message) {
    FatalScriptError(SJ(utf8Caption), SJ(utf8Message));
}

// A negative time is no time at all, not the wrapped ~49 days of an unsigned wait.
uint32_t ReadMilliseconds() {
    const int32_t ms = ReadIntExpr();
    return ms > 0 ? static_cast<uint32_t>(ms) : 0;
}

// --- Timed waits ---

int CommandDelay() {
    // This flag is the one difference between `delay` (true) and `wait` (false).
    WaitMilliseconds(ReadMilliseconds(), true);
    return 0;
}

int CommandWait() {
    WaitMilliseconds(ReadMilliseconds(), false);
    return 0;
}

// The animation step moves only visible, loaded sprites of several cells in modes 0 to 2 whose
// cell has a delay; on any other sprite the awaited cell would never come.
bool SpriteAnimates(int n) {
    // The surface reference is formed before SpriteInUse is asked, so `n` must already be inside
    // the table; the number from ReadSpriteNumber is.
    const size_t i = static_cast<size_t>(n);
    const DIBSurface& surface = Sprites().surfaces[i];
    return SpriteInUse(n) && !IsLayerTag(Scene().spriteTags[i].data()) && Sprites().visible[i] &&
           SurfaceIsLoaded(surface) && surface.cellCount > 1 && surface.animMode >= 0 && surface.animMode <= 2 &&
           CurrentCellDelay(surface) < kStillCellDelay;
}

// Tested again on every pass of a wait, so a sprite that is hidden, unloaded or stopped meanwhile
// ends the wait as surely as the end of the program does.
bool KeepWaitingOn(int n) { return SpriteAnimates(n) && !WaitInterrupted(); }

// Polls about once a millisecond and looks at the sprite's cell afresh each time. It returns both
// when the cell is reached and when waiting has become pointless, so callers ask KeepWaitingOn
// again to tell the two apart.
template <typename Reached>
void WaitForCell(int n, Reached reached) {
    while (KeepWaitingOn(n) && !reached(Sprites().surfaces[static_cast<size_t>(n)].cell)) WaitMilliseconds(1, false);
}

// The sprite stands on its cell for one more delay, then its next cell is due at once.
void HoldCell(DIBSurface& surface) {
    // Both values are taken before 99999 goes in: the old delay to put back afterwards, the hold
    // time while the surface still has its real delay.
    const int32_t savedDelay = surface.cellDelay;
    const int32_t holdMs = CurrentCellDelay(surface);  // per-cell delays: the current cell's
    surface.cellDelay = 99999;
    // A negative delay must become 0 before the cast, or it would turn into a wait of weeks.
    WaitMilliseconds(static_cast<uint32_t>(std::max(holdMs, 0)), false);
    surface.cellDelay = savedDelay;
    surface.animStart = 0;
}

// Waits for one run of the sprite's animation and then for the time its final cell stands. With
// four cells, mode 1 waits for cell 3, mode 0 waits to leave cell 0 and then for cell 3, and mode
// 2 waits to leave cell 0 and then to be back on it.
int CommandSpriteWait() {
    const int n = ReadSpriteNumber();
    DIBSurface& surface = Sprites().surfaces[static_cast<size_t>(n)];
    // A sprite that does not animate returns at once. Past this line there are at least two cells,
    // so `last` is 1 or more.
    if (!KeepWaitingOn(n)) return 0;
    const int32_t last = surface.cellCount - 1;
    // In mode 2 the run ends on the cell where it starts. Without this first wait, a sprite
    // standing on cell 0 would count as finished before it had moved.
    if (surface.animMode != 1) WaitForCell(n, [](int32_t cell) { return cell != 0; });
    if (surface.animMode == 2) WaitForCell(n, [](int32_t cell) { return cell == 0; });
    else WaitForCell(n, [last](int32_t cell) { return cell == last; });
    // The waits above may have ended because the sprite stopped or the program is closing; there
    // is no final cell to hold then.
    if (!KeepWaitingOn(n)) return 0;
    // Mode 1 gets a plain wait that leaves the delay and start time alone; the other modes are
    // held on the cell so that the animation cannot move on during the wait.
    if (surface.animMode == 1) WaitMilliseconds(static_cast<uint32_t>(std::max(CurrentCellDelay(surface), 0)), false);
    else HoldCell(surface);
    return 0;
}

// --- The script timer ---

uint32_t TimerElapsed() { return platform::TickCount() - Timer().base; }

int CommandResetTimer() {
    // Later `waittimer` times count from here. After a reset, `waittimer 500` following 200 ms of
    // other work waits only the remaining 300 ms.
    Timer().base = platform::TickCount();
    return 0;
}

// Measured from the base, so waits in a row do not add up their overruns; a clock that
// wrapped below the base ends the wait.
int CommandWaitTimer() {
    const uint32_t ms = ReadMilliseconds();
    // Handles one message even when the time is already up, so a script that is running late still
    // lets the window respond.
    platform::ProcessOneMessage();
    while (TimerElapsed() < ms && !WaitInterrupted()) {
        platform::ProcessOneMessage();
        platform::SleepMs(1);
        // This loop sleeps by itself instead of calling WaitMilliseconds, so it has to keep the
        // animations moving itself.
        UpdateAnimation();
    }
    return 0;
}

int CommandGetTimer() {
    const int number = ReadNumberDestination("gettimerの引数は数字変数です。");
    // Past 2147483647 ms, about 24.8 days, the signed value is negative. The test below turns that
    // into 1, just as it does a reading of 0 straight after a reset.
    const int32_t elapsed = static_cast<int32_t>(TimerElapsed());
    StoreNumber(number, elapsed < 1 ? 1 : elapsed);
    return 0;
}

// --- Clicks and the mouse ---

void ClickWaitWithoutRightClick() {
    // Shared by `click` and `clickpos`: for the length of the wait a right click is set to do
    // nothing, whatever the script has chosen for it.
    SystemMenuState& menu = SystemMenu();
    const int32_t savedMode = menu.rightClickMode;
    menu.rightClickMode = kRightClickNothing;
    WaitClick();
    // The script's own mode is put back before FinishMenuWait, so only the click wait runs with
    // the changed one.
    menu.rightClickMode = savedMode;
    FinishMenuWait();
}

int CommandClick() {
    ClickWaitWithoutRightClick();
    return 0;
}

// Leaves its answer in the plug-in result, where `getret` picks it up: 1 for a left click, 0 for a
// right one. If the wait is interrupted, the earlier result stays.
int CommandLeftRightClick() {
    ClickState& clicks = Clicks();
    // Clicks made before the command must not answer it.
    clicks.leftClick = 0;
    clicks.rightClick = 0;
    while (!WaitInterrupted()) {
        if (platform::ProcessOneMessageOrSleep()) {
            if (clicks.leftClick || clicks.rightClick) {
                // With both flags set, the left click wins.
                PluginResult().returnValue = clicks.leftClick ? 1 : 0;
                break;
            }
        }
        UpdateAnimation();
    }
    // The click has been used up here; left standing, it could also answer the next wait that
    // tests these flags.
    clicks.leftClick = 0;
    clicks.rightClick = 0;
    FinishMenuWait();
    return 0;
}

int CommandClickClear() {
    // `clickpos` stores from these two fields after its own wait; -1 is no position on the
    // picture.
    Input().clickX = -1;
    Input().clickY = -1;
    return 0;
}

// The variables are tested only after the wait, when the position is stored.
int CommandClickPosition() {
    const int x = ReadVariableNumber('%', VariableNumberSyntax::Term, "clickposの第一引数は数字変数です。");
    ExpectComma();
    const int y = ReadVariableNumber('%', VariableNumberSyntax::Term, "clickposの第ニ引数は数字変数です。");
    ClickWaitWithoutRightClick();
    // Both numbers are tested before either is stored, so a bad second variable stops the script
    // with the first one unchanged.
    RequireNumberVariable(x);
    RequireNumberVariable(y);
    StoreNumber(x, Input().clickX);
    StoreNumber(y, Input().clickY);
    return 0;
}

int CommandGetMousePosition() {
    const int xNumber = ReadNumberDestination("getmouseposの第一引数は数字変数です。");
    ExpectComma();
    const int yNumber = ReadNumberDestination("getmouseposの第ニ引数は数字変数です。");
    // Set beforehand so that the script gets 0 for a coordinate PointerPosition does not fill in.
    int x = 0;
    int y = 0;
    platform::PointerPosition(x, y);
    StoreNumber(xNumber, x);
    StoreNumber(yNumber, y);
    return 0;
}

// The variable is cleared now, so a number outside the table fails here rather than at a click.
int CommandClickTrapValue() {
    ScriptCursor& s = Script();
    PlayerInput& input = Input();
    // `%n` turns the trap on with that variable; the word `off` is the only other form taken.
    if (SkipBlanks() == '%') {
        ++s.position;
        const int number = ReadIntTerm();
        // The store comes before the trap fields, so the mode is switched on only once the
        // variable has been accepted.
        StoreNumber(number, 0);
        input.clickTrapVariable = number;
        input.clickTrapValueMode = true;
        return 0;
    }
    if (ReadToken() != "off") Fatal("エラー", "getclick命令の引数は数字変数です");
    // Only the mode is cleared; the variable number stays behind and has no meaning until `%n`
    // sets it again.
    input.clickTrapValueMode = false;
    return 0;
}

// No joystick is supported: every reading is 0, as for a missing pad.
int CommandGetJoypad() {
    // The length of this list also fixes the number of arguments: ten variables, all required,
    // each with its own ordinal in the error text.
    static constexpr const char* kOrdinals[] = {"一", "ニ", "三", "四", "五", "六", "七", "八", "九", "十"};
    for (size_t i = 0; i < std::size(kOrdinals); ++i) {
        if (i > 0) ExpectComma();
        const std::string message = std::string("getjoypadの第") + kOrdinals[i] + "引数は数字変数です。";
        const int number = ReadVariableNumber('%', VariableNumberSyntax::Expression, message.c_str());
        StoreNumber(number, 0);
    }
    return 0;
}

int CommandMoveMouseCursor() {
    const int32_t x = ReadIntExpr();
    ExpectComma();
    // `x` is read into a local first because C++ leaves the order of evaluating call arguments
    // open, and both reads move the same script position.
    platform::WarpPointer(x, ReadIntExpr());
    return 0;
}

// The display is never switched to another mode, so there is none to restore.
int CommandMinimizeWindow() {
    platform::MinimizeMainWindow();
    return 0;
}

// --- Bars and numbers ---

int ReadOverlaySlot(const char* utf8RangeMessage) {
    // The message needs exactly one %d, which receives the rejected number. What is returned can
    // index an overlay table directly.
    const int32_t n = ReadIntExpr();
    if (n < 0 || n >= kOverlaySlotCount) FatalScriptError(SJ("エラー"), Format(SJ(utf8RangeMessage).c_str(), n));
    return n;
}

void MarkBar(const BarSlot& bar) {
    // AddDirtyRect takes both horizontal edges before the vertical ones: a bar at 10,20 that is
    // 100 wide and 8 high marks 10, 110, 20, 28. A free slot covers nothing.
    if (bar.x != kFreeOverlaySlot) AddDirtyRect(bar.x, bar.x + bar.width, bar.y, bar.y + bar.height);
}

void MarkNumber(const NumberSlot& number) {
    // A number takes up three times its slot's width: at x 100 with width 16 it marks 100 to 148.
    if (number.x != kFreeOverlaySlot)
        AddDirtyRect(number.x, number.x + 3 * number.width, number.y, number.y + number.height);
}

int CommandBar() {
    BarSlot& bar = Overlays().bars[static_cast<size_t>(ReadOverlaySlot("バー番号%dは0～99です。"))];
    // Marks the old place before the fields change, and the second call marks the new one. A bar
    // moved from x 10 to x 200 would otherwise leave its old picture standing.
    MarkBar(bar);
    // The order of this list is the order of the script's arguments, with the colour read
    // separately at the end.
    int32_t* fields[] = {&bar.value, &bar.x, &bar.y, &bar.width, &bar.height, &bar.maximum};
    for (int32_t* field : fields) {
        ExpectComma();
        *field = ReadIntExpr();
    }
    ExpectComma();
    bar.colour = static_cast<int32_t>(ReadColour());
    MarkBar(bar);
    return 0;
}

// Clearing also marks what the bars covered, so the next composition takes them away.
int CommandBarClear() {
    for (BarSlot& bar : Overlays().bars) {
        // Must come before the reset, which wipes the position it needs. The seven values are the
        // six fields `bar` reads plus the colour.
        MarkBar(bar);
        bar = {-1, -1, -1, -1, -1, -1, -1};
    }
    return 0;
}

int CommandPrintNumber() {
    NumberSlot& number = Overlays().numbers[static_cast<size_t>(ReadOverlaySlot("数値表示番号%dは0～99です。"))];
    // As with `bar`, the old and the new place are both marked; the list below has no maximum.
    MarkNumber(number);
    int32_t* fields[] = {&number.value, &number.x, &number.y, &number.width, &number.height};
    for (int32_t* field : fields) {
        ExpectComma();
        *field = ReadIntExpr();
    }
    ExpectComma();
    number.colour = static_cast<int32_t>(ReadColour());
    MarkNumber(number);
    return 0;
}

int CommandPrintNumberClear() {
    for (NumberSlot& number : Overlays().numbers) {
        // Marked while the slot still knows its place, then emptied.
        MarkNumber(number);
        number = {-1, -1, -1, -1, -1, -1};
    }
    return 0;
}

// --- Plug-in results ---

int CommandLayerMessage() {
    const int32_t layer = ReadIntExpr();
    ExpectComma();
    const std::string text = ReadStrExpr();
    // Format works on the UTF-8 text here, since Fatal does the conversion afterwards.
    if (layer < 0 || layer >= kLayerPluginSlotCount) Fatal("エラー", Format("レイヤ番号%dは0～31です。", layer));
    const LayerMessageEntry message = LayerPlugins()[static_cast<size_t>(layer)].message;
    if (!message) Fatal("エラー", "そのレイヤにはメッセージ関数がありません。");
    PluginResults& results = PluginResult();
    // The plug-in writes its number and text straight into the shared results, where they stay for
    // a later `getret`. A return other than 0 has the whole screen redrawn.
    if (CallPlugin(message, text.c_str(), &results.returnValue, results.returnText.data()) != 0) MarkWholeScreen();
    return 0;
}

std::string ReturnedText() {
    const std::array<char, 256>& text = PluginResult().returnText;
    // The length is limited to the buffer, so a plug-in that fills all 256 bytes without a
    // terminator gives 256 characters instead of a read past the end.
    return std::string(text.data(), strnlen(text.data(), text.size()));
}

int CommandGetReturn() {
    ScriptCursor& s = Script();
    // The kind of destination picks the result: an array element or a number variable takes the
    // returned number, a string variable the returned text.
    if (SkipBlanks() == '?') {
        ++s.position;
        ArrayRef element = ReadArrayRef(ArrayRefMode::Element);
        SetArrayElement(element.number, element.subscripts, PluginResult().returnValue);
        return 0;
    }
    const std::optional<VariableRef> destination = TryReadVariableRef();
    if (!destination) Fatal("構文エラー", "getretの第一引数は数字／文字変数／配列です。");
    RequireVariable(*destination);
    if (destination->kind == VariableKind::Number) StoreNumber(destination->number, PluginResult().returnValue);
    else StoreString(destination->number, ReturnedText());
    return 0;
}

// The words on the left are what scripts spell, so a handler can be renamed freely but a word
// cannot.
constexpr CommandRow kGameRows[] = {
    {"delay", CommandDelay},
    {"wait", CommandWait},
    {"spwait", CommandSpriteWait},
    {"resettimer", CommandResetTimer},
    {"waittimer", CommandWaitTimer},
    {"gettimer", CommandGetTimer},
    {"click", CommandClick},
    {"lrclick", CommandLeftRightClick},
    {"clickclear", CommandClickClear},
    {"clickpos", CommandClickPosition},
    {"getmousepos", CommandGetMousePosition},
    {"lr_trap_value", CommandClickTrapValue},
    {"getjoypad", CommandGetJoypad},
    {"movemousecursor", CommandMoveMouseCursor},
    {"minimizewindow", CommandMinimizeWindow},
    {"bar", CommandBar},
    {"barclear", CommandBarClear},
    {"prnum", CommandPrintNumber},
    {"prnumclear", CommandPrintNumberClear},
    {"layermessage", CommandLayerMessage},
    {"getret", CommandGetReturn},
};

}  // namespace

void RegisterWaitCommands() { RegisterCommands(CommandGroup::Game, kGameRows); }

}  // namespace zent
