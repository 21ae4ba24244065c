#pragma once
#include <string>

#include "host/core/state/save_stream.h"

namespace zent {

// How a persistent file was found at start-up.
enum class FileLoad { Loaded, Missing, Damaged };

// "gloval.sav", in the save folder when one is set.
std::string GlobalVariableFileName();

// The variables from the global border to the last as the file holds them: for each, the
// number and the string, nothing else. A file of another game's border fills other variables.
void TransferGlobalVariables(SaveStream& stream);

// Clears the variables below the border, then reads the globals. A file cut short keeps what
// it holds and leaves the rest at 0 and ""; one whose globals would not fit the writer's
// buffer is damaged and not used at all, so the globals start at 0 and "" as without it.
FileLoad LoadGlobalVariables();
// The file's bytes for the globals as they stand.
std::string GlobalVariableBytes();

}  // namespace zent
