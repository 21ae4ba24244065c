#pragma once
// What the fuzz targets over the Lua bridge share: the seed game on a headless 640 x 480
// screen with every command registered, the outside Lua library (ztlua.so beside the program)
// bound afresh for each input inside a sandbox, and a clock limit that ends any wait.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "host/bridge/lua_bridge.h"
#include "host/core/engine/app_context.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/call_stack.h"
#include "host/graphics/composition/screen.h"
#include "host/saves/game_reset.h"
#include "platform/system/clock.h"
#include "platform/system/program_exit.h"
#include "platform/window/window.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/script_fuzz_support.h"

namespace zent::fuzz {

// Virtual time one input may wait (clicks, sleeps, fades) before the run ends.
inline constexpr uint32_t kLuaInputTimeMs = 5000;

// Run before each input. Lua's own reach into the system goes (files, processes, the end of
// the process, loading compiled chunks, which the library does not check); the JIT goes so
// that the count hook sees every instruction. The hook ends a run that loops on or grows past
// 16 MB, looking often enough that a string doubled in a loop cannot grow far past it; once
// spent it fails every instruction, so a `pcall` cannot catch it for good.
inline constexpr const char* kLuaSandbox = R"lua(
jit.off()
local sethook, memory, fail, rawload, rep = debug.sethook, collectgarbage, error, load, string.rep
local budget = 50000
local function spent() sethook(spent, "", 1) fail("fuzz budget spent", 0) end
sethook(function()
  budget = budget - 1
  if budget <= 0 or memory("count") > 16384 then spent() end
end, "", 10)
load = function(chunk, name) return rawload(chunk, name, "t") end
loadstring = load
string.rep = function(s, n, separator)
  if (tonumber(n) or 0) * (#tostring(s) + #tostring(separator or "")) > 1000000 then fail("too long", 2) end
  return rep(s, n, separator)
end
os, io, debug, jit, package, require, dofile, loadfile, module, newproxy = nil
)lua";

inline void PrepareLuaGame() {
    EnterScratchFolder();
    WriteInput("ztlua.dll", "");  // the game ships the Lua library
    platform::InitDisplay(true);
    platform::UseVirtualClock(true);
    platform::CreateMainWindow(640, 480, [](const platform::Message&) -> intptr_t { return 0; });
    RegisterCommandsForFuzzing();
    InstallSeedGameScript();
    DeriveScreenConstants();
    RecreateScreenSurfaces();
    KeepResetDefaults();
}

// The game back at its start with nothing running; what one input did is not the next one's.
inline void StartFromTheGameStart() {
    InstallSeedGameScript();
    Calls() = CallStack{};
    Script().execCallerPosition = -1;
    SetZtExecCommandStart(-1);
    ResetGame();
}

// Runs `text` (code page 932 Lua) in a fresh interpreter; the end of the program it causes (a
// script error, `ZTEnd`, a wait past the time limit) ends only this input.
inline void RunLuaInput(const std::string& text) {
    try {
        StartFromTheGameStart();
        BindLuaBridge();
        if (!LuaDoString(kLuaSandbox)) std::abort();
        platform::SetTimeLimit(platform::TickCount() + kLuaInputTimeMs);
        LuaDoString(text);
    } catch (const platform::ProgramExit&) {
    }
    platform::SetTimeLimit(std::nullopt);
    FinalizeLuaBridge();
}

}  // namespace zent::fuzz
