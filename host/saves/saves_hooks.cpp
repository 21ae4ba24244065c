/*
 * Plugs the save code into the engine: one hook handles a reset, one runs during waits, and three
 * end steps write globals or the error slot, two of them sharing SaveGlobalVariables.
 */
#include "host/saves/saves_hooks.h"

#include "host/core/engine/engine_hooks.h"
#include "host/saves/game_reset.h"
#include "host/saves/persistent_files.h"
#include "host/saves/save_game.h"
#include "platform/system/clock.h"

namespace zent {

void InstallSavesHooks() {
    Hooks().resetGame = ResetGame;
    platform::SetWaitPass(SavePersistentFilesDuringPlay);
    InstallEndStep(EndStep::SavePersistentFiles, SaveGlobalVariables);
    InstallEndStep(EndStep::SaveForError, SaveGameForFatalError);
    InstallEndStep(EndStep::SaveGlobals, SaveGlobalVariables);
}

}  // namespace zent
