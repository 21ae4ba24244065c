/*
 * Checks the layer between the host and its Lua interpreter: registering host functions, calling
 * Lua functions by name, converting numbers, and binding or closing the bridge. FinalizeLuaBridge
 * discards the interpreter with its globals, and BindLuaBridge makes a new one that has to be
 * filled again. A failing callback is reported to the caller as false or as an empty optional,
 * whereas a failing script command or a fatal host error leaves as a ProgramExit exception. Tests
 * of callbacks compare StackTop before and after, because values left on the Lua stack would pile
 * up from call to call.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/system/program_exit.h"
#include "tests/bridge/lua_fixture.h"

namespace zent::test {
namespace {

using LuaBridgeTest = LuaFixture;

TEST_F(LuaBridgeTest, RegistersTheBuiltFunctionsAndNoOthers) {
    const std::vector<std::string> built = {
        "ZTSavePoint", "ZTExec",        "ZTGoto",        "ZTGosub",       "ZTReturn",    "ZTSystemCall",
        "ZTEnd",       "ZTClick",       "ZTPopInt",      "ZTPopIntRef",   "ZTPopStr",    "ZTPopStrRef",
        "ZTPopID",     "ZTPopLabel",    "ZTPopComma",    "ZTCheckComma",  "ZTSetIntValue", "ZTSetStrValue",
        "ZTGetIntValue", "ZTGetStrValue",
        "ZTOggLoad", "ZTOggPlay", "ZTOggPlay2", "ZTOggClose", "ZTOggVolume", "ZTOggFade", "ZTOggIsPlaying",
        "ZTGetFileInfo", "ZL_dofile", "ZL_dostring", "ZL_require", "ZL_bind", "ZTLinear", "ZTDefSpline", "ZTSpline",
        "ZTSpLoad", "ZTSpMove", "ZTSpClear", "ZTSpVisible", "ZTSpCell", "ZTSpGetInfo", "ZTSpGetPos",
        "ZTSp2Load", "ZTSp2Move", "ZTSp2Clear", "ZTSp2Visible", "ZTSp2GetInfo", "ZTSp2GetPos",
        "ZTInvalidate", "ZTUpdate", "ZTGetWindowSize", "ZTGetKey", "ZTGetMouse", "ZTGetClick", "ZTGetSkip",
        "ZTDoEvents", "ZTMouseMode", "ZTTimer", "ZTSleep", "ZTOkBox", "ZTYesNoBox", "ZTLuaAnimationMode",
        "ZTLuaAnimationInterval", "ZTExecAnimation",
        "ZTDLoad", "ZTDBlt", "ZTDClear", "ZTDFill", "ZTDSp", "ZTDSpAdd", "ZTDSp2", "ZTDSp2Add", "ZTDSp3", "ZTDSp3Add",
        "ZTDPresent", "ZTDPresentRect", "ZTDCopyToBg", "ZTDOffMode", "ZTDTransition", "ZTDTransitionF", "ZTDDLL",
        "ZTDCall", "ZTDSetSprite", "ZTDDelete", "ZTDGetSize", "ZTDGetScreen", "ZTDDirectX"};
    for (const std::string& name : built) {
        // A name that was never registered gives the text "nil" here instead of an error, so the
        // check below can name it.
        Lua("zt_test_kind = type(" + name + ")");
        EXPECT_EQ(GlobalText("zt_test_kind"), "function") << name;
    }
}

TEST_F(LuaBridgeTest, RegistrationSwitchesTheLuaAnimationOff) {
    // Each field gets a value that differs from its start value, so the checks cannot pass by
    // chance. SetUp has registered the functions once already, so this is a repeated registration.
    LuaAnimation() = {true, 99, 1234};
    RegisterLuaFunctions();
    EXPECT_FALSE(LuaAnimation().on);
    EXPECT_EQ(LuaAnimation().interval, 15u);
    EXPECT_EQ(LuaAnimation().lastTick, 0u);
}

TEST_F(LuaBridgeTest, CallbacksReceiveTheirArgumentAndLeaveTheStackAsItWas) {
    // The calls report only success or failure, so the functions keep what they received in
    // globals.
    Lua("function zt_take_text(t) zt_text = t end\n"
        "function zt_take_number(n) zt_number = tostring(n) end");
    const int top = StackTop();
    // The text travels as a value and not as Lua source, so the 0x5C trail byte of 表 is not read
    // as an escape.
    EXPECT_TRUE(CallLuaFunctionWithString("zt_take_text", Cp932("［表示］タグ")));
    EXPECT_EQ(GlobalText("zt_text"), "［表示］タグ");
    EXPECT_TRUE(CallLuaFunctionWithInteger("zt_take_number", -7));
    EXPECT_EQ(GlobalText("zt_number"), "-7");
    EXPECT_EQ(StackTop(), top);
}

TEST_F(LuaBridgeTest, FailingCallsReportFalseAndLeaveTheStackAsItWas) {
    Lua("function zt_fails() error('broken') end");
    const int top = StackTop();
    EXPECT_FALSE(CallLuaFunction("zt_fails"));
    EXPECT_FALSE(CallLuaFunction("zt_no_such_function"));
    EXPECT_FALSE(CallLuaFunctionWithString("zt_no_such_function", "x"));
    // A text that does not parse is reported in the same way as a missing function or an error at
    // run time.
    EXPECT_FALSE(LuaDoString("this is not lua"));
    EXPECT_FALSE(CallLuaFunctionForBoolean("zt_fails").has_value());
    // Checked once after all five failures: a single error message left on the stack would show.
    EXPECT_EQ(StackTop(), top);
}

TEST_F(LuaBridgeTest, OnlyABooleanTrueResultCountsAsTrue) {
    struct Case {
        const char* result;
        bool expected;
    };
    for (const Case& c : {Case{"true", true}, Case{"false", false}, Case{"nil", false}, Case{"1", false},
                          Case{"'true'", false}}) {
        Lua(std::string("function zt_answer() return ") + c.result + " end");
        const int top = StackTop();
        // The result is an optional, so comparing it with false also proves that the call
        // succeeded; a failed call would be empty and unequal. The number 1 is true in Lua itself
        // but not here.
        EXPECT_EQ(CallLuaFunctionForBoolean("zt_answer"), c.expected) << c.result;
        EXPECT_EQ(StackTop(), top) << c.result;
    }
}

TEST_F(LuaBridgeTest, CallbackLookupNeedsTheBoundBridge) {
    LuaMaps().callbacks[":tag"] = "ZTCALL_tag";
    EXPECT_EQ(LuaCallbackFor(":tag"), "ZTCALL_tag");
    EXPECT_FALSE(LuaCallbackFor(":text").has_value());
    FinalizeLuaBridge();
    EXPECT_FALSE(IsLuaBound());
    EXPECT_FALSE(LuaCallbackFor(":tag").has_value());
    // With the bridge closed, running Lua must fail quietly rather than reach for an interpreter
    // that is gone.
    EXPECT_FALSE(LuaDoString("zt_x = 1"));
    BindLuaBridge();  // a fresh interpreter with the host's functions again
    ASSERT_TRUE(IsLuaBound());
    Lua("zt_test_kind = type(ZTGoto)");
    EXPECT_EQ(GlobalText("zt_test_kind"), "function");
}

TEST_F(LuaBridgeTest, LuaCommandsRunInPlaceOfTheWord) {
    LuaCommand("hello", "ZTSetIntValue(1, 41)");
    // 42 needs both steps: Lua stores 41, then the script goes on behind the word and inc adds
    // one.
    Run("hello : inc %1");
    EXPECT_EQ(N(1), 42);
}

TEST_F(LuaBridgeTest, AFailingLuaCommandEndsTheProgramWithMinusOne) {
    LuaCommand("broken", "error('no')");
    Load("broken");
    try {
        // The only accepted way out is the exception; a normal return reaches the failure below.
        // The code is -1 here, while a fatal host error ends with 1.
        ExecuteScript(false);
        ADD_FAILURE() << "the program went on";
    } catch (const platform::ProgramExit& exit) {
        EXPECT_EQ(exit.code, -1);
    }
}

// A fatal error inside a host function called from Lua unwinds Lua first; catching the Lua
// error in Lua cannot stop the end of the program.
TEST_F(LuaBridgeTest, TheEndOfTheProgramPassesThroughLua) {
    Lua("function zt_ends() pcall(ZTGetStrValue, -1) zt_after = 'went on' end");
    try {
        CallLuaFunction("zt_ends");
        ADD_FAILURE() << "the program went on";
    } catch (const platform::ProgramExit& exit) {
        EXPECT_EQ(exit.code, 1);
    }
    // Only the part before the first blank line is compared. Without a blank line find gives npos,
    // and substr then takes the whole text.
    EXPECT_EQ(LastFatal().text.substr(0, LastFatal().text.find("\n\n")), "文字列変数番号が範囲外です。");
    // Once the host has its end back, further Lua calls run normally.
    EXPECT_TRUE(CallLuaFunctionWithInteger("tostring", 1));
}

TEST_F(LuaBridgeTest, TheStartScriptRunsOnceInEachInterpreter) {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zent-lua-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    const std::filesystem::path previous = std::filesystem::current_path();
    // The start script is looked for in the current folder, so the test moves to one that holds
    // its own system.lua.
    std::filesystem::current_path(folder);
    std::ofstream("system.lua") << "zt_runs = (zt_runs or 0) + 1\n";
    EXPECT_TRUE(RunLuaStartScriptOnce());
    // The second call also reports true but does not run the script again, so the counter stays at
    // 1.
    EXPECT_TRUE(RunLuaStartScriptOnce());
    EXPECT_EQ(GlobalText("zt_runs"), "1");
    FinalizeLuaBridge();
    // The library file was shipped into the previous folder, so this folder needs its own before
    // the bridge can be bound.
    ShipLuaLibrary();
    BindLuaBridge();
    EXPECT_TRUE(RunLuaStartScriptOnce());
    // The folder is restored before the assertion, because a failed ASSERT_TRUE returns at once
    // and would leave later tests in a removed folder.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(IsLuaBound());
    // A script that had not run would give "", and a global that had survived would give "2".
    EXPECT_EQ(GlobalText("zt_runs"), "1") << "a fresh interpreter runs it again";
}

struct IntegerCase {
    double value;
    int expected;
};

// Lua numbers become ints by rounding to the nearest, ties to even, held within 32 bits.
TEST_F(LuaBridgeTest, NumbersBecomeIntegersRoundedAndHeld) {
    const LuaBridgeEntries& zl = LuaEntries();
    LuaStateHandle L = zl.getL();
    // Halves show the tie rule: 2.5 goes down to 2 and 3.5 up to 4. NaN has no nearest integer and
    // gives 0.
    for (const IntegerCase& c : {IntegerCase{2.4, 2}, IntegerCase{2.5, 2}, IntegerCase{3.5, 4}, IntegerCase{-2.5, -2},
                                 IntegerCase{-2.6, -3}, IntegerCase{1e12, std::numeric_limits<int>::max()},
                                 IntegerCase{-1e12, std::numeric_limits<int>::min()},
                                 IntegerCase{std::nan(""), 0}}) {
        zl.pushnumber(L, c.value);
        EXPECT_EQ(zl.tointeger(L, -1), c.expected) << c.value;
        // Takes the pushed number off again so that the stack is level for the next case.
        zl.pop(L, 1);
    }
}

}  // namespace
}  // namespace zent::test
