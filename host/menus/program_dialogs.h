#pragma once
#include <string_view>

#include "platform/widgets/dialog.h"

namespace zent {

// What the definition block sets for the program's own dialogs.
struct ProgramDialogSettings {
    bool englishDialog = false;       // `englishdialog`: the volume dialog speaks English
    bool musicVolumeRemoved = false;  // `delbgmvol`: the music slider is taken away
};

ProgramDialogSettings& ProgramDialogs();

struct ProgramDialogState {
    ProgramDialogSettings settings;
    // Owned, and never deleted at exit: the window may be open when the program ends, and
    // taking it down after the widget layer has gone would reach into freed state.
    platform::Dialog* debugWindow = nullptr;
};

// Asked for every command (the trace and the step box), so the accessor is inline.
namespace detail {
extern ProgramDialogState gProgramDialogState;
}  // namespace detail

// The debug window: modeless, shows the command trace, and with its step box ticked the
// interpreter stops after each command. Opening an open window does nothing.
void OpenDebugWindow();
inline bool DebugWindowOpen() {
    const platform::Dialog* window = detail::gProgramDialogState.debugWindow;
    return window && window->IsOpen();
}
// Replaces the trace the debug window shows.
void ShowDebugTrace(std::string_view cp932Text);
// Adds a line below the trace the window shows, which keeps its first 999 bytes.
void AddDebugTraceLine(std::string_view cp932Line);
void PauseIfStepping();  // with the debug window open
// Called by the interpreter after each command: with the step box ticked, a message box
// holds the script until the player answers it.
inline void PauseForStepExecution() {
    if (DebugWindowOpen()) PauseIfStepping();
}

// The window menu's settings dialogs. Each reads its settings when it opens and writes them
// back when the player closes it; the volume sliders apply the volumes as they move.
void RunCdDriveDialog();
void RunVolumeDialog();
void RunTextSpeedDialog();
void RunAutoSpeedDialog();

}  // namespace zent
