#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Stand-in for the current user's part of the registry: "registry.ini" in the game folder.
// Each section names a key path below the user's root (components split by '\' or '/'), each
// entry a string value of that key; "@" names the key's default (unnamed) value. Without the
// file every read finds nothing, as on a machine where the game was never installed.
//
//   [Software\Maker\Game]
//   InstallPath=C:\Games\Game
//   @=default value

// The value, or nothing when the key or value is missing or does not fit `bufferSize` bytes
// with its terminating zero (a read into a buffer that small fails).
std::optional<std::string> ReadUserRegistryString(std::string_view keyPath, std::string_view valueName,
                                                  size_t bufferSize);

}  // namespace platform
