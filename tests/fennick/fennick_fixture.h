/*
 * Gives each test a fresh plug-in state whose host and Lua callbacks only record what they are
 * sent, and a Run helper that calls a command as the host would. The main window and the virtual
 * clock are set up once per suite, while the state, the recorders and the closed flag are reset
 * before each test. The recorders are function statics because the callbacks capture nothing and
 * need somewhere to write.
 */
#pragma once
// The utility plug-in's commands run against a headless game window of 800 x 600 with the
// host and the Lua bridge replaced by recorders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fennick/command_entry.h"
#include "fennick/plugin_state.h"
#include "platform/system/clock.h"
#include "platform/window/messages.h"
#include "platform/window/top_windows.h"
#include "platform/window/window.h"

namespace fennick_test {

struct Outcome {
    int result = -2;
    int value = -99;  // untouched unless the command writes it
    std::string text;
};

inline std::vector<std::string>& LuaChunks() {
    static std::vector<std::string> chunks;
    return chunks;
}
// Holds both kinds of host call in the order they came; system calls carry the prefix "system:" to
// tell them apart.
inline std::vector<std::string>& HostWords() {
    static std::vector<std::string> words;
    return words;
}

// Set when the game window received Close, as the host's ending flag is.
inline bool& GameWindowClosed() {
    static bool closed = false;
    return closed;
}

class FennickTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(platform::InitDisplay(true));
        platform::UseVirtualClock(true);
        platform::CreateMainWindow(800, 600, [](const platform::Message& m) -> intptr_t {
            if (m.id == platform::msg::Close) GameWindowClosed() = true;
            return 0;
        });
    }
    void SetUp() override {
        GameWindowClosed() = false;
        fennick::UtilityPluginState& s = fennick::State();
        // Replacing the whole state drops every setting an earlier test made, so the callbacks and
        // the screen size must be filled in after it.
        s = fennick::UtilityPluginState{};
        s.bound = true;
        s.screenWidth = 800;
        s.screenHeight = 600;
        s.zlDoString = [](const char* chunk) {
            LuaChunks().push_back(chunk);
            return 1;
        };
        s.zentExecWord = [](const char* word) {
            HostWords().push_back(word);
            return 0;
        };
        s.zentSystemCall = [](const char* word) { HostWords().push_back(std::string("system:") + word); };
        LuaChunks().clear();
        HostWords().clear();
    }

    void TearDown() override {
        // The window has to go while the state still holds its handle, as the next SetUp
        // overwrites it.
        if (fennick::State().pluginWindow) platform::DestroyTopWindow(fennick::State().pluginWindow);
        platform::HideMainWindowFromPlayer(false);
    }
    static void PumpAll() {
        while (platform::ProcessOneMessage()) {
        }
    }

    // The command gets a 256-byte text buffer already holding `oldText`, so an untouched result
    // can be told from an emptied one. `oldText` must fit in it with its terminator.
    static Outcome Run(const std::string& command, const std::string& oldText = "old") {
        Outcome out;
        char returnText[256] = {};
        std::strcpy(returnText, oldText.c_str());
        out.result = fennick::RunCommand(command.c_str(), &out.value, returnText);
        out.text = returnText;
        return out;
    }
};

}  // namespace fennick_test
