#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/interpreter/game_state_record.h"
#include "host/interpreter/save_stream.h"

namespace zent {

// The slot of the fatal error reporter's emergency save (`errorsave`).
constexpr int kErrorSaveSlot = 999;

// A game is saved as it stood at the last save point, not at the moment the player saves:
// every save point serialises the whole state into `savePoint`, and a save writes that.
struct SaveGameState {
    SaveStream savePoint = SaveStream::ForWriting();  // a whole record, or empty before the first
    SaveStream scratch = SaveStream::ForWriting();    // the next save point is built here
    GameStateRecord captured;                         // reused, so a save point allocates little
    int32_t savePointPosition = 0;  // the read position at the save point
    bool waitedSinceSavePoint = true;  // a wait has run since the save point, or there is none
    std::string trailer;            // history and place, made by the first save of a save point
    bool historyAppended = false;   // `trailer` belongs to the current save point
    bool saveFailed = false;        // the last save could not be written whole
    bool automaticSavePoints = true;  // `autosaveoff` clears: no save point at each new line
    bool savePointsOn = true;         // `saveon` / `saveoff`
    bool savePointRequested = false;  // taken at the interpreter's next statement
    bool errorSave = false;           // `errorsave`: a fatal error saves into kErrorSaveSlot
    std::string loadGosubLabel;       // `loadgosub`: called after each load, empty: none
};

// Read on every statement, so the accessor is inline.
namespace detail {
extern SaveGameState gSaveGameState;
}  // namespace detail
inline SaveGameState& SaveGames() { return detail::gSaveGameState; }

// Serialises the whole game state as the save point; returns the bytes it takes.
int32_t MarkSavePoint();
// Writes the save point with the text history and the save point's place in the script to
// "save%d.dat" (and a copied background to "save%d.ss"). The slot file is replaced whole or not
// at all; a failure sets `saveFailed` and is reported. Returns 0.
int SaveGame(int slot);
// SaveGame with "\"text\"*" behind the slot data.
void SaveGameWithText(int slot, std::string_view text);
// Loads "save%d.dat" (slot -1: `fileName`) and resumes at its save point. Returns 0 when the
// game was loaded; non-zero when the file is missing, or damaged (reported under "エラー"),
// and the running game then goes on exactly as it was. A loaded game first calls the
// `loadgosub` label, which returns to the save point.
int LoadGame(int slot, std::string_view fileName = {});
// The interpreter takes a save point at its next statement.
void RequestSavePoint();
// A reset game has no save point until its first line; a save before that saves it as it stands.
void ForgetSavePoint();
// The interpreter's share, at each step: a save point on request, or at the first statement
// of a line when a wait has run since the last one. Between waits the player cannot save, and
// a loop that never waits would otherwise serialise the game on every turn.
void TakeSavePointIfDue(bool defineMode);
inline void TakeDueSavePoint(bool defineMode) {
    if (SaveGames().savePointRequested || SaveGames().waitedSinceSavePoint) TakeSavePointIfDue(defineMode);
}
// Every wait's animation step tells the save points that time passed for the player.
inline void NoteWaitStep() { SaveGames().waitedSinceSavePoint = true; }

// The fatal error reporter's emergency save: slot kErrorSaveSlot from the last whole save
// point, only while `errorsave` is on; it never raises another fatal error.
void SaveGameForFatalError();

}  // namespace zent
