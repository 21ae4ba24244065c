#include "host/interpreter/persistent_files.h"

namespace zent {

// The files are written once their formats are in place; the call points already stand.
void SaveGlobalVariables() {}

}  // namespace zent
