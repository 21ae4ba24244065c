#pragma once

namespace zent {

// What a game reset puts back: the settings as the definition block and the stored settings
// left them at the end of the start-up pass. The volume dialog makes the player's choice the
// new default, so a reset keeps it.
void KeepResetDefaults();
void KeepDefaultVolumes();

// The game from "*start" again: choices, open data file, archives, transitions and filters,
// sound, volumes, history, text window, click cursors, the picture and its sprites, local
// variables, call stack and the Lua start script and ":reset" callback.
void ResetGame();

}  // namespace zent
