// The main window's menu bar: the program's own menu, the installed faces of its font popup,
// and the definition commands that let a game build a menu of its own.
#include "host/menus/window_menu.h"

#include <algorithm>
#include <string_view>

#include "host/core/engine/fatal_error.h"
#include "host/menus/menu_keywords.h"
#include "host/menus/program_dialogs.h"
#include "platform/gdi/installed_fonts.h"
#include "platform/system/codepage.h"
#include "platform/system/sjis_text.h"
#include "platform/widgets/menu_bar.h"
#include "platform/window/window.h"

namespace zent {
namespace {

// One entry of the program's menu: a popup opens the entries up to its closing row.
struct MenuRow {
    // An InstalledFonts row has no text or command and stands for as many items as there are
    // faces. End closes the innermost open popup.
    enum Kind { Item, Popup, End, InstalledFonts } kind;
    std::string_view utf8Text = {};
    uint16_t command = 0;
    bool checked = false;
};

// Each Popup row needs its own End, or the rows after it would land inside that popup. The CD-DA
// popup holds a second one, hence the two End rows in a row. The bar itself has no End: it stops
// with the table. `checked` is the mark an item starts with.
constexpr MenuRow kProgramMenu[] = {
    {MenuRow::Popup, "画面"},
    {MenuRow::Item, "フルスクリーン", menu_command::FullScreen},
    {MenuRow::Item, "ウィンドウ", menu_command::Windowed, true},
    {MenuRow::End},
    {MenuRow::Popup, "フォント"},
    {MenuRow::InstalledFonts},
    {MenuRow::Item, "デフォルト", menu_command::DefaultFont},
    {MenuRow::End},
    {MenuRow::Popup, "表示形式"},
    {MenuRow::Item, "デフォルト", menu_command::ClickDefault, true},
    {MenuRow::Item, "一ページごと", menu_command::ClickPage},
    {MenuRow::End},
    {MenuRow::Popup, "文字速度"},
    {MenuRow::Item, "低速", menu_command::TextSlow},
    {MenuRow::Item, "普通", menu_command::TextMiddle, true},
    {MenuRow::Item, "高速", menu_command::TextFast},
    {MenuRow::End},
    {MenuRow::Popup, "ボリューム"},
    {MenuRow::Item, "オン", menu_command::WaveOn, true},
    {MenuRow::Item, "オフ", menu_command::WaveOff},
    {MenuRow::Item, "ボリューム", menu_command::WaveVolume},
    {MenuRow::End},
    {MenuRow::Item, "選択肢まで進む", menu_command::Skip},
    {MenuRow::Item, "オートモード", menu_command::Auto},
    {MenuRow::Popup, "CD-DA"},
    {MenuRow::Item, "演奏ドライブ選択", menu_command::CdDrive},
    {MenuRow::Popup, "CD-DA再生"},
    {MenuRow::Item, "オン", menu_command::CdOn, true},
    {MenuRow::Item, "オフ", menu_command::CdOff},
    {MenuRow::End},
    {MenuRow::End},
    {MenuRow::Item, "バージョン情報", menu_command::Version},
    {MenuRow::Item, "終了", menu_command::End},
};

// Does not return, so callers need no way out after it.
[[noreturn]] void Fail(const char* utf8Message) { FatalScriptError(SJ("エラー"), SJ(utf8Message)); }

const std::vector<std::string>& InstalledFaces() {
    WindowMenuState& state = WindowMenuSettings();
    if (state.fontsListed) return state.fontFaces;
    // Set before the search, so a system without suitable fonts is not searched again. The list
    // must not change once items are made from it, because their command ids are indexes into it.
    state.fontsListed = true;
    for (const platform::ListedFamily& family : platform::ListJapaneseFixedPitchFamilies()) {
        // Faces past the limit are left out, which keeps the ids below kMaxMenuFonts. Names
        // skipped below do not count towards it.
        if (state.fontFaces.size() >= static_cast<size_t>(kMaxMenuFonts)) break;
        // Windows lists a font's variant for vertical writing under the same name with an @ in
        // front.
        if (family.displayName.empty() || family.displayName[0] == '@') continue;
        state.fontFaces.push_back(platform::Utf8ToCp932(family.displayName));
    }
    return state.fontFaces;
}

// The faces go in front of the default item, each with its index as command id.
void InsertFontItems(platform::Menu& popup, size_t position) {
    const std::vector<std::string>& faces = InstalledFaces();
    // Adding i to the position keeps the faces in list order and pushes what stood there down.
    // With two faces at position 0, a default item that was at 0 ends up at 2.
    for (size_t i = 0; i < faces.size(); ++i) popup.InsertItem(position + i, faces[i], static_cast<uint32_t>(i));
}

// Appends the rows from `at` to the level's closing row; returns the row after it.
size_t AppendRows(platform::Menu& level, size_t at) {
    while (at < std::size(kProgramMenu)) {
        // The index moves on before the row is handled, so a nested call starts with the popup's
        // first entry. For the first popup, row 0, that call reads rows 1 and 2, stops at the End
        // in row 3 and returns 4, where the font popup begins.
        const MenuRow& row = kProgramMenu[at++];
        if (row.kind == MenuRow::End) break;
        const std::string text = SJ(row.utf8Text);
        if (row.kind == MenuRow::Popup) at = AppendRows(level.InsertPopup(level.Count(), text), at);
        else if (row.kind == MenuRow::InstalledFonts) InsertFontItems(level, level.Count());
        else level.InsertItem(level.Count(), text, row.command).checked = row.checked;
    }
    return at;
}

// The pointer belongs to the menu item and is null when the level has no popup.
platform::Menu* FirstSubmenu(platform::Menu& level) {
    for (size_t i = 0; i < level.Count(); ++i)
        if (level.At(i)->submenu) return level.At(i)->submenu.get();
    return nullptr;
}

// `depth` steps down through the first popup of each level.
platform::Menu& TargetMenu(int32_t depth) {
    // Depth 0 or less is the menu bar. As CustomizeMenu inserts at the top, the first popup of a
    // level is the one it added last, so depth 1 right after a `sub` on the bar fills that new
    // popup.
    platform::Menu* level = &platform::WindowMenu();
    for (; depth > 0; --depth) {
        platform::Menu* below = FirstSubmenu(*level);
        if (!below) break;  // a depth past the popups there are adds to the deepest one
        level = below;
    }
    return *level;
}

void InsertFontPopup(platform::Menu& level, const std::string& text) {
    platform::Menu& popup = level.InsertPopup(0, text);
    // The default item goes in first and the faces are then inserted above it, which gives the
    // same order as the program's own font popup.
    popup.InsertItem(0, SJ("デフォルト"), menu_command::DefaultFont).checked = true;
    InsertFontItems(popup, 0);
}

}  // namespace

WindowMenuState& WindowMenuSettings() {
    static WindowMenuState state;
    return state;
}

void BuildWindowMenu() {
    platform::Menu& menu = platform::WindowMenu();
    menu.Clear();
    AppendRows(menu, 0);
    // After `deletemenu` the menu is still filled, so commands and marks have something to work
    // on, but the window does not get it.
    platform::AttachWindowMenu(!WindowMenuSettings().menuDeleted);
}

void SendMenuCommand(uint16_t command) { platform::SendToMainWindow({platform::msg::Command, command, 0}); }

void PostMenuCommand(uint16_t command) { platform::PostMessage(platform::msg::Command, command); }

void SetMenuMark(uint16_t command, bool checked) { platform::WindowMenu().SetChecked(command, checked); }

// Works like a set of radio buttons: choosing TextFast in the speed group marks it and clears
// TextSlow and TextMiddle. A choice outside the group clears the whole group.
void MarkMenuChoice(uint16_t chosen, std::span<const uint16_t> group) {
    for (uint16_t command : group) SetMenuMark(command, command == chosen);
}

std::string FontFaceOfCommand(int32_t command) {
    // Reads the list as it stands without starting a search, so until the faces have been listed
    // the answer is empty for every id.
    const std::vector<std::string>& faces = WindowMenuSettings().fontFaces;
    if (command < 0 || static_cast<size_t>(command) >= faces.size()) return {};
    return faces[static_cast<size_t>(command)];
}

int CommandResetMenu() {
    WindowMenuState& state = WindowMenuSettings();
    // A second clearing would throw away what the script has built since the first, so it is a
    // fatal script error.
    if (state.menuReset) Fail("resetmenuは一度だけしか使えません。");
    state.menuReset = true;
    platform::WindowMenu().Clear();
    return 0;
}

void RequireResetMenu() {
    if (!WindowMenuSettings().menuReset) Fail("resetmenuを使わないとメニューをカスタムできません。");
}

// Every item goes in at the top, so a script lists a menu's items from the bottom up.
void CustomizeMenu(const std::string& text, const std::string& keyword, int32_t depth) {
    WindowMenuState& state = WindowMenuSettings();
    platform::Menu& level = TargetMenu(depth);
    // Noted apart from the lookup below, which still has to turn the keyword into a menu item.
    if (keyword == "textspeed") state.textSpeedItem = true;
    // A negative result means the keyword names no plain command. That leaves `font` and `sub`,
    // which open popups, and anything else is a fatal script error.
    if (const int command = FindMenuKeyword(keyword); command >= 0) {
        level.InsertItem(0, text, static_cast<uint32_t>(command));
    } else if (keyword == "font") {
        InsertFontPopup(level, text);
    } else if (keyword == "sub") {
        level.InsertPopup(0, text);
    } else {
        Fail("メニューカスタマイズ指定が間違っています。");
    }
}

int CommandDeleteMenu() {
    // The flag is kept as well, so that a later BuildWindowMenu does not attach the menu again.
    WindowMenuSettings().menuDeleted = true;
    platform::AttachWindowMenu(false);
    return 0;
}

// Positions count along the menu bar, and the items behind a removed one move up: removing
// position 0 twice takes away the first two. Negative positions are ignored.
void KillMenuItem(int32_t position) {
    if (position >= 0) platform::WindowMenu().RemoveAt(static_cast<size_t>(position));
}

void SetVersionText(const std::string& versionLine, const std::string& creditLine) {
    WindowMenuState& state = WindowMenuSettings();
    state.versionLine = versionLine;
    state.creditLine = creditLine;
}

int CommandEnglishDialog() {
    WindowMenuState& state = WindowMenuSettings();
    ProgramDialogs().englishDialog = true;
    // Plain ASCII has the same bytes in code page 932, so these texts need no conversion.
    state.closeText = "Quit Game?";
    state.closeCaption = "QUIT";
    state.resetText = "Return to Title?";
    state.resetCaption = "RESET";
    return 0;
}

}  // namespace zent
