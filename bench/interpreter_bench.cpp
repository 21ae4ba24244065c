// The interpreter's loops against the same loops in LuaJIT's interpreter (compiler off), and a
// loop that changes the scene with more and more sprites loaded. (Loading a large script with
// its labels is measured by the file-reading bench, against a count of its label lines.)
#include <benchmark/benchmark.h>
#include <time.h>
#include <lua.hpp>

#include <algorithm>
#include <string>

#include "host/app/interpreter.h"
#include "host/commands/command_families.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/script/script_text.h"
#include "host/core/script/variables.h"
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

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Processor time of the calling thread, so that other work on the machine disturbs it least.
template <typename Work>
double CpuSecondsOf(Work work) {
    const double start = ThreadCpuSeconds();
    work();
    return ThreadCpuSeconds() - start;
}

// A chunk in LuaJIT's interpreter with its JIT compiler off (what `luajit -joff` runs), ready
// to run again and again.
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

private:
    lua_State* L_;
    bool compiled_ = false;
    int ref_ = 0;
};

const char* const kReference = LUAJIT_VERSION " interpreter, JIT compiler off (luajit -joff)";
constexpr int kRounds = 7;

// The script loop and the same loop in LuaJIT's interpreter, in alternating rounds of the
// same run; each figure is its best round. "x_luajit_joff" is the script's time over LuaJIT's.
void CompareWithLuaJit(benchmark::State& state, const std::string& body, const std::string& luaChunk) {
    LuaLoop lua(luaChunk);
    if (!lua.Compiled()) {
        state.SkipWithError("lua chunk does not compile");
        return;
    }
    double engine = 1e9;
    double reference = 1e9;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            PrepareScript(body);
            engine = std::min(engine, CpuSecondsOf(RunScriptToEnd));
            reference = std::min(reference, CpuSecondsOf([&] { lua.Run(); }));
        }
    }
    state.SetLabel(std::string("against ") + kReference);
    state.counters["script_ms"] = engine * 1e3;
    state.counters["luajit_joff_ms"] = reference * 1e3;
    state.counters["statements/s"] = static_cast<double>(kLoopTurns) * kStatementsPerTurn / engine;
    state.counters["x_luajit_joff"] = engine / reference;
}

const std::string kNumericLoop = "for %1 = 1 to " + std::to_string(kLoopTurns) + "\nadd %2,1\nmov %3,%2*2\nnext";
const std::string kStringLoop = "for %1 = 1 to " + std::to_string(kLoopTurns) + "\nmov $1,\"abc\"+$2\nadd $1,\"de\"\nnext";

const std::string kLuaNumericLoop = "local a, b = 0, 0 for i = 1, " + std::to_string(kLoopTurns) + " do a = a + 1 b = a * 2 end";
const std::string kLuaStringLoop =
    "local s, t = '', '' for i = 1, " + std::to_string(kLoopTurns) + " do s = 'abc' .. t s = s .. 'de' end";

void BM_NumericLoopAgainstLuaJitOff(benchmark::State& state) { CompareWithLuaJit(state, kNumericLoop, kLuaNumericLoop); }
void BM_StringLoopAgainstLuaJitOff(benchmark::State& state) { CompareWithLuaJit(state, kStringLoop, kLuaStringLoop); }

// A command beyond variables (the text colour) on every turn, with sprites loaded beforehand:
// each line's save point after it takes the scene again, the cost a loop that draws without
// waiting pays. "us_per_turn" should not grow with "sprites".
constexpr int kSceneTurns = 100000;
const std::string kSceneLoop = "for %1 = 1 to " + std::to_string(kSceneTurns) + "\ntextcolor \"#ff0000\"\nadd %2,1\nnext";

std::string SpriteLoading(int64_t sprites) {
    return "for %10 = 0 to " + std::to_string(sprites - 1) + "\nlsph %10,\">4,4,#ff0000\",0,0\nnext";
}

void BM_SceneLoopWithSprites(benchmark::State& state) {
    double best = 1e9;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            PrepareScript(SpriteLoading(state.range(0)));
            RunScriptToEnd();
            PrepareScript(kSceneLoop);
            best = std::min(best, CpuSecondsOf(RunScriptToEnd));
        }
    }
    state.counters["sprites"] = static_cast<double>(state.range(0));
    state.counters["us_per_turn"] = best * 1e6 / kSceneTurns;
}

BENCHMARK(BM_NumericLoopAgainstLuaJitOff)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringLoopAgainstLuaJitOff)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneLoopWithSprites)->Arg(0)->Arg(250)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
