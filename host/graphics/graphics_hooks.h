#pragma once

namespace zent {

// The layer plug-ins finish at the program's end.
void InstallGraphicsHooks();

}  // namespace zent
