#pragma once
#include <fstream>
#include <string>

#include "host/bridge/lua_bridge.h"
#include "tests/interpreter/command_fixture.h"

namespace zent::test {

// Scripts run through the interpreter with the real outside Lua library (ztlua.so, built
// beside the test programs) bound, and Lua text run in a fresh interpreter for each test.
class LuaFixture : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        ShipLuaLibrary();
        BindLuaBridge();
        ASSERT_TRUE(IsLuaBound()) << "ztlua.so must be built beside the test program";
        LuaMaps() = LuaBindings{};
        Load("");
    }
    void TearDown() override {
        FinalizeLuaBridge();  // with the globals, the modules and the start script run in it
        CommandFixture::TearDown();
    }

    // The scratch folder stands for a game that ships the Lua library.
    static void ShipLuaLibrary() { std::ofstream("ztlua.dll").flush(); }

    // Runs Lua text given in UTF-8; it must run without error.
    static void Lua(const std::string& utf8) { ASSERT_TRUE(LuaDoString(Cp932(utf8))) << utf8; }

    // Makes `word` a script command carried out by a Lua function with this body, as `luasub`.
    static void LuaCommand(const std::string& word, const std::string& utf8Body) {
        Lua("function ZTCOM_" + word + "() " + utf8Body + " end");
        LuaMaps().commands[word] = "ZTCOM_" + word;
    }

    // The message of the Lua error that the Lua statements raise (UTF-8), or "" without one.
    static std::string LuaErrorOf(const std::string& utf8Statements) {
        Lua("local ok, e = pcall(function() " + utf8Statements + " end) zt_test_error = not ok and e or nil");
        return GlobalText("zt_test_error");
    }

    // A Lua global as text (UTF-8); "" for nil.
    static std::string GlobalText(const char* name) {
        const LuaBridgeEntries& zl = LuaEntries();
        LuaStateHandle L = zl.getL();
        zl.getglobal(L, name);
        const char* text = zl.isstring(L, -1) ? zl.tostring(L, -1) : nullptr;
        std::string value = text ? platform::Cp932ToUtf8(text) : std::string();
        zl.settop(L, -2);
        return value;
    }

    static int StackTop() { return LuaEntries().gettop(LuaEntries().getL()); }
};

}  // namespace zent::test
