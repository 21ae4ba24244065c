/*
 * Gathers the command families into one call that registers their keywords with the dispatcher. It
 * holds no keywords itself: a family such as the background commands keeps its own row table and
 * passes it on under a command group. The calls run in the order of the header's declarations.
 */
#include "host/commands/command_families.h"
#include "host/core/dispatch/dispatcher.h"

namespace zent {

void RegisterAllCommands() {
    RegisterProgramCommands();
    RegisterControlFlowCommands();
    RegisterVariableCommands();
    RegisterFileCommands();
    RegisterCsvCommands();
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
    RegisterChannelCommands();
}

}  // namespace zent
