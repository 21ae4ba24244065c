/*
 * Answers the main window's messages. Input handling sees each message first, and only what it
 * leaves unanswered reaches the close, destroy and menu command cases. The destroy case writes the
 * persistent files before it ends the program.
 */
#include "host/interaction/input_state.h"
#include "host/interpreter/app_context.h"
#include "host/interpreter/persistent_files.h"
#include "host/interpreter/startup.h"
#include "platform/system/program_exit.h"

namespace zent {
namespace {

void HandleCommand(uint16_t command) {
    AppContext& app = App();
    switch (command) {
        case menu_command::ToggleFullScreen:
            // Posts the command for the opposite mode, so the switching itself stays in the two
            // cases below.
            platform::PostMessage(platform::msg::Command,
                                  app.fullScreen ? menu_command::Windowed : menu_command::FullScreen);
            break;
        case menu_command::FullScreen:
            // The flag follows only a successful switch, so a refused one leaves it unchanged.
            if (!app.fullScreen && platform::SetFullScreen(true)) app.fullScreen = 1;
            break;
        case menu_command::Windowed:
            if (app.fullScreen && platform::SetFullScreen(false)) app.fullScreen = 0;
            break;
        case menu_command::Skip: RequestSkipMode(); break;
        case menu_command::Auto: Input().autoMode = true; break;
        default: break;
    }
}

}  // namespace

intptr_t MainWndProc(const platform::Message& message) {
    if (std::optional<intptr_t> result = HandleInputMessage(message)) return *result;
    switch (message.id) {
        case platform::msg::Close: platform::DestroyMainWindow(); return 0;
        case platform::msg::Destroy:
            SaveGlobalVariables();
            platform::EndProgram(Engine().exitCodeOnDestroy);
        case platform::msg::Command: HandleCommand(static_cast<uint16_t>(message.wParam & 0xFFFF)); return 0;
        default: return 0;
    }
}

void EndWithWindow(int exitCode) {
    // Stored before the window goes, because the destroy case ends the program with this code.
    Engine().exitCodeOnDestroy = exitCode;
    platform::DestroyMainWindow();
    platform::EndProgram(exitCode);
}

}  // namespace zent
