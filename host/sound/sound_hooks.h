#pragma once

namespace zent {

// Every sound stops, and the mixer shuts down, at the program's end.
void InstallSoundHooks();

}  // namespace zent
