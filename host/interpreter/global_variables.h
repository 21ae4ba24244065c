#pragma once

namespace zent {

// Global variables (from the border to the last) come from "gloval.sav" at every start-up
// pass; without the file they start at 0 and "".
void LoadGlobalVariables();

}  // namespace zent
