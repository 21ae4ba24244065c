#pragma once
#include <string>

#include "host/app/interpreter.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/engine/engine_state.h"
#include "host/core/script/call_stack.h"
#include "host/core/state/name_logs.h"
#include "host/graphics/composition/screen.h"
#include "platform/window/window.h"

#include "tests/interpreter/script_fixture.h"

namespace zent::test {

// Runs short scripts through the interpreter loop with every command family registered. The
// loop stops at the test-only command `teststop`, which Run() also puts behind the script.
class CommandFixture : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        RegisterOnce();
        Calls() = CallStack{};
        Interpreter() = InterpreterState{};  // read-skip and the read flags a test switched on
        Engine().definitionMode = false;
        Engine().restart = false;
        Dispatcher().userCommands.clear();
        Dispatcher().returnRequested = false;
        Dispatcher().resetRequested = false;  // a reset a test asked for and no loop took
        ClearNameLogs();
        // What a test before left for the window (the menu marks `game` posts) is not this one's.
        while (platform::RemoveMessage(0, UINT32_MAX)) {
        }
    }

    // Installs the script (UTF-8) and runs it from its first byte.
    void Load(const std::string& utf8) { LoadText(utf8 + "\nteststop\n"); }
    void Run(const std::string& utf8) {
        Load(utf8);
        ExecuteScript(false);
    }

    // Runs a script that must end in a fatal error; the report holds the message without the
    // place the reporter adds behind it.
    FatalReport RunFatal(const std::string& utf8) {
        Load(utf8);
        return RunLoadedFatal();
    }
    FatalReport RunLoadedFatal() { return MessageOnly(ExpectFatal([] { ExecuteScript(false); })); }
    static FatalReport MessageOnly(FatalReport report) {
        report.text = report.text.substr(0, report.text.find("\n\n"));
        return report;
    }

    // Without a screen the text a script shows is recorded (TextLinesShown) instead of drawn
    // and waited on: a test that made the screen lets it go again.
    static void ReleaseScreenSurfaces() {
        ScreenSurfaces& s = Screens();
        for (DIBSurface* surface : {&s.background, &s.screen, &s.newPicture, &s.work, &s.effect}) SurfaceReset(*surface);
    }

    static int32_t N(int number) { return NumberVariable(number); }
    static std::string S(int number) { return platform::Cp932ToUtf8(StringVariable(number)); }
    static std::string Cp932(const std::string& utf8) { return platform::Utf8ToCp932(utf8); }
    // The script offset of the first occurrence of `utf8`.
    static int32_t OffsetOf(const std::string& utf8) {
        std::string_view text(Script().Data(), static_cast<size_t>(Script().length));
        return static_cast<int32_t>(text.find(Cp932(utf8)));
    }

private:
    static int Stop() {
        Dispatcher().returnRequested = true;
        return 0;
    }
    static void RegisterOnce() {
        static const bool registered = [] {
            RegisterAllCommands();
            static constexpr CommandRow kTestRows[] = {{"teststop", Stop}};
            RegisterCommands(CommandGroup::Common, kTestRows);
            return true;
        }();
        (void)registered;
    }
};

}  // namespace zent::test
