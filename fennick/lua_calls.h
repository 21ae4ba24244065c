#pragma once
// One call from Lua into the plug-in: its arguments read and its results pushed through the
// Lua bridge's operations, as `ZL_bind` hands the call over.
#include <string>
#include <string_view>

#include "include/zent/ztlua.h"

namespace fennick {

class LuaCall {
public:
    explicit LuaCall(LuaStateHandle L) : L_(L) {}

    int ArgumentCount() const;
    // Counted and not nil.
    bool Given(int number) const;
    // Copied at once; empty for a value the bridge gives no text for.
    std::string Text(int number) const;
    int Integer(int number) const;
    bool Boolean(int number) const;  // false where the bridge lacks the operation

    void PushInteger(int value);
    void PushText(const std::string& cp932Text);
    void PushBoolean(bool value);
    int PushedCount() const { return pushed_; }

private:
    LuaStateHandle L_;
    int pushed_ = 0;
};

using LuaFunction = void (*)(LuaCall&);

// Binds the plug-in first when needed and runs the function; never raises a Lua error, so
// whatever goes wrong ends the call with the values pushed so far. The number of values pushed.
int CallFromLua(LuaStateHandle L, LuaFunction function);

}  // namespace fennick
