/*
 * Fills the dispatcher's keyword tables by running the registration of each command family in a
 * fixed order.
 */
#include "host/interpreter/command_families.h"
#include "host/interpreter/dispatcher.h"

namespace zent {

void RegisterAllCommands() {
    // A table keeps one row per word, and a later registration overwrites an earlier one. Moved
    // further down, this call could put pending rows over those of families that are already
    // registered.
    RegisterPendingCommands();
    RegisterProgramCommands();
    RegisterControlFlowCommands();
    RegisterVariableCommands();
    RegisterFileCommands();
    RegisterBackgroundCommands();
    RegisterStandingImageCommands();
    RegisterSpriteCommands();
    RegisterSprite2Commands();
    RegisterDrawingCommands();
    RegisterDefinitionCommands();
    RegisterInputCommands();
    RegisterInputDialogCommands();
    RegisterWaitCommands();
    RegisterButtonCommands();
    RegisterSystemCommands();
    RegisterTextSettingCommands();
    RegisterTextDisplayCommands();
    RegisterTextWindowCommands();
    RegisterTextLogCommands();
    RegisterStringSpriteCommands();
    RegisterSelectionCommands();
    RegisterMediaToolCommands();
    RegisterPluginCommands();
    RegisterMusicAndMovieCommands();
    RegisterVolumeAndMciCommands();
}

}  // namespace zent
