#pragma once
#include <cstdint>
#include <string_view>

namespace platform {

// Starts the program a command line names. The first word (in double quotes when it holds
// blanks) is the program, looked for in the game folder first and then on the search path;
// the other words are its arguments, passed as they are. The program does not inherit the
// engine's open files. When `exitMessage` is not 0, that message is posted to the main window
// once the program has ended (see SleepWatchingStartedPrograms). False when it cannot start.
bool StartProgram(std::string_view cp932CommandLine, uint32_t exitMessage);

// Opens a file, folder or address with what the desktop associates with it; an executable
// file in the game folder is started itself. False when nothing could be started.
bool OpenWithDefaultProgram(std::string_view cp932Target);

// Sleeps `ms` like SleepMs, then posts the exit messages of started programs that have ended.
// While a watched program runs the time passes for real, under the virtual clock too: the
// program runs on the wall clock, not on the engine's.
void SleepWatchingStartedPrograms(uint32_t ms);

// How an exit message reaches the main window: the window layer sets its post when the display
// starts (window.h). Until then an ended program's message is dropped.
using ExitMessagePost = void (*)(uint32_t message);
void SetExitMessagePost(ExitMessagePost post);

// A game has no console: standard input becomes the empty device, so that what reads it (a
// Lua script's io.read, a program the game starts) finds its end at once instead of waiting
// on a terminal or a pipe, where no end signal reaches it.
void DetachStandardInput();

}  // namespace platform
