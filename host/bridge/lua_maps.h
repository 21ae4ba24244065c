#pragma once
#include <functional>
#include <map>
#include <string>

namespace zent {

// What the definition block binds to Lua: callback keys (":tag", ":save", ...) to the
// "ZTCALL_" functions of `luacall`, and command words to the "ZTCOM_" functions of `luasub`.
// Both are filled anew by every run of the definition block.
struct LuaBindings {
    std::map<std::string, std::string, std::less<>> callbacks;
    std::map<std::string, std::string, std::less<>> commands;
};

LuaBindings& LuaMaps();

}  // namespace zent
