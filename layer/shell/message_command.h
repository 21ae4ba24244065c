// The command entry of the effects plug-in: a message is a list of effect commands separated
// by semicolons. Commands without a sprite prefix build a layer state's effect list for Draw;
// commands behind [n] or [n,m] are applied at once to host sprite n (cell m), together with
// the sprite sub-commands (save, load, crop, expand, merge, clear, output, cell).
#pragma once

#include <cstdint>

namespace zent::morrow {

// Result 1 asks the host to redraw. *returnValue: untouched for an empty text, -2 when the
// text holds no command, -1 otherwise.
int32_t RunMessage(const char* text, int* returnValue);

}  // namespace zent::morrow

// The layer hook of the same purpose; the text result is not written.
extern "C" int Message(const char* text, int* returnValue, char* returnText);
