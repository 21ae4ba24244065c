// Button definitions of the btnwait family, the button waits and the `bexec` table.
#include <algorithm>
#include <optional>
#include <string>

#include "host/commands/command_families.h"
#include "host/commands/picture_arguments.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/call_stack.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/destinations.h"
#include "host/core/script/readers.h"
#include "host/core/script/script_text.h"
#include "host/core/script/variables.h"
#include "host/core/state/input_state.h"
#include "host/graphics/picture_steps.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/graphics/surfaces/sprite_tables.h"
#include "host/graphics/text/text_buttons.h"
#include "host/interaction/button_input.h"
#include "host/interaction/button_list.h"
#include "host/interaction/button_table.h"
#include "host/interaction/button_waits.h"
#include "platform/system/ascii_text.h"
#include "platform/system/sjis_text.h"
#include "platform/window/messages.h"

namespace zent {
namespace {

// Two separate button systems are driven from here. The first is a list in ButtonList(), filled by
// the definition commands, tuned by flags and numbers in its defs, and consumed by the btnwait
// family, which stores the outcome in a script number variable. The second is the table that
// AddButton fills and ButtonExec runs, whose outcome is a word that can go to string and number
// variables alike. Handlers read their arguments in script order and leave the cursor after them,
// even when a sprite turns out not to be usable. A last part looks ahead in the script from the
// current return position without moving the cursor for its caller.
[[noreturn]] void Fatal(const char* utf8Caption, const std::string& utf8Message) {
    FatalScriptError(SJ(utf8Caption), SJ(utf8Message));
}

ButtonDefinitions& Defs() { return ButtonList().defs; }

// ---- the btnwait family's buttons ----

// `btndef "tag"` loads the button image, `btndef ""` frees it, `btndef clear` leaves it.
int CommandButtonDefine() {
    ScriptCursor& s = Script();
    // A leading letter may begin `clear` or some other string expression. ReadToken has moved the
    // cursor by the time that is known, so the start is kept to go back and read the argument
    // again as an expression.
    const int32_t start = s.position;
    const bool clearOnly = IsAsciiLetter(SkipBlanks()) && ReadToken() == "clear";
    if (!clearOnly) s.position = start;
    const std::string tag = clearOnly ? std::string() : ReadStrExpr();
    // The argument is read in full before the reset, so its evaluation still sees the old list.
    ResetButtonList();
    if (clearOnly) return 0;
    if (tag.empty())
        SurfaceReleaseDIB(ButtonList().image);
    else
        LoadSurfaceImage(ButtonList().image, tag);
    return 0;
}

int CommandButton() {
    ListButton button;
    button.number = ReadIntExpr();
    // The order of this array is the order of the script's arguments; moving an entry changes the
    // command's syntax.
    int32_t* fields[] = {&button.left, &button.top, &button.width, &button.height, &button.sourceX, &button.sourceY};
    for (int32_t* field : fields) {
        ExpectComma();
        *field = ReadIntExpr();
    }
    // The right and bottom edges are inclusive: left 100 and width 50 give right 149. Adding in 64
    // bits keeps large script values from overflowing before Wrap32.
    button.right = Wrap32(int64_t{button.left} + button.width - 1);
    button.bottom = Wrap32(int64_t{button.top} + button.height - 1);
    AppendListButton(std::move(button));
    return 0;
}

enum class SpriteTest { InUse, InUseWithCells, None };

// The cell test only turns away a count of exactly 1, and it looks at the surface only once the
// sprite is known to be in use.
bool SpritePasses(int sprite, SpriteTest test) {
    switch (test) {
    case SpriteTest::InUse: return SpriteInUse(sprite);
    case SpriteTest::InUseWithCells:
        return SpriteInUse(sprite) && Sprites().surfaces[static_cast<size_t>(sprite)].cellCount != 1;
    case SpriteTest::None: return true;
    }
    // Reached only by a value outside the enumerators; such a test fails.
    return false;
}

// Both arguments are read before the test, so a sprite that fails it is passed over quietly and
// the script goes on after the statement.
template <SpriteTest test>
int CommandSpriteButton() {
    const int sprite = ReadSpriteNumber();
    ExpectComma();
    const int32_t number = ReadIntExpr();
    if (SpritePasses(sprite, test)) AppendListButton(ButtonOverSprite(sprite, number, SpriteButtonSource(sprite)));
    return 0;
}

// `spbtn2` puts a button again where the same number stood.
int CommandSpriteButtonInPlace() {
    const int sprite = ReadSpriteNumber();
    ExpectComma();
    const int32_t number = ReadIntExpr();
    ListButton button = ButtonOverSprite(sprite, number, SpriteButtonSource(sprite));
    std::vector<ListButton>& entries = Defs().entries;
    // Finds the first entry with the number. The new button takes over its slot whole, so the
    // order of the list and its length stay as they were; further entries with the same number are
    // not touched.
    auto same = std::find_if(entries.begin(), entries.end(), [&](const ListButton& b) { return b.number == number; });
    if (same == entries.end())
        AppendListButton(std::move(button));
    else
        *same = std::move(button);
    return 0;
}

constexpr int32_t kOffScreenLeft = 999;  // a deleted button no longer answers

int CommandDeleteButton() {
    const int32_t number = ReadIntExpr();
    // Goes through the whole list, as several entries may share a number. The right edge is kept,
    // so a button from 100 to 149 becomes one from 999 to 149, a span no x lies in. The entry
    // itself stays and still counts for btncancel.
    for (ListButton& button : Defs().entries)
        if (button.number == number) button.left = kOffScreenLeft;
    return 0;
}

// Drops buttons from the end of the list, the last added first. With 5 entries, an argument of 2
// keeps 3, and 9 gives -4, which is clamped to 0. A negative argument is clamped to the present
// size, so the list never grows here.
int CommandButtonCancel() {
    std::vector<ListButton>& entries = Defs().entries;
    const int64_t kept = static_cast<int64_t>(entries.size()) - ReadIntExpr();
    entries.resize(static_cast<size_t>(std::clamp<int64_t>(kept, 0, static_cast<int64_t>(entries.size()))));
    return 0;
}

// The field is a template argument, so one body serves each command that stores a single number;
// kGameRows names the field.
template <int32_t ButtonDefinitions::*field>
int CommandSetNumber() {
    Defs().*field = ReadIntExpr();
    return 0;
}

// Reads no argument and can only switch its flag on.
template <bool ButtonDefinitions::*flag>
int CommandSetFlag() {
    Defs().*flag = true;
    return 0;
}

int CommandExtendedDefault() {
    Defs().defaultExtendedSpec = ReadStrExpr();
    return 0;
}

// Writes the same field as btndown, so whichever of the two ran last decides the mode.
int CommandButtonDownOverNothing() {
    Defs().buttonDownMode = kButtonDownOverNothing;
    return 0;
}

// This switch and the function key one live in Input() rather than in the button definitions,
// which is why they cannot use CommandSetFlag.
int CommandGetEnter() {
    Input().enterReported = true;
    return 0;
}

int CommandGetFunction() {
    Input().functionKeysReported = true;
    return 0;
}

int CommandEscOutCursor() {
    ButtonDefinitions& defs = Defs();
    defs.escMovesPointer = true;
    defs.escPointerX = ReadIntExpr();
    ExpectComma();
    defs.escPointerY = ReadIntExpr();
    return 0;
}

int CommandGetMouseOver() {
    ButtonDefinitions& defs = Defs();
    defs.mouseOverLow = ReadIntExpr();
    ExpectComma();
    defs.mouseOverHigh = ReadIntExpr();
    return 0;
}

// The exbtn pair. The spec is read before either test may return, so a skipped sprite leaves the
// cursor at the end of the statement. With cellCheck a sprite needs at least 2 cells.
template <bool cellCheck>
int CommandExtendedButton() {
    const int sprite = ReadSpriteNumber();
    ExpectComma();
    const int32_t number = ReadIntExpr();
    ExpectComma();
    std::string spec = ReadStrExpr();
    if (!SpriteInUse(sprite)) return 0;
    if (cellCheck && Sprites().surfaces[static_cast<size_t>(sprite)].cellCount < 2) return 0;
    ListButton button = ButtonOverSprite(sprite, number, ExtendedButtonSource(sprite));
    button.spec = std::move(spec);
    AppendListButton(std::move(button));
    return 0;
}

// Gives the spec to every text button with this id; when none has it, nothing changes and no error
// is raised.
int CommandTextExtendedButton() {
    const int32_t number = ReadIntExpr();
    ExpectComma();
    const std::string spec = ReadStrExpr();
    for (TextButton& button : TextButtons().entries)
        if (button.id == number) button.spec = spec;
    return 0;
}

// ---- the button waits ----

struct WaitKind {
    bool textWait;
    bool selectWait;
    // Whether a result of 1 or more also frees the button image and empties the list.
    bool emptiesOnChoice;
    const char* argumentError;
};

// These are passed to CommandButtonWait as reference template arguments, so they must remain
// objects with static storage, as they are at namespace scope.
constexpr WaitKind kButtonWait{false, false, true, "btnwaitの第一引数は数字変数です。"};
constexpr WaitKind kButtonWaitKeepingList{false, false, false, "btnwaitの第一引数は数字変数です。"};
constexpr WaitKind kTextButtonWait{true, false, false, "textbtnwaitの第一引数は数字変数です。"};
constexpr WaitKind kSelectButtonWait{true, true, false, "textbtnwaitの第一引数は数字変数です。"};

template <const WaitKind& kind>
int CommandButtonWait() {
    // The destination is parsed before the wait but only checked by RequireNumberVariable after
    // it, just before the store.
    const int number = ReadVariableNumber('%', VariableNumberSyntax::Term, kind.argumentError);
    // Both flags are written on each call, so the kind of an earlier wait does not carry over into
    // this one.
    ButtonList().textWait = kind.textWait;
    ButtonList().selectWait = kind.selectWait;
    const int32_t result = ButtonWait();
    RequireNumberVariable(number);
    StoreNumber(number, result);
    // A result of 0 or below keeps the list and the image, so a script can loop back to btnwait
    // with the same buttons. After a choice it has to define them anew, unless it used btnwait2.
    if (kind.emptiesOnChoice && result >= 1) {
        SurfaceReleaseDIB(ButtonList().image);
        Defs().entries.clear();
    }
    return 0;
}

// Does not wait at all: it empties the text buttons and reports 0 at once.
int CommandTextButtonsGone() {
    const int number = ReadNumberDestination("tbtnwaitの第一引数は数字変数です。");
    TextButtons().entries.clear();
    StoreNumber(number, 0);
    return 0;
}

// Time and mode are set together, so a later command of this family replaces both. The btntime and
// btntimer rows share one mode, and btntime2 has its own.
template <int32_t mode>
int CommandButtonTime() {
    Defs().timeoutMs = ReadIntExpr();
    Defs().timeoutMode = mode;
    return 0;
}

int CommandGetButtonTimer() {
    StoreNumber(ReadNumberDestination("getbtntimerの第一引数は数字変数です。"), ButtonList().lastWaitMs);
    return 0;
}

int CommandGetTextButtonString() {
    const int number = ReadStringDestination("gettextbtnstrの第１引数は文字変数です。");
    ExpectComma();
    const int32_t id = ReadIntExpr();
    const std::vector<TextButton>& buttons = TextButtons().entries;
    // The first button with the id wins; an id nobody has gives an empty string instead of an
    // error.
    auto found = std::find_if(buttons.begin(), buttons.end(), [&](const TextButton& b) { return b.id == id; });
    StoreString(number, found == buttons.end() ? std::string() : found->label);
    return 0;
}

int CommandTextButtonsOff() {
    Defs().textButtonMode = false;
    return 0;
}

// Samples the left button at this moment and does not look at recorded clicks.
int CommandIsDown() {
    const int number = ReadNumberDestination("isdownの引数は数字変数です。");
    StoreNumber(number, IsKeyDown(platform::vk::LButton) ? 1 : 0);
    return 0;
}

// ---- the `bexec` table ----

int CommandButtonClear() {
    ClearButtons();
    return 0;
}

int CommandButtonTransparent() {
    SetButtonTransparentHit();
    return 0;
}

int CommandButtonLeftHeld() {
    SetButtonLeftHeld();
    return 0;
}

int CommandButtonCursorKeys() {
    SetButtonCursorKeys();
    return 0;
}

constexpr int32_t kClickCellFrom = 3;  // a sprite with a third cell shows it as it is chosen

// Takes either three specs or none. Without them sprite 7 gets "P7,0" as normal and "P7,1" as
// hover, plus "P7,2" as click if it has 3 cells or more; with 2 cells the click spec stays empty.
int CommandButtonSprite() {
    const int sprite = ReadSpriteNumber();
    std::string normal, hover, click;
    if (StepOverListComma()) {
        normal = ReadStrExpr();
        ExpectComma();
        hover = ReadStrExpr();
        ExpectComma();
        click = ReadStrExpr();
    } else {
        normal = Format("P%d,0", sprite);
        hover = Format("P%d,1", sprite);
        if (Sprites().surfaces[static_cast<size_t>(sprite)].cellCount >= kClickCellFrom)
            click = Format("P%d,2", sprite);
    }
    // Tested only now, so that the optional specs are consumed for an unused sprite as well.
    if (SpriteInUse(sprite)) AddButton(sprite, std::move(normal), std::move(hover), std::move(click));
    return 0;
}

int CommandButtonDefaultSpec() {
    SetButtonDefImage(ReadStrExpr());
    return 0;
}

int CommandButtonTimeout() {
    SetButtonTimeout(ReadIntExpr());
    // Without a second argument this passes false, so a plain `btime 500` also turns off what an
    // earlier `btime 500,1` turned on.
    SetButtonTimeoutWaitsForMusic(StepOverListComma() && ReadIntExpr() != 0);
    return 0;
}

// "S12" gives 12; any other word -1.
int32_t ChosenNumber(const std::string& result) {
    // Asks for a digit right after the S, so that "S" alone or another word beginning with S is
    // not taken for a choice.
    const bool chosen = result.size() >= 2 && result[0] == 'S' && result[1] >= '0' && result[1] <= '9';
    return chosen ? LeadingInteger(std::string_view(result).substr(1)) : -1;
}

// The first destination is parsed before the buttons run and the rest after. For `bexec $1,%2` and
// the result "S12", string variable 1 gets "S12" and number variable 2 gets 12.
int CommandButtonExec() {
    std::optional<std::string> result;
    do {
        const std::optional<VariableRef> destination = TryReadVariableRef();
        if (!destination) Fatal("構文エラー", "bexecの引数は文字変数か数値変数です。");
        // The optional makes ButtonExec run once only; later destinations in the list reuse its
        // result.
        if (!result) result = ButtonExec();
        RequireVariable(*destination);
        if (destination->kind == VariableKind::String)
            StoreString(destination->number, *result);
        else
            StoreNumber(destination->number, ChosenNumber(*result));
    } while (StepOverListComma());
    return 0;
}

// ---- look-ahead ----

void SkipCommentLines() {
    ScriptCursor& s = Script();
    // The inner loop stops at the newline and leaves it to the next SkipWhite. Stopping at the
    // terminator as well ends the scan when a comment is the last thing in the script.
    while (SkipWhite() == ';') {
        while (s.Current() != '\n' && s.Current() != '\0') ++s.position;
    }
}

// Whether the statement at `position` is a `csel`.
bool CselAt(int32_t position) {
    ScriptCursor& s = Script();
    // The readers work on the one shared cursor, so it is moved for the look-ahead and must be put
    // back before returning.
    const int32_t saved = s.position;
    s.position = position;
    SkipCommentLines();
    const char c = s.Current();
    // Testing the first letter means ReadToken runs only where a word beginning with c can stand.
    const bool csel = (c == 'c' || c == 'C') && ReadToken() == "csel";
    s.position = saved;
    return csel;
}

// Outside any subroutine, or under a `for` frame, there is no return position to look at.
int CommandNextCsel() {
    if (SkipBlanks() != '%') Fatal("エラー", "nextcsel命令の第一パラメータは数字変数です。");
    // Steps over the % so that ReadIntTerm yields the variable's number, 12 for `%12`, rather than
    // its content.
    ++Script().position;
    const int number = ReadIntTerm();
    RequireNumberVariable(number);
    const CallStack& calls = Calls();
    // The innermost frame is the last entry in use: at depth 2 that is entries[1]. Depth 0 gives
    // -1, which the next test turns into 0.
    const int32_t top = calls.depth > 0 ? calls.entries[static_cast<size_t>(calls.depth - 1)] : -1;
    // The range is checked before CselAt, which would otherwise place the cursor outside the
    // script.
    StoreNumber(number, top >= 0 && top < Script().length && CselAt(top) ? 1 : 0);
    return 0;
}

// Words may share a handler: spbtn and existspbtn are the same command here. The template
// arguments hold all that sets one variant apart from another.
constexpr CommandRow kGameRows[] = {
    {"btndef", CommandButtonDefine},
    {"btn", CommandButton},
    {"spbtn", CommandSpriteButton<SpriteTest::InUse>},
    {"existspbtn", CommandSpriteButton<SpriteTest::InUse>},
    {"cellcheckspbtn", CommandSpriteButton<SpriteTest::InUseWithCells>},
    {"spbtn2", CommandSpriteButtonInPlace},
    {"delbtn", CommandDeleteButton},
    {"exbtn_d", CommandExtendedDefault},
    {"btnarea", CommandSetNumber<&ButtonDefinitions::areaLine>},
    {"btndown", CommandSetNumber<&ButtonDefinitions::buttonDownMode>},
    {"btn0down", CommandButtonDownOverNothing},
    {"spclclk", CommandSetFlag<&ButtonDefinitions::spaceIsNoCode>},
    {"maskbtn", CommandSetNumber<&ButtonDefinitions::maskValue>},
    {"btncancel", CommandButtonCancel},
    {"getpageup", CommandSetFlag<&ButtonDefinitions::pageUpKey>},
    {"getpage", CommandSetFlag<&ButtonDefinitions::pageKeys>},
    {"getinsert", CommandSetFlag<&ButtonDefinitions::insertKey>},
    {"getzxc", CommandSetFlag<&ButtonDefinitions::zxcKeys>},
    {"getcursor", CommandSetFlag<&ButtonDefinitions::cursorKeys>},
    {"getfunction", CommandGetFunction},
    {"gettab", CommandSetFlag<&ButtonDefinitions::tabKey>},
    {"getenter", CommandGetEnter},
    {"getskipoff", CommandSetFlag<&ButtonDefinitions::skipOffReport>},
    {"getmclick", CommandSetFlag<&ButtonDefinitions::middleClick>},
    {"usecursortoselect", CommandSetFlag<&ButtonDefinitions::cursorToSelect>},
    {"escoutcursor", CommandEscOutCursor},
    {"getmouseover", CommandGetMouseOver},
    {"adhock_btndowncutx", CommandSetNumber<&ButtonDefinitions::cutX>},
    {"exbtn", CommandExtendedButton<false>},
    {"cellcheckexbtn", CommandExtendedButton<true>},
    {"textexbtn", CommandTextExtendedButton},
    {"isdown", CommandIsDown},
    {"btnwait", CommandButtonWait<kButtonWait>},
    {"btnwait2", CommandButtonWait<kButtonWaitKeepingList>},
    {"textbtnwait", CommandButtonWait<kTextButtonWait>},
    {"selectbtnwait", CommandButtonWait<kSelectButtonWait>},
    {"tbtnwait", CommandTextButtonsGone},
    {"btntime", CommandButtonTime<kTimeoutMode>},
    {"btntimer", CommandButtonTime<kTimeoutMode>},
    {"btntime2", CommandButtonTime<kTimeoutAfterVoiceMode>},
    {"getbtntimer", CommandGetButtonTimer},
    {"gettextbtnstr", CommandGetTextButtonString},
    {"textbtnoff", CommandTextButtonsOff},
    {"bclear", CommandButtonClear},
    {"btrans", CommandButtonTransparent},
    {"bdown", CommandButtonLeftHeld},
    {"bcursor", CommandButtonCursorKeys},
    {"bsp", CommandButtonSprite},
    {"bdef", CommandButtonDefaultSpec},
    {"btime", CommandButtonTimeout},
    {"bexec", CommandButtonExec},
    {"nextcsel", CommandNextCsel},
};

}  // namespace

void RegisterButtonCommands() { RegisterCommands(CommandGroup::Game, kGameRows); }

}  // namespace zent
