#include "host/app/startup.h"

#include <cstdio>
#include <string>

#include "host/app/interpreter.h"
#include "host/bridge/lua_bridge.h"
#include "host/commands/script/definition_commands.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/engine/app_context.h"
#include "host/core/engine/engine_hooks.h"
#include "host/core/engine/engine_state.h"
#include "host/core/script/script_text.h"
#include "host/core/script/variables.h"
#include "host/core/state/history_log.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/text/text_drawing.h"
#include "host/graphics/text/text_window.h"
#include "host/interaction/lookback.h"
#include "host/menus/window_menu.h"
#include "host/saves/game_reset.h"
#include "host/saves/persistent_files.h"
#include "host/saves/settings_file.h"
#include "host/sound/sound_services.h"
#include "platform/system/clock.h"
#include "platform/system/files.h"
#include "platform/system/program_exit.h"
#include "platform/system/random.h"

namespace zent {
namespace {

constexpr uint32_t kShowPauseMs = 500;
constexpr uint32_t kResetPauseMs = 5;
constexpr size_t kConfigLineLength = 255;
// On the engine's clock, and in real time too: far beyond what the steps of an end take, short
// enough for whoever waits on the time limit.
constexpr uint32_t kEndStepsBoundMs = 5000;

void RestoreStartupDefaults() {
    Limits() = ScriptLimits{};
    Screen() = ScreenGeometry{};
    DeriveScreenConstants();
    InstallTextRenderers();
    App().windowProcMarker = -1;
    App().windowProcTextA.clear();
    App().windowProcTextB.clear();
    platform::SeedRandom(platform::TickCount());
    StopAllSound(false);
}

// The default face's item is checked at every pass; the definition block's `game` marks the
// face the settings chose.
void CheckDefaultFontItem() {
    SetMenuMark(menu_command::DefaultFont, true);
    WindowMenuSettings().currentFontItem = menu_command::DefaultFont;
}

// The definition block, then what the player keeps: the persistent files. After `definereset`
// they are read again from the disk, which during play is written at most once a minute: what
// the last pass changed since goes there first, or the new pass would read it lost. A pass that
// never read them (an end in the definition block) writes nothing over the player's files.
void LoadThisPass() {
    SaveGlobalVariables();
    ForgetLoadedPersistentFiles();
    ReadSaveFolderSetting();
    ResetHistoryLog();
    RestoreStartupDefaults();
    ClearDefinitionBindings();
    LoadScript();
    ClearVariableLimits();
    DeriveScreenConstants();
    ResetTextWindow();  // after the script set the screen size the default window covers
    RecreateScreenSurfaces();
    ClearVariables(0, Variables().globalBorder);
    CheckDefaultFontItem();
    Engine().restart = false;
    BuildLabelTable();
    Engine().definitionMode = true;
    ExecuteScript(true);
    LoadPersistentFiles();
}

void PlayThisPass() {
    LoadDefaultLookbackButtons();
    LoadSettingsFile();
    KeepResetDefaults();
    platform::ShowMainWindow();
    ShowScreenSurface();
    platform::SleepMs(kShowPauseMs);
    platform::SetTimer(kTickTimerId, kTickIntervalMs);
    do {
        ResetGame();
        platform::SleepMs(kResetPauseMs);
        Engine().definitionMode = false;
        ExecuteScript(false);
    } while (!Engine().restart);
}

// The time limit ends the game wherever the clock passed it, as `end` ends it: the end's steps
// run (the persistent files written) and the exit code stays the limit's. The steps get a bound
// of their own, so one that waits (a fade, a short animation of the ":end" callback) still runs,
// and one that would wait for ever (a click nobody gives, a loop in Lua) is cut when the bound
// passes, as the limit cut the game; the steps after it still run, with every wait in them
// ending at once. An end already under way when the limit passed has no window left to take
// the steps: they go on from where it stopped.
[[noreturn]] void EndAtTheTimeLimit() {
    platform::LimitTheEndsSteps(kEndStepsBoundMs);
    for (;;) {  // each turn takes at least the step the bound cut: a step is taken before it runs
        try {
            if (platform::MainWindowExists()) EndWithWindow(platform::kTimeLimitExitCode);
            RunRemainingEndSteps();
            platform::EndProgram(platform::kTimeLimitExitCode);
        } catch (const platform::ProgramExit& exit) {
            if (exit.code != platform::kTimeLimitExitCode || AllEndStepsTaken()) throw;
        }
    }
}

void RunStartupPass() {
    LoadThisPass();
    // Before the persistent files are loaded, nothing of the player's is there to keep.
    try {
        PlayThisPass();
    } catch (const platform::ProgramExit& exit) {
        if (exit.code != platform::kTimeLimitExitCode) throw;
        EndAtTheTimeLimit();
    }
    Engine().startedByDefineReset = true;
}

}  // namespace

void ReadConfigFile() {
    FILE* f = platform::OpenFile("config.txt", "r");
    if (!f) return;
    char line[kConfigLineLength + 1];
    while (std::fgets(line, sizeof line, f))
        if (std::string_view(line).starts_with("cdfadeoff")) Engine().cdFadeOff = true;
    std::fclose(f);
}

void RunEngine() {
    DSoundInit();
    BindLuaBridge();
    CdProbeMixers();
    ReadConfigFile();
    Engine().debugFlag = platform::FileExists("debug.720");
    Engine().restart = false;
    RegisterAllCommands();
    while (true) RunStartupPass();
}

}  // namespace zent
