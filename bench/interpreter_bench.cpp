// Statements per second of the interpreter against the same loops in LuaJIT's interpreter
// (compiler off), and the speed of loading a large script and building its label table.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/commands/command_families.h"
#include "host/core/dispatcher.h"
#include "host/app/interpreter.h"
#include "host/core/script_text.h"
#include "host/core/variables.h"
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

// A chunk in LuaJIT's interpreter (compiler off), ready to run again and again.
class LuaLoop {
public:
    explicit LuaLoop(const std::string& chunk) : L_(luaL_newstate()) {
        luaL_openlibs(L_);
        luaJIT_setmode(L_, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
        compiled_ = luaL_loadstring(L_, chunk.c_str()) == 0;
        ref_ = luaL_ref(L_, LUA_REGISTRYINDEX);
    }
    ~LuaLoop() { lua_close(L_); }
    LuaLoop(const LuaLoop&) = delete;
    LuaLoop& operator=(const LuaLoop&) = delete;

    bool Compiled() const { return compiled_; }
    void Run() {
        lua_rawgeti(L_, LUA_REGISTRYINDEX, ref_);
        lua_pcall(L_, 0, 0, 0);
    }
    double BestSeconds() {
        double best = 1e9;
        for (int round = 0; round < 3; ++round) {
            const auto start = std::chrono::steady_clock::now();
            Run();
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return best;
    }

private:
    lua_State* L_;
    bool compiled_ = false;
    int ref_ = 0;
};

// "time_vs_luajit_off" is the script loop's best time over the same loop's in LuaJIT's
// interpreter, both timed here.
void RunEngineLoop(benchmark::State& state, const std::string& body, const std::string& luaChunk) {
    double best = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        PrepareScript(body);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        RunScriptToEnd();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["statements/s"] =
        benchmark::Counter(static_cast<double>(kLoopTurns) * kStatementsPerTurn, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["time_vs_luajit_off"] = best / LuaLoop(luaChunk).BestSeconds();
}

void RunLuaLoop(benchmark::State& state, const std::string& chunk) {
    LuaLoop loop(chunk);
    if (!loop.Compiled()) state.SkipWithError("lua chunk does not compile");
    for (auto _ : state) loop.Run();
    state.counters["statements/s"] =
        benchmark::Counter(static_cast<double>(kLoopTurns) * kStatementsPerTurn, benchmark::Counter::kIsIterationInvariantRate);
}

const std::string kNumericLoop = "for %1 = 1 to " + std::to_string(kLoopTurns) + "\nadd %2,1\nmov %3,%2*2\nnext";
const std::string kStringLoop = "for %1 = 1 to " + std::to_string(kLoopTurns) + "\nmov $1,\"abc\"+$2\nadd $1,\"de\"\nnext";

const std::string kLuaNumericLoop = "local a, b = 0, 0 for i = 1, " + std::to_string(kLoopTurns) + " do a = a + 1 b = a * 2 end";
const std::string kLuaStringLoop =
    "local s, t = '', '' for i = 1, " + std::to_string(kLoopTurns) + " do s = 'abc' .. t s = s .. 'de' end";
// A command beyond variables (the text colour) on every turn: each next line's save point
// takes the whole scene again, the cost a loop that draws without waiting pays.
const std::string kSceneLoop = "for %1 = 1 to " + std::to_string(kLoopTurns) + "\ntextcolor \"#ff0000\"\nadd %2,1\nnext";

void BM_ScriptNumericLoop(benchmark::State& state) { RunEngineLoop(state, kNumericLoop, kLuaNumericLoop); }
void BM_ScriptSceneLoop(benchmark::State& state) { RunEngineLoop(state, kSceneLoop, kLuaNumericLoop); }
void BM_LuaJitOffNumericLoop(benchmark::State& state) { RunLuaLoop(state, kLuaNumericLoop); }
void BM_ScriptStringLoop(benchmark::State& state) { RunEngineLoop(state, kStringLoop, kLuaStringLoop); }
void BM_LuaJitOffStringLoop(benchmark::State& state) { RunLuaLoop(state, kLuaStringLoop); }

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
