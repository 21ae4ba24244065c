/*
 * Runs small games whose commands and event handlers are written in Lua, and checks what passes
 * between the script and Lua: arguments, variables, events, jumps and errors. Each test writes
 * "system.lua" and usually "0.txt" into a fresh game folder, runs the engine to its end, then
 * compares the printed text, stderr and the exit code. The script's definition block must name a
 * Lua function before the game uses it: `luasub x` makes `x` call ZTCOM_x, and `luacall x` sends
 * the event to ZTCALL_x. What Lua leaves in the script's variables is read back with `luastr` or
 * another Lua command.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/system/codepage.h"
#include "tests/e2e/game_runner.h"

namespace e2e {
namespace {

// The games speak through Lua's print, so a run's standard output is what the Lua side saw.
std::string Printed(const RunResult& r) { return platform::Cp932ToUtf8(r.out); }

// Without a newline, find gives npos and the whole text comes back.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// A game turns Lua on by shipping the library; the engine then loads its own build of it.
class LuaGame : public GameFolder {
public:
    // The file may be empty since its presence alone turns Lua on.
    LuaGame() { WriteBytes("ztlua.dll", ""); }
};

TEST(LuaBridge, LuaCommandsReadTheirLineAndWorkOnTheScriptsVariables) {
    LuaGame game;
    // A command takes its line apart from left to right, commas included, so the pops must follow
    // the order in which the script writes the arguments. ZTCheckComma looks for an optional third
    // argument before anything is popped for it.
    game.WriteScript("system.lua",
                     "function ZTCOM_pick()\n"
                     "  local n = ZTPopInt() ZTPopComma() local s = ZTPopStr()\n"
                     "  local extra = 0\n"
                     "  if ZTCheckComma() then ZTPopComma() extra = ZTPopInt() end\n"
                     "  ZTSetIntValue(ZTGetIntValue(0), n + extra)\n"
                     "  ZTSetStrValue(1, s .. '！')\n"
                     "end\n"
                     "function ZTCOM_show()\n"
                     "  local v = ZTPopIntRef() ZTPopComma() local t = ZTPopStrRef()\n"
                     "  print(v, ZTGetIntValue(v), t, ZTGetStrValue(t))\n"
                     "end\n");
    // %0 holds 7, so `pick` writes its sum to %7: 3 * 4 gives 12, then 1 + 5 gives 6. `show` pops
    // references, which arrive as the variable numbers 7 and 1 and not as their contents. ZTExec
    // then runs a script line built in Lua, setting %8 to 6 * 2 = 12.
    game.WriteScript("0.txt",
                     "*define\nluasub pick\nluasub show\ngame\n*start\n"
                     "mov %0, 7\n"
                     "pick 3 * 4, \"あい\" : show %7, $1\n"
                     "pick 1, \"う\"  ,  5 : show %7, $1\n"
                     "luastr \"ZTExec('mov %8, ' .. ZTGetIntValue(7) * 2)\"\n"
                     "itoa $2, %8 : luastr \"print('eight', ZTGetStrValue(2))\"\n"
                     "end\n");
    RunResult r = RunEngine(game);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Printed(r), "7\t12\t1\tあい！\n7\t6\t1\tう！\neight\t12\n");
}

TEST(LuaBridge, TagTextAndResetEventsReachTheirLuaFunctions) {
    LuaGame game;
    game.WriteScript("system.lua",
                     "function ZTCALL_reset() print('reset') end\n"
                     "function ZTCALL_tag(t) print('tag[' .. t .. ']') end\n"
                     "function ZTCALL_text(t) print('text[' .. t .. ']') end\n");
    // The first text line starts with a tag and the second has none, to show that the tag event
    // comes before each text event either way, with an empty string for the untagged line. The
    // text handler gets the line without its tag and with %1 already replaced by full-width
    // digits.
    game.WriteScript("0.txt",
                     "*define\nluacall tag\nluacall text\nluacall reset\npretextgosub *unused\ngame\n*start\n"
                     "mov %1, 25\n"
                     "[声 ゆき]今日は%1度\n"
                     "二行目\n"
                     "end\n*unused\nreturn\n");
    RunResult r = RunEngine(game);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Printed(r), "reset\ntag[声 ゆき]\ntext[今日は２５度]\ntag[]\ntext[二行目]\n");
}

// A save point's callback that jumps elsewhere moves the step there, on a loop's later pass as
// on its first: the fourth save point, at the second pass's `add`, runs the line of *away.
TEST(LuaBridge, ASavePointCallbackThatJumpsMovesTheStepOnEveryPass) {
    LuaGame game;
    // `calls` is local to the start script but lives on between callbacks, because the function
    // keeps hold of it. The save points counted are at `for`, `add`, `next` and the second `add`.
    game.WriteScript("system.lua",
                     "local calls = 0\n"
                     "function ZTCALL_savepoint()\n"
                     "  calls = calls + 1\n"
                     "  if calls == 4 then ZTGoto('*away') end\n"
                     "end\n");
    game.WriteScript("0.txt",
                     "*define\nluacall savepoint\ngame\n*start\n"
                     "for %1 = 1 to 3\n"
                     "add %2, 1\n"
                     "next\n"
                     "end\n"
                     "*away\n"
                     "mov %3, 7 : luastr \"print(ZTGetIntValue(1), ZTGetIntValue(2), ZTGetIntValue(3))\"\n"
                     "end\n");
    const RunResult run = RunEngine(game);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // %1 is 2 in the second pass, %2 is still 1 because the jump came before that pass's `add`,
    // and 7 comes from *away. A lost jump would run the loop out to `end` and print nothing.
    EXPECT_EQ(Printed(run), "2\t1\t7\n") << "the jump of the second pass was lost";
}

TEST(LuaBridge, Text0TakesTheRawLine) {
    LuaGame game;
    game.WriteScript("system.lua", "function ZTCALL_text0(t) print('raw[' .. t .. ']') end\n");
    // Here %1 must arrive as written, unlike in the `text` event, which gets the variable's value.
    game.WriteScript("0.txt", "*define\nluacall text0\ngame\n*start\n今日は%1度\nend\n");
    RunResult r = RunEngine(game);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Printed(r), "raw[今日は%1度]\n");
}

TEST(LuaBridge, AWrongArgumentIsALuaErrorThatEndsTheGame) {
    LuaGame game;
    // A table stands where a label string is expected. The error leaves the Lua function at once,
    // so its print must not show in the output.
    game.WriteScript("system.lua", "function ZTCOM_jump() ZTGoto({}) print('went on') end\n");
    game.WriteScript("0.txt", "*define\nluasub jump\ngame\n*start\njump\nend\n");
    RunResult r = RunEngine(game);
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.err, "Luaエラー: ZTGotoの引数が間違っています。ZTGoto(labelstr)\n");
    EXPECT_EQ(Printed(r), "");
}

// A Lua error names what went wrong where: the function a command or an event calls, the
// file and line of the Lua text.
TEST(LuaBridge, LuaErrorsNameTheFunctionOrTheFileAndLine) {
    const struct {
        const char* name;
        std::string systemLua;
        std::string firstLines;  // of the definition block
        std::string game;
        std::string err;  // up to the end of its first line
        // 255 when a command or a Lua file fails, 1 when the text event's function is missing.
        int exitCode;
    } cases[] = {
        {"a command without its function", "function ZTCOM_y() end\n", "luasub x\n", "x\n",
         "Luaエラー: attempt to call global 'ZTCOM_x' (a nil value)\n", 255},
        {"an event without its function", "function ZTCOM_y() end\n", "luacall text\n", "あ\n",
         "Luaエラー: attempt to call global 'ZTCALL_text' (a nil value)\n", 1},
        {"a syntax error in the start script", "function ZTCOM_x()\n  local a = = 1\nend\n", "luasub x\n", "x\n",
         "Luaエラー: system.lua:2: unexpected symbol near '='\n", 255},
        {"an error inside a function of the start script", "function ZTCOM_x()\n  return zt_none + 1\nend\n",
         "luasub x\n", "x\n",
         "Luaエラー: system.lua:2: attempt to perform arithmetic on global 'zt_none' (a nil value)\n", 255},
        {"an error in a file it runs", "ZL_dofile('part.lua')\n", "", "end\n",
         "Luaエラー: part.lua:3: attempt to call global 'zt_none' (a nil value)\n", 255},
        {"an error in a module it requires", "ZL_require('Part')\n", "", "end\n",
         "Luaエラー: part.lua:3: attempt to call global 'zt_none' (a nil value)\n", 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LuaGame game;
        game.WriteScript("system.lua", c.systemLua);
        // Written for each case, though only the last two load it. The failing call stands on the
        // third line, which is the line number their messages must carry.
        game.WriteScript("part.lua", "-- a part\n\nzt_none()\n");
        // The last two cases register no command and their game is just `end`, so the error can
        // come only from running "system.lua" itself.
        game.WriteScript("0.txt", "*define\n" + c.firstLines + "game\n*start\n" + c.game + "end\n");
        const RunResult r = RunEngine(game);
        EXPECT_EQ(r.exitCode, c.exitCode);
        // The + 1 keeps the newline in the comparison. With no newline at all, npos + 1 wraps to 0
        // and the empty result fails against the expected text.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.err);
    }
}

TEST(LuaBridge, AScriptErrorInsideLuaIsReportedOnceAsTheScriptsOwn) {
    LuaGame game;
    // 99999 is out of range for a string variable, and pcall keeps the error from ending the Lua
    // function.
    game.WriteScript("system.lua", "function ZTCOM_bad() pcall(ZTGetStrValue, 99999) print('went on') end\n");
    game.WriteScript("0.txt", "*define\nluasub bad\ngame\n*start\nbad\nend\n");
    RunResult r = RunEngine(game);
    // A script error exits with 1, where an uncaught Lua error in a command gives 255.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(FirstLine(r.err), "エラー: 文字列変数番号が範囲外です。");
    EXPECT_EQ(r.err.find("Luaエラー"), std::string::npos) << r.err;
    // Lua may go on after catching the error, but the program ends once control is back.
    EXPECT_EQ(Printed(r), "went on\n");
}

// A folder without script files is a game written in Lua alone: "system.lua" defines the
// command `main` that the built-in script hands the game to.
TEST(LuaBridge, ALuaOnlyGameRunsFromSystemLua) {
    LuaGame game;
    game.WriteScript("system.lua",
                     "function ZTCOM_main()\n"
                     "  print('main')\n"
                     "  ZTClick()\n"
                     "  ZTSetIntValue(3, 4)\n"
                     "  print('clicked', ZTGetIntValue(3))\n"
                     "  ZTEnd()\n"
                     "  print('not reached')\n"
                     "end\n");
    // ZTClick holds the Lua function until this click at 1000 ms. ZTEnd then ends the game from
    // inside the function, so the line after it never prints.
    RunResult r = RunEngineWithInput(game, "1000 click 10 10\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Printed(r), "main\nclicked\t4\n");
}

TEST(LuaBridge, GosubReturnAndGotoMoveTheScript) {
    LuaGame game;
    game.WriteScript("system.lua",
                     "function ZTCOM_call() ZTGosub(ZTPopLabel()) end\n"
                     "function ZTCOM_back() ZTReturn() end\n"
                     "function ZTCOM_jump() ZTGoto('*finish') end\n");
    // `back` must return to the rest of the calling line, where %1 is already 5 from *sub. The
    // `jump` line then has to pass over the print of 'skipped'.
    game.WriteScript("0.txt",
                     "*define\nluasub call\nluasub back\nluasub jump\ngame\n*start\n"
                     "call *sub : luastr \"print('back', ZTGetIntValue(1))\"\n"
                     "jump\n"
                     "luastr \"print('skipped')\"\n"
                     "*finish\nluastr \"print('finish')\"\nend\n"
                     "*sub\nmov %1, 5\nback\n");
    RunResult r = RunEngine(game);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Printed(r), "back\t5\nfinish\n");
}

}  // namespace
}  // namespace e2e
