#include "host/saves/saves_hooks.h"

#include "host/core/engine/engine_hooks.h"
#include "host/saves/game_reset.h"
#include "host/saves/persistent_files.h"
#include "host/saves/save_game.h"
#include "platform/window/message_box.h"

namespace zent {

void InstallSavesHooks() {
    Hooks().resetGame = ResetGame;
    Hooks().savePersistentFiles = SavePersistentFilesDuringPlay;
    platform::SetModalWaitPass(SavePersistentFilesDuringPlay);
    InstallEndStep(EndStep::SavePersistentFiles, SaveGlobalVariables);
    InstallEndStep(EndStep::SaveForError, SaveGameForFatalError);
    InstallEndStep(EndStep::SaveGlobals, SaveGlobalVariables);
}

}  // namespace zent
