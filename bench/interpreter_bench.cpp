// Statements per second of the interpreter against the same loops in LuaJIT's interpreter
// (compiler off), and the speed of loading a large script and building its label table.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/interpreter/command_families.h"
#include "host/interpreter/dispatcher.h"
#include "host/interpreter/interpreter.h"
#include "host/interpreter/script_text.h"
#include "host/interpreter/variables.h"
#include "platform/system/program_exit.h"

namespace {

constexpr int kLoopTurns = 1000000;
constexpr int kStatementsPerTurn = 3;  // the two commands and `next`

void PrepareScript(const std::string& body) {
    static bool registered = [] {
        zent::RegisterAllCommands();
        return true;
    }();
    (void)registered;
    zent::InstallScriptText("*define\ngame\n*start\n" + body + "\nend\n");
    zent::Script().fileEnds.fill(zent::Script().length);
    zent::AllocateVariables(4096, 200);
    zent::BuildLabelTable();
    zent::JumpToLabel("start");
}

void RunScriptToEnd() {
    try {
        zent::ExecuteScript(false);
    } catch (const platform::ProgramExit&) {
    }
}

void RunEngineLoop(benchmark::State& state, const std::string& body) {
    for (auto _ : state) {
        state.PauseTiming();
        PrepareScript(body);
        state.ResumeTiming();
        RunScriptToEnd();
    }
    state.counters["statements/s"] =
        benchmark::Counter(static_cast<double>(kLoopTurns) * kStatementsPerTurn, benchmark::Counter::kIsIterationInvariantRate);
}

void RunLuaLoop(benchmark::State& state, const std::string& chunk) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    if (luaL_loadstring(L, chunk.c_str()) != 0) state.SkipWithError("lua chunk does not compile");
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pcall(L, 0, 0, 0);
    }
    state.counters["statements/s"] =
        benchmark::Counter(static_cast<double>(kLoopTurns) * kStatementsPerTurn, benchmark::Counter::kIsIterationInvariantRate);
    lua_close(L);
}

const std::string kNumericLoop = "for %1 = 1 to " + std::to_string(kLoopTurns) + "\nadd %2,1\nmov %3,%2*2\nnext";
const std::string kStringLoop = "for %1 = 1 to " + std::to_string(kLoopTurns) + "\nmov $1,\"abc\"+$2\nadd $1,\"de\"\nnext";

// A command beyond variables (the text colour) on every turn: each next line's save point
// takes the whole scene again, the cost a loop that draws without waiting pays.
const std::string kSceneLoop = "for %1 = 1 to " + std::to_string(kLoopTurns) + "\ntextcolor \"#ff0000\"\nadd %2,1\nnext";

void BM_ScriptNumericLoop(benchmark::State& state) { RunEngineLoop(state, kNumericLoop); }
void BM_ScriptSceneLoop(benchmark::State& state) { RunEngineLoop(state, kSceneLoop); }
void BM_LuaJitOffNumericLoop(benchmark::State& state) {
    RunLuaLoop(state, "local a, b = 0, 0 for i = 1, " + std::to_string(kLoopTurns) + " do a = a + 1 b = a * 2 end");
}
void BM_ScriptStringLoop(benchmark::State& state) { RunEngineLoop(state, kStringLoop); }
void BM_LuaJitOffStringLoop(benchmark::State& state) {
    RunLuaLoop(state, "local s, t = '', '' for i = 1, " + std::to_string(kLoopTurns) + " do s = 'abc' .. t s = s .. 'de' end");
}

// A generated script of about 20 MB: labels every few lines, commands and text between.
std::string GeneratedScript() {
    std::string text = "*define\ngame\n*start\n";
    for (int i = 0; text.size() < 20u * 1024 * 1024; ++i) {
        text += "*label" + std::to_string(i) + "\n";
        text += "mov %1," + std::to_string(i) + ":add %2,%1\n";
        text += "text line number " + std::to_string(i) + " of the generated script\n";
        text += "; a comment line\n";
    }
    return text;
}

void BM_LoadScriptAndLabels(benchmark::State& state) {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "zent-bench-script";
    std::filesystem::create_directories(folder);
    std::string text = GeneratedScript();
    std::ofstream(folder / "0.txt", std::ios::binary) << text;
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    zent::Limits().maxLabels = 1 << 20;
    for (auto _ : state) {
        zent::Limits().maxLabels = 1 << 20;
        zent::LoadScript();
        zent::Labels().maxCount = 1 << 20;
        zent::BuildLabelTable();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

BENCHMARK(BM_ScriptNumericLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaJitOffNumericLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptStringLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptSceneLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaJitOffStringLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScriptAndLabels)->Unit(benchmark::kMillisecond);

}  // namespace
