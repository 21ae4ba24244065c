// The dialogs a game opens through the plug-in: the text-file chooser of `openfile`, the
// file and folder choosers of `selectfile` and `selectfolder`, and the colour chooser of both
// `choosecolor`s. They are drawn over the game window, which stands for the plug-in's own
// window as their owner.
//
// A chosen name is the real Linux path as code page 932 text with '/' between components
// ("/home/player/game/save/a.txt"), which the engine's file commands and this plug-in's
// file functions open as it is.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fennick/colour_list.h"
#include "fennick/commands.h"
#include "fennick/lua_functions.h"
#include "fennick/plugin_state.h"
#include "include/zent/plugin_entries.h"
#include "platform/system/codepage.h"
#include "platform/system/sjis_text.h"
#include "platform/widgets/colour_chooser.h"
#include "platform/widgets/dialog.h"
#include "platform/widgets/file_chooser.h"

namespace fennick {
namespace {

constexpr size_t kFilterLimit = 511;          // the filter buffer of `selectfile`, less its end
constexpr size_t kFileResultLimit = 6999;     // its file-name buffer, less the end
constexpr size_t kReturnTextLimit = ZENT_RETURN_TEXT_SIZE - 1;

// A path cut to fit would name another file, so a choice that does not fit is refused and
// the chooser stays open for a shorter one.
bool FitsOrSaysSo(const std::string& result, size_t limit) {
    if (result.size() <= limit) return true;
    ShowPluginMessage(zent::SJ("選んだファイルのパスが長すぎます。"));
    return false;
}

// "folder<a.txt|b.txt>": the folder, then the names between angle brackets.
std::string ManyFilesText(const platform::FileChoice& choice) {
    std::string text = choice.folder + "<";
    for (size_t i = 0; i < choice.names.size(); ++i) text += (i > 0 ? "|" : "") + choice.names[i];
    return text + ">";
}

// "description,patterns,description,patterns..." as the system's double-zero-ended list: an
// empty part ends it, and a description without patterns is dropped.
std::vector<platform::FileFilter> FiltersFromText(std::string_view text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        if (comma == start) break;
        parts.emplace_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    std::vector<platform::FileFilter> filters;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) filters.push_back({parts[i], parts[i + 1]});
    return filters;
}

// Each mode word chooses the dialog and its checks; a word outside the three opens one file
// with no check at all.
void ApplyModeWord(platform::FileChooserRequest& request, std::string_view word) {
    if (word == "save") {
        request.mode = platform::FileChooserMode::Save;
        request.confirmOverwrite = true;
    } else if (word == "mopen") {
        request.mode = platform::FileChooserMode::OpenMany;
        request.fileMustExist = true;
    } else {
        request.mode = platform::FileChooserMode::Open;
        request.fileMustExist = word == "open";
    }
}

std::string SelectFileResult(LuaCall& call) {
    platform::FileChooserRequest request;
    const std::string filter = call.Given(1) ? call.Text(1) : std::string();
    request.filters = FiltersFromText(platform::SjisPrefix(filter, kFilterLimit));
    ApplyModeWord(request, call.Given(2) ? call.Text(2) : std::string("open"));
    if (call.Given(3)) request.filterIndex = call.Integer(3);
    if (call.Given(4)) request.cp932InitialFolder = call.Text(4);
    if (call.Given(5)) request.cp932InitialName = platform::SjisPrefix(call.Text(5), kFileResultLimit);
    const bool many = request.mode == platform::FileChooserMode::OpenMany;
    const auto text = [many](const platform::FileChoice& choice) {
        return many ? ManyFilesText(choice) : platform::ChosenPath(choice);
    };
    request.accept = [&](const platform::FileChoice& choice) { return FitsOrSaysSo(text(choice), kFileResultLimit); };
    const std::optional<platform::FileChoice> choice = platform::RunFileChooser(request);
    return choice ? text(*choice) : std::string();
}

// Cancel ends on the initial colour; the custom colours are what the player left either way.
ColourDialogColours RunColourDialog(ColourDialogColours colours) {
    if (const std::optional<uint32_t> chosen = platform::RunColourChooser(colours.initial, colours.custom))
        colours.initial = *chosen;
    return colours;
}

}  // namespace

// The result text keeps what it held when the player cancels; the script is told nothing
// either way.
void CommandOpenFile(const Command& c) {
    platform::FileChooserRequest request;
    request.cp932Title = zent::SJ("テキストファイルを指定");
    request.filters = {{zent::SJ("TXTファイル(*.TXT)"), "*.TXT"}, {zent::SJ("全てのファイル(*.*)"), "*.*"}};
    request.cp932InitialName = std::string(c.returnText, ::strnlen(c.returnText, ZENT_RETURN_TEXT_SIZE));
    request.cp932DefaultExtension = "TXT";
    request.accept = [](const platform::FileChoice& choice) {
        return FitsOrSaysSo(platform::ChosenPath(choice), kReturnTextLimit);
    };
    if (const std::optional<platform::FileChoice> choice = platform::RunFileChooser(request))
        WriteReturnText(c.returnText, platform::ChosenPath(*choice));
    *c.returnValue = 1;
}

// The custom colours the player changes are not kept for the next command.
void CommandChooseColor(const Command& c) {
    const ColourDialogColours colours = RunColourDialog(ParseColourList(c.parts.rest));
    WriteReturnText(c.returnText, "#" + ColourHex(colours.initial));
}

void LuaSelectFile(LuaCall& call) { call.PushText(SelectFileResult(call)); }

// "root" opens on the game folder, which stands for the program's own.
void LuaSelectFolder(LuaCall& call) {
    platform::FileChooserRequest request;
    request.mode = platform::FileChooserMode::Folder;
    if (call.Given(1) && call.Text(1) == "root") request.cp932InitialFolder = ".";
    const std::optional<platform::FileChoice> choice = platform::RunFileChooser(request);
    call.PushText(choice ? choice->folder : std::string());
}

void LuaChooseColour(LuaCall& call) {
    const ColourDialogColours colours =
        RunColourDialog(ParseColourList(call.ArgumentCount() >= 1 ? call.Text(1) : std::string()));
    call.PushText(ColourHex(colours.initial));
    for (ColourRef custom : colours.custom) call.PushText(ColourHex(custom));
}

}  // namespace fennick
