#include "host/bridge/lua_bridge.h"

#include <array>
#include <mutex>
#include <span>

#include "host/bridge/bridge_hooks.h"
#include "host/bridge/lua_api_files.h"
#include "host/bridge/lua_api_interpolation.h"
#include "host/bridge/lua_api_support.h"
#include "host/bridge/lua_api_texture.h"
#include "host/core/dispatch/dll_cache.h"
#include "host/storage/archives/archives.h"
#include "platform/system/dynamic_library.h"
#include "platform/system/files.h"
#include "platform/system/program_exit.h"
#include "platform/window/window.h"

namespace zent {

namespace {

// Whether the library is bound lives with the engine's Lua calls, which ask it on every word.
struct LuaBridgeState {
    LuaBridgeEntries entries;
    bool startScriptRan = false;
};

LuaBridgeState& Bridge() {
    static LuaBridgeState state;
    return state;
}

// The library's ZL_holdifstalled and ZL_endcommands, called from the end's watch thread: the
// main thread takes the lock to set or forget them, so that the library is never unloaded
// under a call.
struct LuaHoldEntry {
    std::mutex lock;
    ZlHoldIfStalledProc holdIfStalled = nullptr;
    ZlEndCommandsProc endCommands = nullptr;
};

// Never destroyed: the watch thread may still ask while the process exits.
LuaHoldEntry& HoldEntry() {
    static LuaHoldEntry* entry = new LuaHoldEntry;
    return *entry;
}

template <typename Entry>
bool Bind(std::string_view file, const char* name, Entry& entry) {
    entry = reinterpret_cast<Entry>(GetDllProc(file, name));
    return entry != nullptr;
}

// Every entry but Finalize, ZL_isnil and ZL_setinterrupt must be there, or the library is not
// used at all (ZL_dofiletext is one of ours, which is the library loaded).
bool BindEntries(std::string_view file, LuaBridgeEntries& e) {
    bool all = true;
    // Every entry is looked up, also after a missing one; two are optional.
    const auto need = [&all](bool bound) { all = all && bound; };
    need(Bind(file, "Initialize", e.initialize));
    need(Bind(file, "ZL_GetL", e.getL));
    Bind(file, "Finalize", e.finalize);
    need(Bind(file, "ZL_call", e.call));
    need(Bind(file, "ZL_error", e.error));
    need(Bind(file, "ZL_settop", e.settop));
    need(Bind(file, "ZL_gettop", e.gettop));
    need(Bind(file, "ZL_isnumber", e.isnumber));
    need(Bind(file, "ZL_istable", e.istable));
    need(Bind(file, "ZL_isstring", e.isstring));
    need(Bind(file, "ZL_isboolean", e.isboolean));
    Bind(file, "ZL_isnil", e.isnil);
    need(Bind(file, "ZL_tonumber", e.tonumber));
    need(Bind(file, "ZL_tointeger", e.tointeger));
    need(Bind(file, "ZL_tostring", e.tostring));
    need(Bind(file, "ZL_toboolean", e.toboolean));
    need(Bind(file, "ZL_pushnumber", e.pushnumber));
    need(Bind(file, "ZL_pushinteger", e.pushinteger));
    need(Bind(file, "ZL_pushstring", e.pushstring));
    need(Bind(file, "ZL_pushboolean", e.pushboolean));
    need(Bind(file, "ZL_gettable", e.gettable));
    need(Bind(file, "ZL_pop", e.pop));
    need(Bind(file, "ZL_dostring", e.dostring));
    need(Bind(file, "ZL_dofiletext", e.dofiletext));
    need(Bind(file, "ZL_register", e.registerFunction));
    need(Bind(file, "ZL_getglobal", e.getglobal));
    need(Bind(file, "ZL_paramcall", e.paramcall));
    Bind(file, "ZL_setinterrupt", e.setinterrupt);
    return all;
}

// Lua is on for a game that ships the library; the one loaded for it is ours.
std::optional<std::string_view> LuaLibraryFile() {
    for (std::string_view file : {"ztlua.dll", "dll\\ztlua.dll"})
        if (platform::GameShipsLibrary(file) && platform::FindLibrary(file)) return file;
    return std::nullopt;
}

// Runs one call into Lua with the stack top put back afterwards, whatever the call left;
// then the end of the program, if it came inside the call, goes on.
template <typename Call>
bool CallIntoLua(Call call) {
    if (!IsLuaBound()) return false;
    const LuaBridgeEntries& zl = LuaEntries();
    LuaStateHandle L = zl.getL();
    if (!L) return false;
    const int top = zl.gettop(L);
    const bool ok = call(L);
    if (IsLuaBound() && zl.getL() == L) zl.settop(L, top);
    ResumeHeldProgramEnd();
    platform::ServiceEndSignal();  // what stopped the chunk (LuaMustStop) ends the program now
    return ok;
}

// Asked by the interpreter between instructions: a chunk that never calls the host still
// unwinds on a signal or at the time limit, and one that caught the error of an end held
// for it cannot go on.
int LuaMustStop() { return platform::EndAsked() || platform::ProgramEndHeld(); }

template <typename Push>
bool CallWithOneArgument(std::string_view name, Push push) {
    return CallIntoLua([&](LuaStateHandle L) {
        LuaEntries().getglobal(L, std::string(name).c_str());
        push(L);
        return LuaEntries().paramcall(1, 0) != 0;
    });
}

}  // namespace

void BindLuaBridge() {
    LuaBridgeState& bridge = Bridge();
    if (IsLuaBound()) return;
    std::optional<std::string_view> file = LuaLibraryFile();
    if (!file) return;
    LuaBridgeEntries entries;
    if (!BindEntries(*file, entries)) return;
    bridge.entries = entries;
    bridge.entries.initialize();
    if (!bridge.entries.getL()) return;
    if (bridge.entries.setinterrupt) {
        bridge.entries.setinterrupt(LuaMustStop);
        LuaHoldEntry& hold = HoldEntry();
        std::lock_guard guard(hold.lock);
        hold.holdIfStalled = reinterpret_cast<ZlHoldIfStalledProc>(GetDllProc(*file, "ZL_holdifstalled"));
        hold.endCommands = reinterpret_cast<ZlEndCommandsProc>(GetDllProc(*file, "ZL_endcommands"));
    }
    LuaLink().bound = true;
    RegisterLuaFunctions();
}

const LuaBridgeEntries& LuaEntries() { return Bridge().entries; }

std::span<const std::span<const LuaFunctionRow>> LuaFunctionFamilies() {
    static const std::array<std::span<const LuaFunctionRow>, 9> families = {
        LuaFlowFunctions(),   LuaScriptReadingFunctions(), LuaVariableFunctions(),
        LuaSpriteFunctions(), LuaScreenInputFunctions(),   LuaOggFunctions(),
        LuaFileFunctions(),   LuaInterpolationFunctions(), LuaTextureFunctions()};
    return families;
}

void RegisterLuaFunctions() {
    for (std::span<const LuaFunctionRow> family : LuaFunctionFamilies())
        for (const LuaFunctionRow& row : family) LuaEntries().registerFunction(row.name, row.function);
    LuaAnimation() = LuaAnimationSwitch{};
    ClearTextureProcedures();
}

void FinalizeLuaBridge() {
    LuaBridgeState& bridge = Bridge();
    if (!IsLuaBound()) return;
    LuaLink().bound = false;
    ForgetLuaHold();
    if (bridge.entries.finalize) bridge.entries.finalize();
    // What ran in the interpreter goes with it: one bound again runs the start script and
    // the modules afresh.
    bridge.startScriptRan = false;
    ForgetLoadedLuaModules();
}

std::optional<std::string> ReadLuaStartScript() {
    if (std::optional<std::string> onDisk = platform::ReadWholeFile("system.lua", platform::kLargestTextFile))
        return FilterLuaSource(*onDisk);
    std::optional<std::vector<uint8_t>> archived = ReadArchivedFile("system.lua");
    if (!archived) return std::nullopt;
    return FilterLuaSource(std::string(archived->begin(), archived->end()));
}

bool RunLuaStartScriptOnce() {
    if (!IsLuaBound() || Bridge().startScriptRan) return true;
    Bridge().startScriptRan = true;
    std::optional<std::string> script = ReadLuaStartScript();
    return !script || LuaDoFileText(*script, "system.lua");
}

bool CallLuaFunction(std::string_view name) {
    return CallIntoLua([&](LuaStateHandle) { return LuaEntries().call(std::string(name).c_str(), 0) != 0; });
}

bool CallLuaFunctionWithString(std::string_view name, const std::string& argument) {
    return CallWithOneArgument(name, [&](LuaStateHandle L) { LuaEntries().pushstring(L, argument.c_str()); });
}

bool CallLuaFunctionWithInteger(std::string_view name, int32_t argument) {
    return CallWithOneArgument(name, [&](LuaStateHandle L) { LuaEntries().pushinteger(L, argument); });
}

bool LuaDoString(const std::string& text) {
    return CallIntoLua([&](LuaStateHandle) { return LuaEntries().dostring(text.c_str()) != 0; });
}

bool LuaDoFileText(const std::string& text, std::string_view fileName) {
    return CallIntoLua(
        [&](LuaStateHandle) { return LuaEntries().dofiletext(text.c_str(), std::string(fileName).c_str()) != 0; });
}

bool CallLuaCommand(std::string_view word) {
    const auto& commands = LuaMaps().commands;
    auto it = commands.find(word);
    if (it == commands.end()) return false;
    if (!CallLuaFunction(it->second)) platform::EndProgram(-1);
    return true;
}

std::optional<bool> CallLuaFunctionForBoolean(std::string_view name) {
    bool isTrue = false;
    const bool ok = CallIntoLua([&](LuaStateHandle L) {
        const LuaBridgeEntries& zl = LuaEntries();
        if (!zl.call(std::string(name).c_str(), 1)) return false;
        const int result = zl.gettop(L);
        isTrue = zl.isboolean(L, result) && zl.toboolean(L, result);
        return true;
    });
    if (!ok) return std::nullopt;
    return isTrue;
}

bool HoldLuaIfStalled(uint64_t& seen) {
    LuaHoldEntry& entry = HoldEntry();
    std::lock_guard guard(entry.lock);
    if (!entry.holdIfStalled) return false;
    unsigned long long mark = seen;
    const bool held = entry.holdIfStalled(&mark) != 0;
    seen = mark;
    return held;
}

void EndLuaCommands() {
    LuaHoldEntry& entry = HoldEntry();
    std::lock_guard guard(entry.lock);
    if (entry.endCommands) entry.endCommands();
}

void ForgetLuaHold() {
    LuaHoldEntry& entry = HoldEntry();
    std::lock_guard guard(entry.lock);
    entry.holdIfStalled = nullptr;
    entry.endCommands = nullptr;
}

void HoldProgramEnd(int exitCode) { platform::HoldProgramEnd(exitCode); }

void ResumeHeldProgramEnd() { platform::ResumeHeldProgramEnd(); }

void InstallBridgeHooks() {
    InstallLuaCalls({.command = CallLuaCommand,
                     .function = CallLuaFunction,
                     .functionWithInteger = CallLuaFunctionWithInteger,
                     .functionForBoolean = CallLuaFunctionForBoolean,
                     .doString = LuaDoString,
                     .runStartScriptOnce = RunLuaStartScriptOnce,
                     .readStartScript = ReadLuaStartScript});
}

}  // namespace zent
