#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "audio/resource_manager.h"

namespace zentrel {

// Moves the text of `rest` up to the first '|' into `token` and drops it and the '|' from
// `rest`; without a '|' all of `rest` becomes the token.
void NextToken(std::string& token, std::string& rest);
// Upper-cases ASCII letters, passing over the trail byte of each Shift-JIS lead byte.
void UpperCaseKeyword(std::string& keyword);
// '0' static, '1' streamed, anything else automatic.
int ParseLoadMode(std::string_view field);

// What a command runs against: the sounds, the host's message pump for the wait loops, and
// the host's 256-byte text result (written only when a name is generated).
struct CommandContext {
    CResourceManager& manager;
    int (*doEvents)() = nullptr;
    char* text = nullptr;
};

// Runs one '|'-separated command; the integer result for the script.
int ExecuteCommand(CommandContext& context, const std::string& command);

// The keywords ExecuteCommand knows, in the order it compares them ("" is the empty command).
std::vector<std::string_view> CommandKeywords();

}  // namespace zentrel
