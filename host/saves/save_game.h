#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/core/dispatch/lua_calls.h"
#include "host/core/dispatch/scene_marks.h"
#include "host/core/script/call_stack.h"
#include "host/core/script/script_text.h"
#include "host/core/script/variables.h"
#include "host/core/state/save_stream.h"
#include "host/saves/game_state_record.h"

namespace zent {

// The slot of the fatal error reporter's emergency save (`errorsave`).
constexpr int kErrorSaveSlot = 999;

// A game is saved as it stood at the last save point, not at the moment the player saves. A
// save point is taken on every line, so it must cost next to nothing: it copies the scene only
// when something beyond variables and jumps may have changed it since the last one, the call
// stack only when it changed, and the variables never: their journal keeps what each one held
// at the save point, and a save rebuilds them from it (SavePointJournal).
struct SaveGameState {
    GameStateRecord savePoint;      // the scene at the save point
    std::array<int32_t, kCallStackSize> callStack{};  // and the call stack
    int32_t callDepth = 0;
    bool haveSavePoint = false;     // false before the first save point of a game
    int32_t savePointPosition = 0;  // the read position at the save point
    std::string trailer;            // history and place, made by the first save of a save point
    bool historyAppended = false;   // `trailer` belongs to the current save point
    bool saveFailed = false;        // the last save could not be written whole
    bool automaticSavePoints = true;  // `autosaveoff` clears: no save point at each new line
    bool savePointsOn = true;         // `saveon` / `saveoff`
    bool errorSave = false;           // `errorsave`: a fatal error saves into kErrorSaveSlot
    std::string loadGosubLabel;       // `loadgosub`: called after each load, empty: none
};

// Read on every statement, so the accessor is inline.
namespace detail {
extern SaveGameState gSaveGameState;
}  // namespace detail
inline SaveGameState& SaveGames() { return detail::gSaveGameState; }

// Takes the game as it stands as the save point.
void MarkSavePoint();
// What every save point ends with: the variables' journal starts again here.
inline void BeginSavePointHere(SaveGameState& saves) {
    StartSavePointJournal();
    SceneChange().changed = false;
    saves.haveSavePoint = true;
    saves.savePointPosition = Script().position;
    saves.historyAppended = false;
}
// The save point at a line start, inline while only variables changed since the last one
// (with Lua bound, its ":savepoint" callback may be due, so the whole path runs).
inline void MarkLineSavePoint() {
    SaveGameState& saves = SaveGames();
    if (SceneChange().changed || !saves.haveSavePoint || Calls().changedSinceSavePoint || IsLuaBound())
        return MarkSavePoint();
    BeginSavePointHere(saves);
}
// The state record of the save point as a slot stores it; nothing when it would not fit the
// buffer other engines read slots with.
std::optional<std::string> SavePointRecordBytes();
// Writes the save point with the text history and the save point's place in the script to
// "save%d.dat" (and a copied background to "save%d.ss"). The slot file is replaced whole or not
// at all; a failure (also a save point too large for a slot) sets `saveFailed` and is
// reported, and the game goes on. The persistent files are written with it, at once. Returns 0.
int SaveGame(int slot);
// SaveGame with "\"text\"*" behind the slot data.
void SaveGameWithText(int slot, std::string_view text);
// Loads "save%d.dat" (slot -1: `fileName`) and resumes at its save point. Returns 0 when the
// game was loaded; non-zero when the file is missing, or damaged (reported under "エラー"),
// and the running game then goes on exactly as it was. A load writes the persistent files at
// once, as a save does. A loaded game first calls the `loadgosub` label, which returns to the
// save point.
int LoadGame(int slot, std::string_view fileName = {});
// A reset game has no save point until its first line; a save before that saves it as it stands.
void ForgetSavePoint();
// A line that begins a statement; blanks, labels, comments and separators do not.
inline bool BeginsStatement(char c) {
    switch (c) {
        case '\0':
        case '\t':
        case ' ':
        case '*':
        case ':':
        case ';':
        case '~': return false;
        default: return true;
    }
}
// The save point of a statement that begins a line, where save points are taken.
inline void TakeLineSavePoint(bool defineMode) {
    const SaveGameState& saves = SaveGames();
    if (!defineMode && saves.automaticSavePoints && saves.savePointsOn) MarkLineSavePoint();
}
// The interpreter's share, at each step: a save point at the first statement of every line.
// Asked on every step, so it is inline.
inline void TakeDueSavePoint(bool defineMode) {
    const ScriptCursor& s = Script();
    if (BeginsLine(s.position) && BeginsStatement(s.Current())) TakeLineSavePoint(defineMode);
}
// The fatal error reporter's emergency save: slot kErrorSaveSlot from the last whole save
// point, only while `errorsave` is on; it never raises another fatal error.
void SaveGameForFatalError();

}  // namespace zent
