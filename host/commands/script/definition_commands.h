#pragma once

namespace zent {

// Every start-up pass binds the user commands and the Lua functions anew, so a definition
// block that runs again after `definereset` does not find its own earlier bindings.
void ClearDefinitionBindings();

}  // namespace zent
