#pragma once

namespace zent {

// Each command family registers its keyword rows; pending keywords are registered first so
// that a built family replaces them.
void RegisterPendingCommands();
void RegisterProgramCommands();
void RegisterControlFlowCommands();
void RegisterVariableCommands();
void RegisterFileCommands();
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

}  // namespace zent
