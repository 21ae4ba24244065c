#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zent {

constexpr size_t kLookAheadBytes = 128;

// True when the two bytes at `character` are one of the two-byte characters of `list`.
bool InCharacterList(std::string_view list, std::string_view character);

// The bytes of `text` after `position` that decide where the line may break: at most
// kLookAheadBytes, up to the end, with ruby readings ('/' to ')') left out when ruby is on.
std::string LookAhead(std::string_view text, size_t position, bool rubyOn);

// How many bytes of the look-ahead must stay on the line together with the next character:
// opening brackets pull the character after them, and a character followed by a closing one
// goes with it.
int32_t ProhibitedRunBytes(std::string_view lookAhead, std::string_view lineStartList, std::string_view lineEndList);

}  // namespace zent
