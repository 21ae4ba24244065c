// The plug-in's command language run without the host's layermessage command: from Lua on
// the screen's sprites, and from a program on a 32-bit image of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zent::morrow {

// Runs the command (none given: the last command again). In streaming working mode it is
// queued for the worker instead. True when the command ran and asked for a redraw, which
// has then been requested for the whole screen.
bool RunBoundCommand(std::optional<std::string> command);

// Runs the command on the caller's B, G, R, A pixels (top row first, 4 x width bytes a row,
// alpha 255 opaque) in place. Sizes below 1 leave the pixels alone.
void RunDirectCall(uint8_t* pixels, int32_t width, int32_t height, const char* command);

}  // namespace zent::morrow
