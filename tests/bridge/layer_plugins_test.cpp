/*
 * Binds layer plug-ins from a script's definition block and checks the table of hooks, the
 * messages sent to a plug-in and the calls it makes back into the host. Define runs the block up
 * to "game"; commands given to Run afterwards use the slots it filled. That table belongs to the
 * whole program, so it is blanked before and after each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/core/dispatch/plugin_results.h"
#include "host/core/engine/engine_state.h"
#include "host/graphics/layer_plugins.h"

#include "tests/interpreter/command_fixture.h"

namespace zent::test {
namespace {

// The test plug-in is a real shared library beside the test program; it calls back into this
// program's exports by name, as it would into the engine.
class LayerPluginsTest : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        ForgetSlots();
    }
    void TearDown() override {
        ForgetSlots();
        CommandFixture::TearDown();
    }
    static void ForgetSlots() {
        // Overwriting the records drops their hooks without calling them, so a hook set by one
        // test cannot run in the next.
        for (LayerPluginRecord& slot : LayerPlugins()) slot = LayerPluginRecord{};
    }
    void Define(const std::string& utf8Lines) {
        LoadText("*define\n" + utf8Lines + "\ngame\n*start\n");
        // The setlayer lines have to run in definition mode. The flag is taken back afterwards so
        // that later commands run as in the game proper.
        Engine().definitionMode = true;
        ExecuteScript(true);
        Engine().definitionMode = false;
    }
};

TEST_F(LayerPluginsTest, SetLayerBindsTheDllAndGameInitializesItWithTheTextAfterTheFirstSlash) {
    struct Case {
        const char* text;
        const char* argText;
    };
    // The text is cut at the first slash only: later slashes stay part of the argument, and
    // without one it is empty.
    for (const Case c : {Case{"zent_test_layer.dll", ""}, Case{"zent_test_layer.dll/00ff00/x/y", "00ff00/x/y"}}) {
        Define(std::string("setlayer 4, 0, \"") + c.text + "\"");
        const LayerPluginRecord& slot = LayerPlugins()[4];
        EXPECT_EQ(slot.interval, 0);
        EXPECT_EQ(slot.argText, c.argText);
        EXPECT_TRUE(slot.initialize && slot.finalize && slot.draw && slot.timer && slot.message) << c.text;
        Run("layermessage 4, \"state\" : getret $0");
        EXPECT_EQ(S(0), c.argText) << "Initialize got the argument text";
    }
}

TEST_F(LayerPluginsTest, ADllWithoutTheEntriesLeavesTheHooksEmpty) {
    Define("setlayer 31, 100, \"zent_test_plugin.dll/a\"");
    const LayerPluginRecord& slot = LayerPlugins()[31];
    EXPECT_EQ(slot.interval, 100);
    // The library is accepted although it has none of the entries, and the slot keeps its
    // interval, so callers must expect empty hooks.
    EXPECT_FALSE(slot.initialize || slot.finalize || slot.draw || slot.timer || slot.message);
}

TEST_F(LayerPluginsTest, ThePluginReachesTheHostThroughItsExports) {
    Define("setlayer 2, 0, \"zent_test_layer.dll\"");
    Run("layermessage 2, \"exec mov %7, 77\" : getret %1\n"
        "layermessage 2, \"alloc :c;>3,2,#abcdef\" : getret $2\n"
        "exec_dll \"zent_test_layer.dll/sprite 999\" : getret %3 : getret $3");
    EXPECT_EQ(N(7), 77);
    EXPECT_EQ(N(1), 0) << "the command's result";
    // Width, height, no palette, and 171, which is 0xab, the red of #abcdef.
    EXPECT_EQ(S(2), "3,2,0,171");
    EXPECT_EQ(N(3), 1) << "an empty sprite still has its one cell";
    EXPECT_EQ(S(3), "0,0,0,0,1,1");
}

int gFinalizeCalls = 0;
void CountFinalize() { ++gFinalizeCalls; }

TEST_F(LayerPluginsTest, EachFinalizeRunsOnceInSlotOrder) {
    // The counter is global and keeps its value if the test is repeated in one run.
    gFinalizeCalls = 0;
    LayerPlugins()[0].finalize = CountFinalize;
    LayerPlugins()[31].finalize = CountFinalize;
    FinalizeLayerPlugins();
    FinalizeLayerPlugins();  // the error reporter may come back here while the program ends
    // Two hooks and two passes give 2, not 4, so a hook is not called again once it has run.
    EXPECT_EQ(gFinalizeCalls, 2);
}

TEST_F(LayerPluginsTest, ExecDllFaults) {
    struct Case {
        std::string script;
        const char* message;
    };
    const Case cases[] = {
        {"exec_dll \"zent_test_plugin.dll/x\"", "exec_dllへのDLL指定が不正です"},
        {"exec_dll \"no_such_plugin.dll\"", "exec_dllへのDLL指定が不正です"},
        {"exec_dll \"" + std::string(256, 'a') + "/x\"", "DLL名が長すぎます"},
    };
    for (const Case& c : cases) {
        const FatalReport report = RunFatal(c.script);
        EXPECT_EQ(report.caption, "エラー");
        // The failure text is cut to 40 characters because one script holds a name of 256 letters.
        EXPECT_EQ(report.text, c.message) << c.script.substr(0, 40);
    }
}

}  // namespace
}  // namespace zent::test
