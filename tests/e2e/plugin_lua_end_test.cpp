#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/game_runner.h"

// A fatal script error reached in Lua that a plug-in runs itself ends the program just as the
// same error reached through a Lua command does: its box, exit code 1, and not one more line
// of the script, nor of the Lua that called the plug-in. A variable number out of range is
// the fatal error here.
namespace e2e {
namespace {

struct EndCase {
    const char* path;
    const char* lua;     // system.lua
    const char* script;  // after *start; each path ends in printing "went on"
    const char* input = "";
};

const EndCase kCases[] = {
    {"a Lua command", "function ZTCOM_bad() ZTGetStrValue(99999) print('went on') end\n", "bad\n"},
    {"Lua text a Lua command runs through ZL_dostring",
     "function ZTCOM_bad() ZL_dostring('ZTGetStrValue(99999)') print('went on') end\n", "bad\n"},
    {"the Lua of a utility command",
     "function ZTSetIntValue() ZTGetStrValue(99999) end\n",  // what `getmousepos` stores through
     "exec_dll \"ZTFennick.dll/getmousepos,1,2\"\nluastr \"print('went on')\"\n"},
    {"the Lua of the effects plug-in's message",
     "function alert() ZTGetStrValue(99999) end\n",  // where it reports a message it cannot read
     "layermessage 0, \"[99999999999]x\"\nluastr \"print('went on')\"\n"},
    {"the Lua a drop on the second window runs while the game waits",
     "setmetatable(_G, {__newindex = function(t, k, v) rawset(t, k, v) "
     "if k == 'ZTZTdropfiles' then ZTGetStrValue(99999) end end})\n",
     "exec_dll \"ZTFennick.dll/dropfile,1\"\nexec_dll \"ZTFennick.dll/makewindow\"\nwaittimer 2000\n"
     "luastr \"print('went on')\"\n",
     "1000 window 2 drop /tmp/a.txt\n"},
    {"the same drop inside a plug-in's Lua function, the text field",
     "setmetatable(_G, {__newindex = function(t, k, v) rawset(t, k, v) "
     "if k == 'ZTZTdropfiles' then ZTGetStrValue(99999) end end})\n",
     "exec_dll \"ZTFennick.dll/dropfile,1\"\nexec_dll \"ZTFennick.dll/makewindow\"\n"
     "luastr \"ZL_bind('ZTFennick.dll', 'textfield', 'textfield') textfield('x') print('went on')\"\n",
     "1000 window 2 drop /tmp/a.txt\n1500 window 2 key RETURN\n"},
};

TEST(PluginLuaEndE2E, AFatalErrorInLuaAPlugInRunsEndsTheProgramAtOnce) {
    for (const EndCase& c : kCases) {
        SCOPED_TRACE(c.path);
        GameFolder game;
        game.WriteBytes("ztlua.dll", "");
        game.WriteScript("system.lua", c.lua);
        game.WriteScript("0.txt", std::string("*define\nluasub bad\nsetlayer 0, 0, \"ZTMorrow.dll\"\ngame\n*start\n") +
                                      c.script + "end\n");
        const RunResult run = RunEngineWithInput(game, c.input);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "エラー: 文字列変数番号が範囲外です。");
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace e2e
