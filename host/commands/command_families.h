/*
 * Declares the functions through which the families of script commands register their keywords.
 * RegisterAllCommands calls them in one place, so a new family needs a declaration here as well as
 * a call there; the declaration alone leaves its keywords unknown to the dispatcher.
 */
#pragma once

namespace zent {

// Each command family registers its keyword rows.
void RegisterProgramCommands();
void RegisterControlFlowCommands();
void RegisterVariableCommands();
void RegisterFileCommands();
void RegisterCsvCommands();
void RegisterBackgroundCommands();
void RegisterStandingImageCommands();
void RegisterSpriteCommands();
void RegisterSprite2Commands();
void RegisterDrawingCommands();
void RegisterDefinitionCommands();
void RegisterInputCommands();
void RegisterInputDialogCommands();
void RegisterWaitCommands();
void RegisterButtonCommands();
void RegisterSystemCommands();
void RegisterTextSettingCommands();
void RegisterTextDisplayCommands();
void RegisterTextWindowCommands();
void RegisterTextLogCommands();
void RegisterStringSpriteCommands();
void RegisterSelectionCommands();
void RegisterMediaToolCommands();
void RegisterPluginCommands();
void RegisterMusicAndMovieCommands();
void RegisterVolumeAndMciCommands();
void RegisterChannelCommands();

}  // namespace zent
