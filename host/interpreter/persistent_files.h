#pragma once

namespace zent {

// Writes every file that outlives a run: the read-text flags, the global variables, the
// settings and the name logs.
void SaveGlobalVariables();

}  // namespace zent
