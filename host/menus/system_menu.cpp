// What a right click opens, and the actions of the right-click menu that scripts and plug-ins
// also run directly: the slot lists with their confirmations, reset, end, skip, the hidden
// text window and the lookback view.
#include "host/menus/system_menu.h"

#include <vector>

#include "host/core/dispatch/dispatcher.h"
#include "host/core/engine/app_context.h"
#include "host/core/engine/engine_state.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/call_stack.h"
#include "host/core/script/script_text.h"
#include "host/core/state/input_state.h"
#include "host/core/state/menu_commands.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/composition/text_layer.h"
#include "host/graphics/layer_plugins.h"
#include "host/graphics/surfaces/screen_state.h"
#include "host/graphics/text/text_drawing.h"
#include "host/graphics/text/text_window.h"
#include "host/graphics/transitions/effect_settings.h"
#include "host/graphics/transitions/picture_ops.h"
#include "host/graphics/transitions/transitions.h"
#include "host/interaction/lookback.h"
#include "host/interaction/selection_menu.h"
#include "host/interaction/waits.h"
#include "host/menus/save_load_menu.h"
#include "host/menus/window_menu.h"
#include "host/saves/save_game.h"
#include "host/sound/sound_services.h"
#include "platform/system/clock.h"
#include "platform/system/sjis_text.h"
#include "platform/widgets/dialog.h"
#include "platform/window/message_box.h"
#include "platform/window/window.h"

namespace zent {
namespace {

constexpr uint32_t kBackdropTint = 0x505050;
constexpr int kFirstKeyboardKey = 0x08;  // below it the mouse buttons, which count as clicks
constexpr int kLastKey = 0xFE;

// Clears the busy flag on every way out, also when a fatal error unwinds through the menu.
class BusyMenu {
public:
    // EndSystemMenu just writes false, so the load and save paths may lower the flag early and the
    // destructor may do it again without harm.
    BusyMenu() { SystemMenu().busy = true; }
    ~BusyMenu() { EndSystemMenu(); }
    BusyMenu(const BusyMenu&) = delete;
    BusyMenu& operator=(const BusyMenu&) = delete;
};

bool Ending() { return Input().ending; }

// ExecSystemMenu takes this copy before an action draws over the game. The redraws below all start
// from it, so it must not be taken again while a menu or question is on the screen.
void SaveGameScreen() { SaveScreenState(Screens().screen, TextLayer().coverage); }

// The copy goes straight to the window, with no composition and no transition, unlike
// RestoreGameScreen.
void PutSavedPictureBack() {
    RestoreScreenState(Screens().screen, TextLayer().coverage);
    ShowScreenSurface();
}

// The game as it stood before the menu: the saved text layer over a fresh composition.
void RestoreGameScreen() {
    RestoreScreenState(Screens().screen, TextLayer().coverage);
    ComposeScreen(nullptr);
    RunTransition("", kEffectInstant, 0, nullptr);
}

// The slot lists and questions of the menu go over the game picture, darkened.
void ShowDarkenedBackdrop() {
    // Starting from the saved picture keeps the tint from adding up: SaveOrLoad comes here twice
    // per round, once for the list and once for the question.
    RestoreScreenState(Screens().screen, TextLayer().coverage);
    CopyArea(Screens().newPicture, Screens().screen, WholeScreen());
    TintScreen(kBackdropTint);
    RunTransition("", kEffectInstant, 0, nullptr);
}

void ShowBlackScreen() {
    SurfaceFillRect(Screens().newPicture, 0, 0, 0, Screen().width, Screen().height);
    RunTransition("", kEffectInstant, 0, nullptr);
}

// --- What a right click opens besides the menu ---

void CallRightClickSubroutine() {
    CallStack& calls = Calls();
    calls.rightClickReturnPending = 1;
    // The current script position is handed over with the label. The message is the error text for
    // a call stack that has no room left.
    CallSubroutine(Script().position, SystemMenu().rightClickLabel, "rgosub処理のせいでスタックが溢れました。");
}

// --- The actions ---

enum class After { Stop, ShowMenuAgain };

// The high bit means the key is down at this moment. The other bits are masked off, so an earlier
// press that was already released does not count.
bool AnyKeyHeld() {
    for (int key = kFirstKeyboardKey; key <= kLastKey; ++key)
        if (platform::AsyncKeyState(key) & 0x8000) return true;
    return false;
}

// Input left over from choosing the menu item is dropped first, or that same click would end the
// wait at once. The flags are cleared again afterwards so that the closing click is not also taken
// as a click on the game.
void WaitForClickOrKey() {
    DropQueuedClicksAndCharacters();
    Clicks().leftClick = 0;
    Clicks().rightClick = 0;
    // Clicks arrive as flags set while messages are processed, keys are polled directly. The loop
    // has to pump messages itself, and the sleep keeps it from taking a whole processor core.
    while (!WaitInterrupted() && !Clicks().leftClick && !Clicks().rightClick && !AnyKeyHeld()) {
        platform::ProcessOneMessage();
        UpdateAnimation();
        platform::SleepMs(1);
    }
    Clicks().leftClick = 0;
    Clicks().rightClick = 0;
}

// The picture without the text window until the player clicks or presses a key.
void ShowPictureWithoutWindow() {
    CompositionState& composition = Composition();
    RestoreScreenState(Screens().screen, TextLayer().coverage);
    // The old value is remembered rather than assumed true, since the window may already have been
    // hidden when the action was chosen.
    const bool windowShown = composition.textWindowShown;
    composition.textWindowShown = false;
    // The flag stays up through the wait because UpdateAnimation runs there too. It must be down
    // again before the second ComposeScreen, which brings the normal picture back.
    composition.windowHiddenCompose = true;
    ComposeScreen(nullptr);
    RunTransition("", kEffectInstant, 0, nullptr);
    WaitForClickOrKey();
    composition.windowHiddenCompose = false;
    composition.textWindowShown = windowShown;
    ComposeScreen(nullptr);
    RunTransition("", kEffectInstant, 0, nullptr);
}

// The label goes in as an argument and not as part of the format, so a percent sign in a script's
// prefix is printed as it is.
std::string SlotQuestion(bool saveMode, const std::string& label) {
    const std::string format = saveMode ? SJ("%sにセーブします。よろしいですか？") : SJ("%sをロードします。よろしいですか？");
    return Format(format.c_str(), label.c_str());
}

// The list counts slots from 0 and the save functions from 1, so the first line, slot 0, loads
// save 1. A result other than 0 means nothing was loaded, and the game behind the menu is shown
// again.
void LoadChosenSlot(int32_t slot) {
    EndSystemMenu();
    if (LoadGame(slot + 1) != 0) {
        RestoreGameScreen();
        return;
    }
    SystemMenu().saveLoaded = true;
    ComposeScreen(nullptr);  // the loaded game's picture, not the one the menu opened over
    RunTransition("", kEffectInstant, 0, nullptr);
}

// As when loading, the busy flag is lowered before the save code runs, and slot 0 becomes save 1.
void SaveChosenSlot(int32_t slot) {
    EndSystemMenu();
    SaveGame(slot + 1);
    RestoreGameScreen();
}

// One round is the list and then the question. Answering No or cancelling the question leads back
// to the list, cancelling the list leaves the menu, and Yes carries the action out and leaves.
void SaveOrLoad(bool saveMode) {
    while (true) {
        ShowDarkenedBackdrop();
        std::string label;
        const int32_t slot = SaveLoadMenu(saveMode, label);
        if (Ending()) return;
        if (slot == kNoSlotChosen) {
            RestoreGameScreen();
            return;
        }
        ShowDarkenedBackdrop();
        const int32_t answer = YesNoMenu(SlotQuestion(saveMode, label));
        // An ending program also answers kAnswerCancelled. Without this test the loop would take
        // that for a No and open the list again.
        if (Ending()) return;
        if (answer != kAnswerYes) continue;
        if (saveMode) SaveChosenSlot(slot);
        else LoadChosenSlot(slot);
        return;
    }
}

// The game is not reset here: the sound stops and a flag is raised. ConfirmOnBlackScreen still
// redraws the current game after this call, so its state has to stay whole until then.
void RequestResetFromMenu() {
    StopAllSound(true);
    SystemMenu().resetFromMenu = true;
}

// Going back to the menu makes sense just for a right click. A script or plug-in that ran the
// action directly has no menu open, so a No puts the game screen back instead.
After ConfirmOnBlackScreen(int32_t action, bool fromRightClick) {
    ShowBlackScreen();
    const bool reset = action == menu_action::Reset;
    const int32_t answer = YesNoMenu(reset ? SJ("リセットします。よろしいですか？") : SJ("終了します。よろしいですか？"));
    if (Ending()) return After::Stop;
    if (answer != kAnswerYes) {
        if (fromRightClick) return After::ShowMenuAgain;
        RestoreGameScreen();
        return After::Stop;
    }
    if (!reset) {
        // The plug-ins are finalised first because EndWithWindow is counted on not to return: the
        // lines after this block are the reset path.
        FinalizeLayerPlugins();
        EndWithWindow(0);
    }
    RequestResetFromMenu();
    RestoreGameScreen();
    return After::Stop;
}

void ResetByMessageBox() {
    // The texts are read at the moment of asking, so `englishdialog` changes this box as well.
    const WindowMenuState& texts = WindowMenuSettings();
    const platform::MessageBoxAnswer answer = platform::ShowMessageBox(
        texts.resetText, texts.resetCaption, platform::MessageBoxButtons::YesNo, platform::MessageBoxIcon::Question);
    if (answer == platform::MessageBoxAnswer::Yes) RequestResetFromMenu();
}

// The small save or load dialog: the script's text, and OK or Cancel to close it.
void RunSaveLoadDialog(bool saveMode) {
    constexpr int kTextLabel = 1000;
    platform::Dialog dialog(saveMode ? SJ("セーブメニュー") : SJ("ロードメニュー"), 240, 96);
    dialog.AddLabel(kTextLabel, {12, 12, 216, 36}, saveMode ? SystemMenu().saveDialogText : std::string());
    dialog.AddButton(platform::kDialogOk, {24, 60, 88, 24}, saveMode ? SJ("セーブ") : SJ("ロード"));
    dialog.AddButton(platform::kDialogCancel, {128, 60, 88, 24}, SJ("キャンセル"));
    dialog.RunModal();
}

// Each action leaves the screen in order itself, as the callers draw nothing after After::Stop.
After RunAction(int32_t action, bool fromRightClick) {
    switch (action) {
        case menu_action::Lookback:
            PutSavedPictureBack();
            LookbackView();
            return After::Stop;
        case menu_action::HideWindow: ShowPictureWithoutWindow(); return After::Stop;
        case menu_action::Load:
        case menu_action::Save: SaveOrLoad(action == menu_action::Save); return After::Stop;
        case menu_action::Reset:
        case menu_action::End: return ConfirmOnBlackScreen(action, fromRightClick);
        case menu_action::Skip:
            // The command is sent, not posted, so it has been handled before the game screen is
            // drawn again.
            SendMenuCommand(menu_command::Skip);
            RestoreGameScreen();
            return After::Stop;
        case menu_action::SaveDialog:
        case menu_action::LoadDialog:
            RunSaveLoadDialog(action == menu_action::SaveDialog);
            RestoreGameScreen();
            return After::Stop;
        case menu_action::ResetByMessageBox:
            // The message box is a window of its own, so the game picture goes back first and is
            // what the player sees behind it.
            RestoreGameScreen();
            ResetByMessageBox();
            return After::Stop;
        // An action id without a case of its own closes the menu and clears the text window.
        default:
            RestoreGameScreen();
            ClearTextWindow();
            TextWin().skipToPageEnd = false;
            return After::Stop;
    }
}

std::vector<std::string> ItemTexts() {
    std::vector<std::string> texts;
    for (const SystemMenuItem& item : SystemMenu().items) texts.push_back(item.text);
    return texts;
}

// The menu itself, shown again after a question answered No.
int RunMenuFromRightClick() {
    const std::vector<std::string> texts = ItemTexts();
    while (true) {
        // A question answered No leaves a black screen behind, so the saved picture is put back
        // before the menu is drawn again.
        PutSavedPictureBack();
        const int32_t chosen = SelectMenu(MenuLayout::SystemMenu, texts, 0, 0);
        if (Ending()) return 0;
        // A negative result is a cancelled menu. The upper bound guards the index into the items
        // below.
        if (chosen < 0 || static_cast<size_t>(chosen) >= texts.size()) {
            RestoreGameScreen();
            return kMenuCancelled;
        }
        if (RunAction(SystemMenu().items[static_cast<size_t>(chosen)].action, true) == After::Stop) return 1;
    }
}

// A menu without items (no `rmenu`) has nothing to offer, nor a subroutine mode without the
// label `rgosub` gives it.
bool OpensOnRightClick(const SystemMenuState& menu) {
    if (menu.rightClickMode == kRightClickSystemMenu && menu.items.empty()) return false;
    if (menu.rightClickMode == kRightClickSubroutine && menu.rightClickLabel.empty()) return false;
    return menu.rightClickMode != kRightClickNothing && menu.rightClickEnabled;
}

}  // namespace

void EndSystemMenu() { SystemMenu().busy = false; }

// Returns 0 when nothing opens or the program ends during the menu, 1 after an action or a
// subroutine call, kMenuCancelled when the player leaves the menu, and LookbackView's own result
// in lookback mode. The right-click settings are not asked when an action is run directly.
int ExecSystemMenu(int32_t action) {
    SystemMenuState& menu = SystemMenu();
    const bool rightClick = action == kSystemMenuFromRightClick;
    if ((rightClick && !OpensOnRightClick(menu)) || menu.busy) return 0;
    // Made after the busy test on purpose: a refused call must not run the destructor, which would
    // lower the flag of the menu that is already open.
    BusyMenu busy;
    if (rightClick && menu.rightClickMode == kRightClickSubroutine) {
        CallRightClickSubroutine();
        return 1;
    }
    if (rightClick && menu.rightClickMode == kRightClickLookback) return LookbackView();
    SaveGameScreen();
    if (rightClick) return RunMenuFromRightClick();
    // With false for the right click the answer cannot be ShowMenuAgain, so the result needs no
    // look.
    RunAction(action, false);
    return 1;
}

}  // namespace zent
