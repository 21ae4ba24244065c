#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A library name as a script or the engine gives it ("x.dll", "dll\x.dll") maps to "x.so":
// '\' becomes '/', ".dll" is dropped, and the file is looked for in the game folder, its
// "dll" folder, then beside the engine's executable.
std::optional<std::string> FindLibrary(std::string_view name);
// Whether the game itself holds the library at that place: the Windows file or the mapped
// ".so". A game that ships a library asks for what it does, while ours beside the engine are
// there for every game.
bool GameShipsLibrary(std::string_view name);
// NULL when the library is missing or does not load.
void* LoadLibrary(std::string_view name);
void* LibrarySymbol(void* library, const char* symbol);
void FreeLibrary(void* library);

// The folder of the running executable (UTF-8, no trailing '/').
const std::string& ExecutableFolder();

}  // namespace platform
