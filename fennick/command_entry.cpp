/*
 * Takes one command as comma-separated text and runs the handler its keyword names. RunCommand
 * binds the plug-in, has SplitCommand cut the text into keyword, fields and rest, and Dispatch
 * passes these to the handler with the host's two result pointers. The number readers and
 * WriteReturnText are helpers for handlers; an exception a handler lets through ends up in
 * RunCommand, which shows it as a message with the command's text.
 */
#include "fennick/command_entry.h"

#include <algorithm>
#include <string>

#include "fennick/commands.h"
#include "fennick/plugin_state.h"
#include "include/zent/plugin_entries.h"
#include "platform/system/codepage.h"
#include "platform/system/program_exit.h"
#include "platform/system/sjis_text.h"
#include "platform/widgets/dialog.h"

namespace fennick {
namespace {

using CommandHandler = void (*)(const Command&);

struct CommandRow {
    const char* keyword;
    CommandHandler handler;
};

// Compared in this order, exactly and case-sensitively.
constexpr CommandRow kCommands[] = {
    {"makewindow", CommandMakeWindow},
    {"endwindow", CommandEndWindow},
    {"movemousecursor", CommandMoveMouseCursor},
    {"getmousepos", CommandGetMousePos},
    {"getkey", CommandGetKey},
    {"isborderless", CommandIsBorderless},
    {"changefull", CommandChangeFull},
    {"mousemode", CommandMouseMode},
    {"setmousecursor", CommandSetMouseCursor},
    {"full_hidetaskbar", CommandFullHideTaskbar},
    {"getcommandline", CommandGetCommandLine},
    {"grillo", CommandGrillo},
    {"setcapture", CommandSetCapture},
    {"setlocale", CommandSetLocale},
    {"openfile", CommandOpenFile},
    {"dropfile", CommandDropFile},
    {"choosecolor", CommandChooseColor},
    {"btnwaitmode", CommandButtonWaitMode},
    {"setret", CommandSetReturn},
};

// The part from `position` up to the next comma (or the end); `position` moves past it and
// past the one comma that may follow.
std::string TakeUpToComma(std::string_view text, size_t& position) {
    const size_t comma = std::min(text.find(',', position), text.size());
    std::string part(text.substr(position, comma - position));
    // At the end of the text `position` stays at its size, so further calls return empty parts
    // instead of throwing. "a,,b" gives "a", "" and "b".
    position = comma < text.size() ? comma + 1 : comma;
    return part;
}

// An unknown keyword matches no row and is silently ignored, leaving both results untouched.
void Dispatch(const Command& command) {
    for (const CommandRow& row : kCommands) {
        if (command.parts.keyword == row.keyword) {
            row.handler(command);
            return;
        }
    }
}

void ShowInternalError(std::string_view commandText) {
    std::string text = zent::SJ("ZTFennick呼び出し処理中に何らかの内部エラーが発生しました。\n引数を確認してください。");
    text += "\n----------------------------------\n";
    text += commandText;
    ShowPluginMessage(text);
}

}  // namespace

std::optional<CommandParts> SplitCommand(std::string_view text) {
    const size_t start = text.find_first_not_of(',');
    if (start == std::string_view::npos) return std::nullopt;
    CommandParts parts;
    const size_t firstComma = text.find(',');
    // `rest` keeps its commas for handlers that parse a list themselves:
    // "choosecolor,#FF0000,#00FF00" gives the rest "#FF0000,#00FF00" as well as two separate
    // fields.
    if (firstComma != std::string_view::npos) parts.rest = text.substr(firstComma + 1);
    size_t position = start;
    parts.keyword = TakeUpToComma(text, position);
    for (std::string& field : parts.fields) field = TakeUpToComma(text, position);
    return parts;
}

// Reads leading digits and ignores what follows, so "12px" is 12. Throws std::invalid_argument
// when there is no number and std::out_of_range when it does not fit an int.
int ReadNumber(const std::string& field) { return std::stoi(field, nullptr, 10); }

std::optional<int> ReadOptionalNumber(const std::string& field) {
    try {
        return ReadNumber(field);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

int ReadNumberOr(const std::string& field, int fallback) { return ReadOptionalNumber(field).value_or(fallback); }

void WriteReturnText(char* returnText, std::string_view cp932Text) {
    const std::string_view fitting = platform::SjisPrefix(cp932Text, ZENT_RETURN_TEXT_SIZE - 1);
    // copy returns the number of bytes written, which is where the ending zero goes; the limit
    // above leaves room for it.
    returnText[fitting.copy(returnText, fitting.size())] = '\0';
}

std::vector<std::string_view> CommandKeywords() {
    std::vector<std::string_view> keywords;
    for (const CommandRow& row : kCommands) keywords.push_back(row.keyword);
    return keywords;
}

int RunCommand(const char* commandText, int* returnValue, char* returnText) {
    const std::string_view text = commandText ? commandText : "";
    try {
        EnsureBound();
        std::optional<CommandParts> parts = SplitCommand(text);
        // Empty text or nothing but commas yields no parts, so no handler runs and no error is
        // shown.
        if (parts) Dispatch(Command{text, std::move(*parts), returnValue, returnText});
    } catch (const platform::ProgramExit&) {
        throw;  // a command the host ran for us (`endwindow`) ends the program
    } catch (...) {  // nothing else may unwind into the host, which keeps running
        ShowInternalError(text);
    }
    // The host gets 0 even after an error message; a command's own result travels through
    // `returnValue` and `returnText`.
    return 0;
}

}  // namespace fennick
