#include "fennick/lua_calls.h"

#include "fennick/plugin_state.h"
#include "platform/system/program_exit.h"

namespace fennick {

int LuaCall::ArgumentCount() const { return State().zlGetTop(L_); }

bool LuaCall::Given(int number) const { return number <= ArgumentCount() && !State().zlIsNil(L_, number); }

std::string LuaCall::Text(int number) const {
    const char* text = State().zlToString(L_, number);
    return text ? std::string(text) : std::string();
}

int LuaCall::Integer(int number) const { return State().zlToInteger(L_, number); }

bool LuaCall::Boolean(int number) const { return State().zlToBoolean && State().zlToBoolean(L_, number) != 0; }

void LuaCall::PushInteger(int value) {
    State().zlPushInteger(L_, value);
    ++pushed_;
}

void LuaCall::PushText(const std::string& cp932Text) {
    State().zlPushString(L_, cp932Text.c_str());
    ++pushed_;
}

void LuaCall::PushBoolean(bool value) {
    State().zlPushBoolean(L_, value ? 1 : 0);
    ++pushed_;
}

namespace {

// The operations every call leans on; a bridge without them cannot have made the call.
bool BridgeComplete(const UtilityPluginState& s) {
    return s.zlGetTop && s.zlIsNil && s.zlToString && s.zlToInteger && s.zlPushInteger &&
           s.zlPushString && s.zlPushBoolean;
}

}  // namespace

int CallFromLua(LuaStateHandle L, LuaFunction function) {
    EnsureBound();
    if (!State().bound || !BridgeComplete(State())) return 0;
    LuaCall call(L);
    try {
        function(call);
    } catch (const platform::ProgramExit& end) {
        // The program's own end goes on once the Lua call that reached us has returned; the
        // empty error unwinds the rest of the Lua text without a report.
        platform::HoldProgramEnd(end.code);
        if (State().zlError) State().zlError(L, "%s", "");
    } catch (...) {  // no other exception may unwind through the Lua interpreter
    }
    return call.PushedCount();
}

}  // namespace fennick
