// The ZL_ entries over LuaJIT: one interpreter per process, reached by name from the engine
// and its plug-ins.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <lua.hpp>

#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "include/zent/ztlua.h"
#include "platform/system/child_signals.h"
#include "platform/system/codepage.h"

#define ZTLUA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The global ZL_getglobal pushed last and where, so that a call of it can name it.
struct PushedGlobal {
    int index = 0;
    std::string name;
};

// Where the thread that runs Lua is, for ZL_holdifstalled on another thread: one word, so that
// a move (every call of a registered function makes two) costs one compare-and-swap. Only that
// thread moves it; the swap fails only when the asking thread put kHeld there in between.
struct Whereabouts {
    // Bit 0: inside a call into Lua, no registered function under way; the bits above count
    // the entries and exits so far.
    std::atomic<uint64_t> word{0};
};
constexpr uint64_t kInLuasOwnCode = 1;
constexpr uint64_t kOneMove = 2;
constexpr uint64_t kHeld = UINT64_MAX;  // the thread is held at its next move, for good

// A hook the script set with debug.sethook; the engine's hook stays in place and runs it.
struct ScriptHook {
    lua_Hook hook = nullptr;  // the debug library's, which calls the script's function
    int mask = 0;
    int count = 0;
    int counted = 0;  // instructions counted toward the script's count since it last ran
};

// The leaders of the commands io.popen and os.execute started that have not been waited for:
// kept unreaped while listed, so that no other process takes their group's number before the
// end ends the group. The end's watch ends them from its own thread.
struct RunningCommands {
    std::mutex lock;
    std::vector<pid_t> leaders;
    bool ended = false;  // the watch ended them: no command starts any more
};

struct Interpreter {
    lua_State* state = nullptr;
    int callDepth = 0;            // protected calls under way
    bool closeRequested = false;  // Finalize came while Lua was running
    PushedGlobal pushedGlobal;
    ZlInterruptCheck mustStop = nullptr;
    ScriptHook scriptHook;
    Whereabouts where;
    RunningCommands commands;
};

constexpr int kInstructionsBetweenLooks = 4096;
// How often a command run by os.execute is looked at while it runs, besides every signal.
constexpr int kCommandLookMs = 20;

Interpreter& Lua() {
    static Interpreter interpreter;
    return interpreter;
}

// An empty message is an error raised only to unwind (the host ends the program that way).
void ReportError(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    if (!message || *message) {
        std::fprintf(stderr, "Luaエラー: %s\n", platform::Cp932ToUtf8(message ? message : "(no message)").c_str());
        std::fflush(stderr);
    }
    lua_pop(L, 1);
}

void CloseInterpreter() {
    Interpreter& lua = Lua();
    lua_close(lua.state);
    lua.state = nullptr;
    lua.closeRequested = false;
}

// Marks for its scope whether Lua's thread is in Lua's own code; a Lua error unwinding the
// scope runs the destructor as well.
class WhereaboutsScope {
public:
    explicit WhereaboutsScope(bool inLuasOwnCode) : previous_(Move(inLuasOwnCode)) {}
    ~WhereaboutsScope() { Move(previous_); }
    WhereaboutsScope(const WhereaboutsScope&) = delete;
    WhereaboutsScope& operator=(const WhereaboutsScope&) = delete;

private:
    // Released, so that the asking thread that holds this one sees what it wrote before.
    static bool Move(bool inLuasOwnCode) {
        std::atomic<uint64_t>& word = Lua().where.word;
        uint64_t was = word.load(std::memory_order_relaxed);
        const uint64_t next = (was & ~kInLuasOwnCode) + kOneMove + (inLuasOwnCode ? kInLuasOwnCode : 0);
        if (was == kHeld || !word.compare_exchange_strong(was, next, std::memory_order_release)) HoldForGood();
        return (was & kInLuasOwnCode) != 0;
    }
    [[noreturn]] static void HoldForGood() {
        for (;;) ::pause();  // the process ends from the asking thread
    }
    bool previous_;
};

bool PCall(lua_State* L, int argCount, int resultCount) {
    WhereaboutsScope inLua(true);
    return lua_pcall(L, argCount, resultCount, 0) == 0;
}

// Runs the function under its `argCount` arguments on the top; a Finalize that came from
// inside it closes the interpreter only once the outermost call is over.
bool ProtectedCall(int argCount, int resultCount) {
    Interpreter& lua = Lua();
    ++lua.callDepth;
    const bool ok = PCall(lua.state, argCount, resultCount);
    if (!ok) ReportError(lua.state);
    if (--lua.callDepth == 0 && lua.closeRequested) CloseInterpreter();
    return ok;
}

bool ClosedDuringCall() { return Lua().state == nullptr; }

bool IsCallable(lua_State* L, int index) {
    if (lua_isfunction(L, index)) return true;
    if (!luaL_getmetafield(L, index, "__call")) return false;
    lua_pop(L, 1);
    return true;
}

// A value that cannot be called is reported in Lua's own words, with the name of the global
// it was looked up by (Lua's message for a call from C would name nothing), and taken off
// the stack with its `argCount` arguments. False when the value can be called.
bool RefuseUncallable(lua_State* L, int argCount, const char* globalName) {
    const int index = lua_gettop(L) - argCount;
    if (IsCallable(L, index)) return false;
    const char* type = luaL_typename(L, index);
    if (globalName) lua_pushfstring(L, "attempt to call global '%s' (a %s value)", globalName, type);
    else lua_pushfstring(L, "attempt to call a %s value", type);
    ReportError(L);
    lua_pop(L, argCount + 1);
    return true;
}

// Compiles and runs a chunk; `chunkName` is what its errors and its functions' errors name.
int RunChunk(const char* chunk, const char* chunkName) {
    lua_State* L = Lua().state;
    if (!L || !chunk) return 0;
    if (luaL_loadbuffer(L, chunk, std::strlen(chunk), chunkName) != 0) {
        ReportError(L);
        return 0;
    }
    const bool ok = ProtectedCall(0, 0);
    return ok && !ClosedDuringCall() ? 1 : 0;
}

bool StopAsked() { return Lua().mustStop && Lua().mustStop(); }

[[noreturn]] void RaiseStop(lua_State* L) {
    lua_pushliteral(L, "");
    lua_error(L);
    __builtin_unreachable();
}

// Instructions between two looks: every one while a stop is asked, so that a pcall of the
// chunk's own that caught the error cannot keep it running; the script's count when it asked
// for a shorter one.
int InstructionsBetweenLooks(bool stop) {
    const ScriptHook& script = Lua().scriptHook;
    if (stop) return 1;
    if ((script.mask & LUA_MASKCOUNT) && script.count < kInstructionsBetweenLooks) return script.count;
    return kInstructionsBetweenLooks;
}

void LookForStop(lua_State* L, lua_Debug* event);

void SetEngineHook(lua_State* L, int every) {
    lua_sethook(L, LookForStop, Lua().scriptHook.mask | LUA_MASKCOUNT, every);
}

// The script's hook gets the events it asked for; its count hook runs once the looks since it
// last ran have counted as many instructions as it asked for.
void RunScriptHook(lua_State* L, lua_Debug* event, int instructions) {
    ScriptHook& script = Lua().scriptHook;
    if (!script.hook) return;
    if (event->event == LUA_HOOKCOUNT) {
        if (!(script.mask & LUA_MASKCOUNT)) return;
        script.counted += instructions;
        if (script.counted < script.count) return;
        script.counted -= script.count;
    }
    script.hook(L, event);
}

void LookForStop(lua_State* L, lua_Debug* event) {
    if (event->event != LUA_HOOKCOUNT) return RunScriptHook(L, event, 0);
    const int instructions = lua_gethookcount(L);
    const bool stop = StopAsked();
    const int every = InstructionsBetweenLooks(stop);
    if (instructions != every) SetEngineHook(L, every);
    if (stop) RaiseStop(L);
    RunScriptHook(L, event, instructions);
}

// A function the host or a plug-in registered (upvalue 1), called with Lua's thread marked as
// out of Lua's own code.
int CallRegisteredFunction(lua_State* L) {
    const auto function = reinterpret_cast<LuaHostFunction>(lua_touserdata(L, lua_upvalueindex(1)));
    WhereaboutsScope inHost(false);
    return function(L);
}

// A name Lua's own file functions would open that stands for something other than a regular
// file (a FIFO, a device): opening a FIFO waits for a writer for ever, and a device may never
// end. A name that does not exist yet is left to the function.
bool NamesIrregularFile(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING) return false;
    struct stat status;
    return ::stat(lua_tostring(L, 1), &status) == 0 && !S_ISREG(status.st_mode);
}

// The library's own function (upvalue 1) with the arguments the guard received.
int CallTheLibrarysOwn(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Calls the library's own function (upvalue 1) unless the file is refused; a refusal is
// answered as the function answers a file it cannot open: nil and a message, or an error
// when upvalue 2 is true.
int CallWithRegularFile(lua_State* L) {
    if (NamesIrregularFile(L)) {
        lua_pushfstring(L, "%s: not a regular file", lua_tostring(L, 1));
        if (lua_toboolean(L, lua_upvalueindex(2))) lua_error(L);
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    return CallTheLibrarysOwn(L);
}

// Replaces the function `name` of the table on the top with the guard around it.
void GuardFileFunction(lua_State* L, const char* name, bool raises) {
    lua_getfield(L, -1, name);
    lua_pushboolean(L, raises);
    lua_pushcclosure(L, CallWithRegularFile, 2);
    lua_setfield(L, -2, name);
}

// The searcher `index` of require looks along package[pathField] for the module named by its
// argument; the guard refuses the search when the first of those files that exists is not
// a regular one, which the library's searcher would open.
int SearchRegularFile(lua_State* L) {
    const char* module = luaL_checkstring(L, 1);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, lua_tostring(L, lua_upvalueindex(2)));
    std::string path = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 2);
    std::string name = module;
    for (char& c : name)
        if (c == '.') c = '/';
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(';', start);
        if (end == std::string::npos) end = path.size();
        std::string file = path.substr(start, end - start);
        for (size_t at = file.find('?'); at != std::string::npos; at = file.find('?', at + name.size()))
            file.replace(at, 1, name);
        struct stat status;
        if (!file.empty() && ::stat(file.c_str(), &status) == 0) {
            if (S_ISREG(status.st_mode)) break;
            lua_pushfstring(L, "\n\tno file '%s' (not a regular file)", file.c_str());
            return 1;
        }
        start = end + 1;
    }
    return CallTheLibrarysOwn(L);
}

void GuardSearcher(lua_State* L, int index, const char* pathField) {
    lua_rawgeti(L, -1, index);
    lua_pushstring(L, pathField);
    lua_pushcclosure(L, SearchRegularFile, 2);
    lua_rawseti(L, -2, index);
}

void GuardFileFunctions(lua_State* L) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    GuardFileFunction(L, "dofile", true);
    GuardFileFunction(L, "loadfile", false);
    lua_getfield(L, -1, "io");
    GuardFileFunction(L, "open", false);
    GuardFileFunction(L, "lines", true);
    GuardFileFunction(L, "input", true);
    GuardFileFunction(L, "output", true);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    GuardSearcher(L, 2, "path");
    GuardSearcher(L, 3, "cpath");
    lua_pop(L, 4);
}

// Compiled code never runs the count hook. While the engine must be able to stop a script,
// the script's `jit.on()` leaves the compiler off; it stays callable, as scripts call it freely.
int KeepCompilerOff(lua_State*) { return 0; }

void HoldCompilerOff(lua_State* L) {
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    lua_getglobal(L, "jit");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, KeepCompilerOff);
        lua_setfield(L, -2, "on");
    }
    lua_pop(L, 1);
}

// debug.sethook as the library has it (upvalue 1), but a state has one hook, and the script's
// would take the engine's place: the library's hook is taken back out and run by the engine's.
int SetScriptHook(lua_State* L) {
    CallTheLibrarysOwn(L);
    Lua().scriptHook = {lua_gethook(L), lua_gethookmask(L), lua_gethookcount(L), 0};
    SetEngineHook(L, InstructionsBetweenLooks(StopAsked()));
    return 0;
}

// debug.gethook as the library has it (upvalue 1), answering with the script's hook.
int GetScriptHook(lua_State* L) {
    const int mask = lua_gethookmask(L);
    const int every = lua_gethookcount(L);
    const ScriptHook& script = Lua().scriptHook;
    lua_sethook(L, script.hook, script.mask, script.count);
    const int results = CallTheLibrarysOwn(L);
    lua_sethook(L, LookForStop, mask, every);
    return results;
}

// Replaces library[name] with `guard`, which gets the library's own function as upvalue 1.
void Guard(lua_State* L, const char* library, const char* name, lua_CFunction guard) {
    lua_getglobal(L, library);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, name);
        lua_pushcclosure(L, guard, 1);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);
}

// A hook function of the script's that never returns is left to ZL_holdifstalled: no hook
// reaches it.
void KeepEngineHookInPlace(lua_State* L) {
    Guard(L, "debug", "sethook", SetScriptHook);
    Guard(L, "debug", "gethook", GetScriptHook);
}

int StopAskedForLua(lua_State* L) {
    lua_pushboolean(L, StopAsked());
    return 1;
}

// The handler of an xpcall runs before the error unwinds, and for the stop's error, raised in
// the hook, as part of the hook, which no hook then reaches: a handler that never returned would
// hold the engine. While a stop is asked the script's handler is passed by. Written in Lua, so
// that a coroutine may still yield across the xpcall.
constexpr char kXpcallPassingStops[] =
    "local xpcall, stopAsked, type = ...\n"
    "return function(f, handler, ...)\n"
    "  if type(handler) ~= 'function' then return xpcall(f, handler, ...) end\n"
    "  return xpcall(f, function(message)\n"
    "    if stopAsked() then return message end\n"
    "    return handler(message)\n"
    "  end, ...)\n"
    "end\n";

void PassHandlersByOnStop(lua_State* L) {
    if (luaL_loadbuffer(L, kXpcallPassingStops, sizeof kXpcallPassingStops - 1, "=xpcall") != 0) {
        lua_pop(L, 1);
        return;
    }
    lua_getglobal(L, "xpcall");
    lua_pushcfunction(L, StopAskedForLua);
    lua_getglobal(L, "type");
    if (lua_pcall(L, 3, 1, 0) != 0 || !lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_setglobal(L, "xpcall");
}

// The shell of os.execute and io.popen leads a process group of its own, so that the stop ends
// the command with every process it started. It holds no file of the engine's but its standard
// streams: a pipe of another command's kept open in it would keep that command from its end.
// `stream`, when given, becomes its standard stream `wired`.
pid_t StartShell(const char* command, int stream = -1, int wired = -1) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    platform::StartWithDefaultSignals(attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (stream >= 0) posix_spawn_file_actions_adddup2(&files, stream, wired);
    posix_spawn_file_actions_addclosefrom_np(&files, STDERR_FILENO + 1);
    char shell[] = "/bin/sh";
    char option[] = "-c";
    char* argv[] = {shell, option, const_cast<char*>(command), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, shell, &files, &attributes, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// StartShell, the command listed until it is waited for; nothing starts once the watch ended
// the commands.
pid_t StartListedShell(const char* command, int stream = -1, int wired = -1) {
    RunningCommands& running = Lua().commands;
    std::lock_guard guard(running.lock);
    if (running.ended) return -1;
    const pid_t pid = StartShell(command, stream, wired);
    if (pid > 0) running.leaders.push_back(pid);
    return pid;
}

// Whether the command has ended, leaving it unreaped.
bool CommandEnded(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
}

// Out of the list first: once reaped, its number may go to another process.
int Reap(pid_t pid) {
    {
        RunningCommands& running = Lua().commands;
        std::lock_guard guard(running.lock);
        std::erase(running.leaders, pid);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    return status;
}

// The command's wait status once it has ended. A stop asked meanwhile ends the command with
// what it started and raises the stop's error; a signal ends the wait between two looks at once.
int WaitForCommand(lua_State* L, pid_t pid) {
    if (pid <= 0) return -1;
    while (!CommandEnded(pid)) {
        if (StopAsked()) {
            ::kill(-pid, SIGKILL);
            Reap(pid);
            RaiseStop(L);
        }
        ::poll(nullptr, 0, kCommandLookMs);
    }
    return Reap(pid);
}

// os.execute as the library has it (the command's wait status; non-zero without a command, as a
// shell is there), except that a stop asked while the command runs ends it.
int ExecuteCommand(lua_State* L) {
    const char* command = luaL_optstring(L, 1, nullptr);
    if (!command) {
        lua_pushinteger(L, 1);
        return 1;
    }
    lua_pushinteger(L, WaitForCommand(L, StartListedShell(command)));
    return 1;
}

int PushFailure(lua_State* L, const char* command, int error) {
    lua_pushnil(L);
    lua_pushfstring(L, "%s: %s", command, std::strerror(error));
    lua_pushinteger(L, error);
    return 3;
}

// The shell started on one end of a pipe whose other end is on the top of the stack as Lua's
// own file, opened through the library's io.open (upvalue 1); nothing when it cannot start.
bool StartOnPipe(lua_State* L, const char* command, bool reading, const int ends[2]) {
    const pid_t pid = StartListedShell(command, reading ? ends[1] : ends[0], reading ? STDOUT_FILENO : STDIN_FILENO);
    if (pid < 0) return false;
    lua_pushvalue(L, -1);
    lua_pushinteger(L, pid);
    lua_rawset(L, lua_upvalueindex(2));
    return true;
}

// io.popen, its command in a process group of its own (StartShell) that the end of the engine
// ends, as it does os.execute's; the file's close waits for the command (CloseFile).
// Upvalues: the library's io.open, then the table of the files' commands.
int OpenCommandPipe(lua_State* L) {
    const char* command = luaL_checkstring(L, 1);
    const char* mode = luaL_optstring(L, 2, "r");
    if (mode[0] != 'r' && mode[0] != 'w') return PushFailure(L, command, EINVAL);
    const bool reading = mode[0] == 'r';
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return PushFailure(L, command, errno);
    // Opened again by its name while both ends stand, so that the open never waits for a peer.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushfstring(L, "/proc/self/fd/%d", reading ? ends[0] : ends[1]);
    lua_pushstring(L, reading ? "r" : "w");
    lua_call(L, 2, 1);
    const bool started = !lua_isnil(L, -1) && StartOnPipe(L, command, reading, ends);
    const int error = errno;
    ::close(ends[0]);
    ::close(ends[1]);
    return started ? 1 : PushFailure(L, command, error);
}

// A file's close as the library has it (upvalue 1); a command's pipe then waits for the command,
// as the library's pipes do. Upvalue 2: the table of the files' commands.
int CloseFile(lua_State* L) {
    lua_pushvalue(L, 1);
    lua_rawget(L, lua_upvalueindex(2));
    const pid_t pid = static_cast<pid_t>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    if (pid <= 0) return CallTheLibrarysOwn(L);
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    lua_rawset(L, lua_upvalueindex(2));
    const int results = CallTheLibrarysOwn(L);
    WaitForCommand(L, pid);
    return results;
}

// The close of the table on the top through CloseFile.
void WaitForCommandsAtClose(lua_State* L, int commands) {
    lua_getfield(L, -1, "close");
    lua_pushvalue(L, commands);
    lua_pushcclosure(L, CloseFile, 2);
    lua_setfield(L, -2, "close");
}

// io.popen and the files' close through the functions above. Before the file functions are
// guarded, so that OpenCommandPipe gets the library's io.open.
void StartPipedCommandsInTheirGroups(lua_State* L) {
    lua_newtable(L);  // file -> command, forgetting files that are collected
    lua_newtable(L);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    const int commands = lua_gettop(L);
    lua_getglobal(L, "io");
    lua_getfield(L, -1, "open");
    lua_pushvalue(L, commands);
    lua_pushcclosure(L, OpenCommandPipe, 2);
    lua_setfield(L, -2, "popen");
    WaitForCommandsAtClose(L, commands);  // io.close
    luaL_getmetatable(L, LUA_FILEHANDLE);
    WaitForCommandsAtClose(L, commands);  // the files' own
    lua_pop(L, 3);
}

// The commands of io.popen still running go with the engine, with all they started.
void EndPipedCommands() {
    RunningCommands& running = Lua().commands;
    std::lock_guard guard(running.lock);
    for (const pid_t pid : running.leaders) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    running.leaders.clear();
}

void EndCommandsOnStop(lua_State* L) {
    lua_getglobal(L, "os");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, ExecuteCommand);
        lua_setfield(L, -2, "execute");
    }
    lua_pop(L, 1);
}

}  // namespace

ZTLUA_EXPORT void Initialize() {
    Interpreter& lua = Lua();
    if (lua.state) return;
    lua.state = luaL_newstate();
    if (!lua.state) return;
    luaL_openlibs(lua.state);
    StartPipedCommandsInTheirGroups(lua.state);
    GuardFileFunctions(lua.state);
}

ZTLUA_EXPORT void ZL_setinterrupt(ZlInterruptCheck mustStop) {
    Interpreter& lua = Lua();
    lua.mustStop = mustStop;
    if (!lua.state || !mustStop) return;
    HoldCompilerOff(lua.state);
    KeepEngineHookInPlace(lua.state);
    PassHandlersByOnStop(lua.state);
    EndCommandsOnStop(lua.state);
    lua.scriptHook = {};
    SetEngineHook(lua.state, kInstructionsBetweenLooks);
}

ZTLUA_EXPORT int ZL_holdifstalled(unsigned long long* seen) {
    std::atomic<uint64_t>& word = Lua().where.word;
    uint64_t now = word.load(std::memory_order_acquire);
    if ((now & kInLuasOwnCode) && now == *seen && word.compare_exchange_strong(now, kHeld, std::memory_order_acquire))
        return 1;
    *seen = now;
    return 0;
}

ZTLUA_EXPORT void ZL_endcommands() {
    RunningCommands& running = Lua().commands;
    std::lock_guard guard(running.lock);
    running.ended = true;
    for (const pid_t pid : running.leaders) ::kill(-pid, SIGKILL);
}

ZTLUA_EXPORT void Finalize() {
    Interpreter& lua = Lua();
    EndPipedCommands();
    if (!lua.state) return;
    if (lua.callDepth > 0) {
        lua.closeRequested = true;
        return;
    }
    CloseInterpreter();
}

ZTLUA_EXPORT LuaStateHandle ZL_GetL() { return Lua().state; }

ZTLUA_EXPORT int ZL_call(const char* globalName, int resultCount) {
    lua_State* L = Lua().state;
    if (!L || !globalName) return 0;
    lua_getglobal(L, globalName);
    if (RefuseUncallable(L, 0, globalName)) return 0;
    const bool ok = ProtectedCall(0, resultCount);
    return ok && !ClosedDuringCall() ? 1 : 0;
}

ZTLUA_EXPORT int ZL_paramcall(int argCount, int resultCount) {
    lua_State* L = Lua().state;
    if (!L || argCount < 0 || lua_gettop(L) < argCount + 1) return 0;
    const PushedGlobal pushed = std::exchange(Lua().pushedGlobal, {});
    const bool pushedByName = pushed.index == lua_gettop(L) - argCount;
    if (RefuseUncallable(L, argCount, pushedByName ? pushed.name.c_str() : nullptr)) return 0;
    const bool ok = ProtectedCall(argCount, resultCount);
    return ok && !ClosedDuringCall() ? 1 : 0;
}

// Lua names a chunk of text by its beginning.
ZTLUA_EXPORT int ZL_dostring(const char* chunk) { return RunChunk(chunk, chunk); }

// A leading '@' makes Lua take the name as a file's and print it as it is ("system.lua:2:").
ZTLUA_EXPORT int ZL_dofiletext(const char* chunk, const char* fileName) {
    return RunChunk(chunk, (std::string("@") + (fileName ? fileName : "?")).c_str());
}

ZTLUA_EXPORT void ZL_error(LuaStateHandle L, const char* format, ...) {
    {
        va_list args;
        va_start(args, format);
        va_list copy;
        va_copy(copy, args);
        const int size = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        std::string message(size > 0 ? static_cast<size_t>(size) : 0, '\0');
        if (size > 0) std::vsnprintf(message.data(), message.size() + 1, format, args);
        va_end(args);
        // Raised on behalf of a C function, which has no script position to put in front.
        lua_pushlstring(L, message.data(), message.size());
    }
    lua_error(L);  // does not return; nothing of ours is left on this frame
}

ZTLUA_EXPORT void ZL_settop(LuaStateHandle L, int index) { lua_settop(L, index); }
ZTLUA_EXPORT int ZL_gettop(LuaStateHandle L) { return lua_gettop(L); }

ZTLUA_EXPORT int ZL_isnumber(LuaStateHandle L, int index) { return lua_isnumber(L, index); }
ZTLUA_EXPORT int ZL_istable(LuaStateHandle L, int index) { return lua_istable(L, index); }
ZTLUA_EXPORT int ZL_isstring(LuaStateHandle L, int index) { return lua_isstring(L, index); }
ZTLUA_EXPORT int ZL_isboolean(LuaStateHandle L, int index) { return lua_isboolean(L, index); }
ZTLUA_EXPORT int ZL_isnil(LuaStateHandle L, int index) { return lua_isnil(L, index); }

static_assert(ZL_TNONE == LUA_TNONE && ZL_TNIL == LUA_TNIL && ZL_TBOOLEAN == LUA_TBOOLEAN &&
              ZL_TNUMBER == LUA_TNUMBER && ZL_TSTRING == LUA_TSTRING && ZL_TTABLE == LUA_TTABLE);
ZTLUA_EXPORT int ZL_type(LuaStateHandle L, int index) { return lua_type(L, index); }

ZTLUA_EXPORT double ZL_tonumber(LuaStateHandle L, int index) { return lua_tonumber(L, index); }

ZTLUA_EXPORT int ZL_tointeger(LuaStateHandle L, int index) {
    const double value = lua_tonumber(L, index);
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    if (value <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    return static_cast<int>(std::nearbyint(value));
}

ZTLUA_EXPORT const char* ZL_tostring(LuaStateHandle L, int index) { return lua_tostring(L, index); }
ZTLUA_EXPORT int ZL_toboolean(LuaStateHandle L, int index) { return lua_toboolean(L, index); }

ZTLUA_EXPORT void ZL_pushnumber(LuaStateHandle L, double value) { lua_pushnumber(L, value); }
ZTLUA_EXPORT void ZL_pushinteger(LuaStateHandle L, int value) { lua_pushinteger(L, value); }
ZTLUA_EXPORT void ZL_pushstring(LuaStateHandle L, const char* text) { lua_pushstring(L, text ? text : ""); }
ZTLUA_EXPORT void ZL_pushboolean(LuaStateHandle L, int value) { lua_pushboolean(L, value); }

ZTLUA_EXPORT void ZL_gettable(LuaStateHandle L, int tableIndex) { lua_gettable(L, tableIndex); }
ZTLUA_EXPORT void ZL_pop(LuaStateHandle L, int count) {
    if (count > 0) lua_pop(L, count);
}

ZTLUA_EXPORT void ZL_register(const char* luaName, LuaHostFunction function) {
    lua_State* L = Lua().state;
    if (!L || !luaName || !function) return;
    lua_pushlightuserdata(L, reinterpret_cast<void*>(function));
    lua_pushcclosure(L, CallRegisteredFunction, 1);
    lua_setglobal(L, luaName);
}

ZTLUA_EXPORT void ZL_getglobal(LuaStateHandle L, const char* name) {
    lua_getglobal(L, name);
    Lua().pushedGlobal = {lua_gettop(L), name};
}
