// Choices: the engine's selection menu and the custom choices a script draws itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/commands/command_families.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/call_stack.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/readers.h"
#include "host/core/script/script_text.h"
#include "host/core/script/variables.h"
#include "host/core/state/history_log.h"
#include "host/graphics/text/text_drawing.h"
#include "host/graphics/text/text_window.h"
#include "host/interaction/button_input.h"
#include "host/interaction/button_list.h"
#include "host/interaction/selection_menu.h"
#include "host/menus/system_menu.h"
#include "host/saves/game_reset.h"
#include "host/saves/save_game.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

constexpr size_t kMaxChoices = 50;
constexpr const char* kCustomSelectionLabel = "customsel";

[[noreturn]] void Fatal(const char* utf8Caption, const std::string& cp932Message) {
    FatalScriptError(SJ(utf8Caption), cp932Message);
}

// The word of the command being run, for its messages.
std::string Word() { return std::string(Dispatcher().currentWord); }

// --- Reading the list ---

enum class ListForm { TextsAndLabels, TextsOnly };

// An empty text drops its entry (the label is still read), so scripts can leave choices out by
// condition. The table holds 50 entries; more are refused rather than written past it.
std::vector<Choice> ReadChoiceList(ListForm form) {
    std::vector<Choice> choices;
    do {
        Choice choice{ReadStrExpr(), {}};
        if (form == ListForm::TextsAndLabels) {
            ExpectComma();
            choice.label = ReadLabel();
        }
        if (choice.text.empty()) continue;
        if (choices.size() >= kMaxChoices)
            Fatal("エラー",
                  Format(SJ("%sの選択肢が多すぎます。選択肢は５０個までです。").c_str(), Word().c_str()));
        choices.push_back(std::move(choice));
    } while (StepOverListComma());
    return choices;
}

const Choice& CustomChoiceAt(int32_t index) {
    const std::vector<Choice>& entries = CustomSelection().entries;
    if (index < 0 || static_cast<size_t>(index) >= entries.size())
        Fatal("エラー", Format(SJ("%sの選択肢番号%dは範囲外です。").c_str(), Word().c_str(), index));
    return entries[static_cast<size_t>(index)];
}

// --- The menu ---

// A menu nobody can answer would wait for ever.
int32_t RunChoiceMenu(const std::vector<Choice>& choices) {
    if (choices.empty())
        Fatal("エラー", Format(SJ("%sに表示できる選択肢がありません。").c_str(), Word().c_str()));
    std::vector<std::string> texts;
    texts.reserve(choices.size());
    for (const Choice& choice : choices) texts.push_back(choice.text);
    const TextWindow& window = TextWin();
    return SelectMenu(MenuLayout::Selection, texts, window.column, window.line);
}

// What the right-click menu did during the choice comes first: its subroutine or a loaded game
// takes over, a reset runs now. Otherwise only a chosen item goes on.
bool ChoiceStands(int32_t chosen) {
    if (Calls().rightClickReturnPending) return false;
    SystemMenuState& menu = SystemMenu();
    if (menu.resetFromMenu) {
        menu.resetFromMenu = false;
        ResetGame();
        return false;
    }
    if (menu.saveLoaded) {
        menu.saveLoaded = false;
        return false;
    }
    return chosen >= 0;
}

void EndChoiceText() {
    ClearTextWindow();
    FlushHistoryLine();
}

// --- Commands ---

int CommandSelect() {
    const std::vector<Choice> choices = ReadChoiceList(ListForm::TextsAndLabels);
    const int32_t chosen = RunChoiceMenu(choices);
    if (!ChoiceStands(chosen)) return 0;
    EndChoiceText();
    JumpToLabel(choices[static_cast<size_t>(chosen)].label);
    return 0;
}

int CommandSelectGosub() {
    const std::vector<Choice> choices = ReadChoiceList(ListForm::TextsAndLabels);
    const int32_t chosen = RunChoiceMenu(choices);
    if (!ChoiceStands(chosen)) return 0;
    PushReturnPosition(Script().position, "gosub文のせいでスタックが溢れました。");
    EndChoiceText();
    JumpToLabel(choices[static_cast<size_t>(chosen)].label);
    return 0;
}

int CommandSelectNumber() {
    const int number = ReadNumberDestination("selnumの第一引数は数値変数です。");
    ExpectComma();
    const int32_t chosen = RunChoiceMenu(ReadChoiceList(ListForm::TextsOnly));
    EndChoiceText();
    if (ChoiceStands(chosen)) StoreNumber(number, chosen);
    return 0;
}

// A save made on the script's selection screen goes back to the `csel`: the screen takes no
// save points of its own until `saveon`.
int CommandCustomSelect() {
    CustomSelection().entries = ReadChoiceList(ListForm::TextsAndLabels);
    SaveGames().savePointsOn = false;
    ShowWholeScreen();
    JumpToLabel(kCustomSelectionLabel);
    return 0;
}

int CommandCustomSelectGoto() {
    const std::string label = CustomChoiceAt(ReadIntExpr()).label;
    EndChoiceText();
    JumpToLabel(label);
    return 0;
}

int CommandGetCustomText() {
    const int number = ReadStringDestination("getcselstrの第一引数は文字変数です。");
    ExpectComma();
    StoreString(number, CustomChoiceAt(ReadIntExpr()).text);
    return 0;
}

int CommandGetCustomLabel() {
    const int number = ReadStringDestination("getcsellabelの第一引数は文字変数です。");
    ExpectComma();
    StoreString(number, "*" + CustomChoiceAt(ReadIntExpr()).label);
    return 0;
}

int CommandGetCustomCount() {
    const int number = ReadNumberDestination("getcselnumの第一引数は数字変数です。");
    StoreNumber(number, static_cast<int32_t>(CustomSelection().entries.size()));
    return 0;
}

// The button covers the text as the button wait draws it: half a pitch per byte along the line.
void SizeToText(ListButton& button, size_t textBytes) {
    const TextWindow& window = TextWin();
    const int64_t along = static_cast<int64_t>(textBytes);
    const int64_t width = window.verticalNow ? window.xPitch : along * window.xPitch / 2;
    const int64_t height = window.verticalNow ? along * window.yPitch / 2 : window.yPitch;
    button.width = Wrap32(width);
    button.height = Wrap32(height);
    button.right = Wrap32(int64_t{button.left} + width - 1);
    button.bottom = Wrap32(int64_t{button.top} + height - 1);
}

int CommandCustomSelectButton() {
    const int32_t index = ReadIntExpr();
    const Choice& choice = CustomChoiceAt(index);
    ListButton button;
    ExpectComma();
    button.number = ReadIntExpr();
    ExpectComma();
    button.left = ReadIntExpr();
    ExpectComma();
    button.top = ReadIntExpr();
    SizeToText(button, choice.text.size());
    button.sourceX = ~index;  // marks the custom choice it shows
    button.choiceText = choice.text;
    AppendListButton(std::move(button));
    return 0;
}

constexpr CommandRow kGameRows[] = {
    {"select", CommandSelect},
    {"selgosub", CommandSelectGosub},
    {"selnum", CommandSelectNumber},
    {"csel", CommandCustomSelect},
    {"cselgoto", CommandCustomSelectGoto},
    {"getcselstr", CommandGetCustomText},
    {"getcsellabel", CommandGetCustomLabel},
    {"getcselnum", CommandGetCustomCount},
    {"cselbtn", CommandCustomSelectButton},
};

}  // namespace

void RegisterSelectionCommands() { RegisterCommands(CommandGroup::Game, kGameRows); }

}  // namespace zent
