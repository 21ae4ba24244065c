#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/core/state/menu_commands.h"
#include "platform/system/sjis_text.h"

namespace zent {

constexpr int32_t kMaxMenuFonts = 180;  // the font items take the command ids 0 to 179

// The window menu as the script shaped it, the texts the window procedure asks and tells with,
// and the installed faces the font items stand for.
struct WindowMenuState {
    bool menuReset = false;      // `resetmenu` ran: `insertmenu` may build the menu
    bool menuDeleted = false;    // `deletemenu`: the window has no menu bar
    bool textSpeedItem = false;  // `insertmenu` offered the text-speed dialog
    uint16_t currentFontItem = menu_command::DefaultFont;
    std::vector<std::string> fontFaces;  // code page 932, by font command id
    bool fontsListed = false;
    std::string closeText = SJ("終了しますか？");  // code page 932 like every text below
    std::string closeCaption = SJ("終了確認");
    std::string resetText = SJ("リセットしますか？");
    std::string resetCaption = SJ("リセット確認");
    std::string versionLine = SJ("zent スクリプトエンジン");
    std::string creditLine = SJ("ビジュアルノベルのためのエンジン");
};

WindowMenuState& WindowMenuSettings();

// The program's own menu, with the installed fixed-pitch faces in its font popup, attached to
// the main window.
void BuildWindowMenu();
// A window-menu command carried out at once, as the system's send does; or queued for the
// window procedure's next message.
void SendMenuCommand(uint16_t command);
void PostMenuCommand(uint16_t command);

// Marks the chosen command of a group and clears the marks of the others.
void MarkMenuChoice(uint16_t chosen, std::span<const uint16_t> group);
void SetMenuMark(uint16_t command, bool checked);
// The face a font command id stands for; empty for an id without a font.
std::string FontFaceOfCommand(int32_t command);

// The definition commands that shape the menu: `resetmenu`, `deletemenu` and the texts of
// `englishdialog`.
int CommandResetMenu();
int CommandDeleteMenu();
int CommandEnglishDialog();
// What `insertmenu`, `killmenu` and `versionstr` do with their arguments. A menu is customised
// only after `resetmenu`, which is checked before the arguments are read; `text` goes in as
// the item, font popup or submenu the keyword names, at the top of the menu `depth` levels
// down through the first popup of each.
void RequireResetMenu();
void CustomizeMenu(const std::string& text, const std::string& keyword, int32_t depth);
void KillMenuItem(int32_t position);
void SetVersionText(const std::string& versionLine, const std::string& creditLine);

}  // namespace zent
