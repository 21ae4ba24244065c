// Saving and loading slots, screenshots, file tests, the system menu's actions and the window
// menu's commands as the script reaches them, and the definition commands that shape the
// window menu and the save menus.
#include <algorithm>
#include <array>
#include <string>

#include "host/commands/command_families.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/dispatch/interpreter_state.h"
#include "host/core/engine/app_context.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/readers.h"
#include "host/core/script/variables.h"
#include "host/core/state/input_state.h"
#include "host/core/state/menu_commands.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/surfaces/bmp_io.h"
#include "host/graphics/surfaces/halftone_stretch.h"
#include "host/graphics/text/text_window.h"
#include "host/interaction/selection_menu.h"
#include "host/menus/system_menu.h"
#include "host/menus/window_menu.h"
#include "host/saves/game_reset.h"
#include "host/saves/save_game.h"
#include "host/storage/archives/archives.h"
#include "host/storage/save_folder.h"
#include "platform/system/clock.h"
#include "platform/system/files.h"
#include "platform/system/sjis_text.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"

namespace zent {
namespace {

// Commands here read their arguments from the script in written order and then act on shared
// state: save settings, the system menu, the skip and auto modes, or one kept screenshot. Menu
// actions are reached in two ways: `systemcall` turns a word into an action and runs it at once,
// while the `menu_` commands post a message and pump the queue before and after it. The definition
// commands fill in the settings of the window menu and the save menus. Both sets are registered at
// the end, in separate groups.
constexpr int kMenuCommandPumpPasses = 50;

struct SystemCommandState {
    DIBSurface screenshot;  // `getscreenshot`; no picture when none was taken
};

// The state is built on first use and then lives on, so the commands that take, save and delete a
// screenshot share one picture across calls.
SystemCommandState& SystemCommands() {
    static SystemCommandState state;
    return state;
}

// Being noreturn lets functions with a result, such as SystemCallAction, end on this call without
// a return statement.
[[noreturn]] void Fail(const char* utf8Caption, const char* utf8Message) {
    FatalScriptError(SJ(utf8Caption), SJ(utf8Message));
}

// A '%' destination whose absence is reported under "エラー" rather than as a syntax error.
int ReadCheckedNumberDestination(const char* utf8Message) {
    const std::optional<VariableRef> ref = TryReadVariableRef();
    if (!ref || ref->kind != VariableKind::Number) Fail("エラー", utf8Message);
    // The number is checked here, before the caller goes on to read its remaining arguments.
    RequireNumberVariable(ref->number);
    return ref->number;
}

// --- Saving and loading ---

int CommandRightClickMode() {
    SystemMenu().rightClickEnabled = ReadIntExpr() != 0;
    return 0;
}

int CommandSaveGame() {
    SaveGame(ReadIntExpr());
    return 0;
}

int CommandSaveGameWithText() {
    // The slot is read in a statement of its own because both reads advance through the same
    // script text and C++ does not fix the order in which function arguments are evaluated.
    const int32_t slot = ReadIntExpr();
    ExpectComma();
    SaveGameWithText(slot, ReadStrExpr());
    return 0;
}

// Only a game that was really loaded ends the waits that follow; a missing slot changes nothing.
int CommandLoadGame() {
    if (LoadGame(ReadIntExpr()) == 0) SystemMenu().saveLoaded = true;
    return 0;
}

int CommandSavePoint() {
    MarkSavePoint();
    return 0;
}

// The flag is a template argument so that `saveon` and `saveoff` each get a plain function that
// fits a table row.
template <bool On>
int SetSavePoints() {
    SaveGames().savePointsOn = On;
    return 0;
}

// --- Screenshots ---

int CommandGetScreenshot() {
    const int32_t width = ReadIntExpr();
    ExpectComma();
    const int32_t height = ReadIntExpr();
    DIBSurface& shot = SystemCommands().screenshot;
    // The earlier picture goes first, so if the new surface cannot be created no old picture is
    // left for a later save to write.
    SurfaceReleaseDIB(shot);
    if (SurfaceCreateBlank(shot, width, height)) StretchHalftone(shot, Screens().screen);
    return 0;
}

template <bool Keep>
int SaveScreenshot() {
    DIBSurface& shot = SystemCommands().screenshot;
    SurfaceSaveBMP(shot, ReadStrExpr());
    // `savescreenshot` gives the picture up after writing it, so a second save needs a new
    // `getscreenshot`; `savescreenshot2` keeps it for further saves.
    if (!Keep) SurfaceReleaseDIB(shot);
    return 0;
}

int CommandDeleteScreenshot() {
    SurfaceReleaseDIB(SystemCommands().screenshot);
    return 0;
}

// --- Files ---

int CommandSaveFileExists() {
    const int number = ReadCheckedNumberDestination("savefileexistの第一引数は数字変数です。");
    ExpectComma();
    StoreNumber(number, platform::FileExists(SaveSlotFileName(ReadIntExpr())) ? 1 : 0);
    return 0;
}

// A plain file on disk is tried first, then the ZT2 set if one is open, then the ZTA archives if
// they are enabled; the first hit ends the search.
bool ExistsAnywhere(const std::string& name) {
    if (platform::FileExists(name)) return true;
    if (ZT2SetOpen() && ZT2FindEntry(name)) return true;
    return ZtaArchivesEnabled() && ZTAFindEntry(name).has_value();
}

int CommandFileExists() {
    const int number = ReadCheckedNumberDestination("fileexistの第一引数は数字変数です。");
    ExpectComma();
    StoreNumber(number, ExistsAnywhere(ReadStrExpr()) ? 1 : 0);
    return 0;
}

// --- The system menu's actions ---

struct SystemCallWord {
    std::string_view word;
    int32_t action;
};

constexpr int32_t kAutoModeCall = -100;  // not a menu action: the window menu's auto mode

// The size is written out and must grow with a new word. Too large a size would add blank entries,
// whose empty word would match an empty token and yield action 0.
constexpr std::array<SystemCallWord, 11> kSystemCallWords{{
    {"rmenu", kSystemMenuFromRightClick},
    {"lookback", menu_action::Lookback},
    {"windowerase", menu_action::HideWindow},
    {"load", menu_action::Load},
    {"save", menu_action::Save},
    {"reset", menu_action::Reset},
    {"skip", menu_action::Skip},
    {"savedlg", menu_action::SaveDialog},
    {"loaddlg", menu_action::LoadDialog},
    {"resetdlg", menu_action::ResetByMessageBox},
    {"automode", kAutoModeCall},
}};

int32_t SystemCallAction(const std::string& word) {
    for (const SystemCallWord& entry : kSystemCallWords)
        if (entry.word == word) return entry.action;
    Fail("エラー", "systemcall命令へのパラメータが間違っています。");
}

void DropQueuedLeftReleases() {
    // The loop empties the queue of left-button releases, so a click made before the command is
    // not taken as a choice in the menu it opens.
    while (platform::RemoveMessage(platform::msg::LButtonUp, platform::msg::LButtonUp)) {
    }
}

void RunSystemCall(int32_t action) {
    if (action == kAutoModeCall) {
        // The command is sent here rather than posted, so this path needs no pumping, unlike
        // `menu_automode`.
        SendMenuCommand(menu_command::Auto);
        return;
    }
    // Only this word takes a further argument. Its text is stored before the action runs, and a
    // comma after it is stepped over if present; its absence is no error.
    if (action == menu_action::SaveDialog) {
        SystemMenu().saveDialogText = ReadStrExpr();
        StepOverListComma();
    }
    ExecSystemMenu(action);
}

int CommandSystemCall() {
    DropQueuedLeftReleases();
    RunSystemCall(SystemCallAction(ReadToken()));
    SystemMenuState& menu = SystemMenu();
    if (menu.resetFromMenu) {
        // The request is cleared before the reset runs, so one request leads to one reset.
        menu.resetFromMenu = false;
        ResetGame();
    }
    // `loadgame` leaves this flag set for the waits after it; here it is cleared, so a load made
    // during the menu action does not end them.
    menu.saveLoaded = false;
    return 0;
}

// --- Modes ---

int CommandIsPage() {
    StoreNumber(ReadNumberDestination("ispageの引数は数字変数です。"), TextWin().clickPerPage ? 1 : 0);
    return 0;
}

int CommandIsFull() {
    StoreNumber(ReadNumberDestination("isfullの引数は数字変数です。"), App().fullScreen);
    return 0;
}

int CommandIsSkip() {
    const int number = ReadNumberDestination("isskipの引数は数字変数です。");
    // Auto mode wins when both modes are on: the script gets 2 for auto mode, 1 for skip mode
    // alone and 0 for neither.
    StoreNumber(number, Input().autoMode ? 2 : Interpreter().skipMode ? 1 : 0);
    return 0;
}

int CommandSkipOff() {
    // Both modes are cleared, so `isskip` gives 0 directly afterwards.
    Interpreter().skipMode = false;
    Input().autoMode = false;
    return 0;
}

int CommandReset() {
    ResetGame();
    return 0;
}

// --- Window-menu commands ---

// The command takes effect in the window procedure while the messages after it are pumped.
void PumpBriefly() {
    // Fifty passes with a 1 ms sleep each take at least about 50 ms, even when the queue is empty.
    // The count bounds the pumping, so a steady flow of messages cannot hold the script here.
    for (int i = 0; i < kMenuCommandPumpPasses; ++i) {
        platform::ProcessOneMessage();
        platform::SleepMs(1);
    }
}

template <uint16_t Command>
int SendWindowMenuCommand() {
    // Messages already waiting get their turn before the new command is posted; the second pump
    // then gives the command itself time to be handled.
    PumpBriefly();
    PostMenuCommand(Command);
    PumpBriefly();
    return 0;
}

// --- Definition commands of the window menu ---

int CommandInsertMenu() {
    // This check comes before any argument is read and before the menu is changed.
    RequireResetMenu();
    const std::string text = ReadStrExpr();
    ExpectComma();
    const std::string keyword = ReadToken();
    // The depth is optional: without a comma after the keyword it is 0.
    const int32_t depth = StepOverListComma() ? ReadIntExpr() : 0;
    CustomizeMenu(text, keyword, depth);
    return 0;
}

int CommandKillMenu() {
    KillMenuItem(ReadIntExpr());
    return 0;
}

int CommandVersionText() {
    const std::string versionLine = ReadStrExpr();
    ExpectComma();
    const std::string creditLine = ReadStrExpr();
    SetVersionText(versionLine, creditLine);
    return 0;
}

// --- Definition commands of the save menus ---

int CommandSaveNumber() {
    // A number out of range is not an error: 0 or a negative number becomes 1, and anything above
    // kMaxSaveSlots becomes kMaxSaveSlots.
    SaveMenu().slotCount = std::clamp(ReadIntExpr(), 1, kMaxSaveSlots);
    return 0;
}

int CommandSaveName() {
    SaveMenuSettings& settings = SaveMenu();
    settings.saveTitle = ReadStrExpr();
    ExpectComma();
    settings.loadTitle = ReadStrExpr();
    ExpectComma();
    settings.slotPrefix = ReadStrExpr();
    return 0;
}

int CommandMenuSelectColour() {
    MenuLooks& looks = MenuLook();
    looks.systemHoverColour = ReadColour();
    ExpectComma();
    looks.systemNormalColour = ReadColour();
    ExpectComma();
    // The third colour belongs to the save menu's settings, while the first two go to the system
    // menu's looks.
    SaveMenu().emptySlotColour = ReadColour();
    return 0;
}

int CommandMenuSelectVoice() {
    MenuLooks& looks = MenuLook();
    SaveMenuSettings& settings = SaveMenu();
    // The order of this array is the order of the command's arguments, so moving an entry changes
    // what existing scripts set. The first four go to the system menu's looks, the last three to
    // the save menu's settings.
    std::string* const sounds[] = {&looks.systemOpenSound,   &looks.systemCancelSound, &looks.systemHoverSound,
                                   &looks.systemChooseSound, &settings.slotEmptySound, &settings.yesSound,
                                   &settings.noSound};
    for (size_t i = 0; i < std::size(sounds); ++i) {
        // Commas stand only between the texts, so the seven sounds need six commas and none can be
        // left out.
        if (i > 0) ExpectComma();
        *sounds[i] = ReadStrExpr();
    }
    return 0;
}

constexpr CommandRow kGameRows[] = {
    {"rmode", CommandRightClickMode},
    {"savegame", CommandSaveGame},
    {"savegame2", CommandSaveGameWithText},
    {"loadgame", CommandLoadGame},
    {"savepoint", CommandSavePoint},
    {"saveon", SetSavePoints<true>},
    {"saveoff", SetSavePoints<false>},
    {"getscreenshot", CommandGetScreenshot},
    {"savescreenshot", SaveScreenshot<false>},
    {"savescreenshot2", SaveScreenshot<true>},
    {"deletescreenshot", CommandDeleteScreenshot},
    {"savefileexist", CommandSaveFileExists},
    {"fileexist", CommandFileExists},
    {"systemcall", CommandSystemCall},
    {"ispage", CommandIsPage},
    {"isfull", CommandIsFull},
    {"isskip", CommandIsSkip},
    {"skipoff", CommandSkipOff},
    {"reset", CommandReset},
    {"menu_end", SendWindowMenuCommand<menu_command::End>},
    {"menu_full", SendWindowMenuCommand<menu_command::FullScreen>},
    {"menu_window", SendWindowMenuCommand<menu_command::Windowed>},
    {"menu_click_page", SendWindowMenuCommand<menu_command::ClickPage>},
    {"menu_click_def", SendWindowMenuCommand<menu_command::ClickDefault>},
    {"menu_automode", SendWindowMenuCommand<menu_command::Auto>},
    {"menu_cd_on", SendWindowMenuCommand<menu_command::CdOn>},
    {"menu_cd_off", SendWindowMenuCommand<menu_command::CdOff>},
    {"menu_dwavvol", SendWindowMenuCommand<menu_command::WaveVolume>},
};

constexpr CommandRow kDefineRows[] = {
    {"resetmenu", CommandResetMenu},
    {"insertmenu", CommandInsertMenu},
    {"deletemenu", CommandDeleteMenu},
    {"killmenu", CommandKillMenu},
    {"versionstr", CommandVersionText},
    {"englishdialog", CommandEnglishDialog},
    {"savenumber", CommandSaveNumber},
    {"savename", CommandSaveName},
    {"menuselectcolor", CommandMenuSelectColour},
    {"menuselectvoice", CommandMenuSelectVoice},
};

}  // namespace

void RegisterSystemCommands() {
    // Actions for the running game and set-up commands for the menus are registered under
    // different groups, so a new row must go into the table that matches its use.
    RegisterCommands(CommandGroup::Game, kGameRows);
    RegisterCommands(CommandGroup::Define, kDefineRows);
}

}  // namespace zent
