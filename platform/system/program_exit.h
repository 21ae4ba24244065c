#pragma once

namespace platform {

// Thrown to end the program: unwinds to main, which returns `code` as the exit status.
// Used wherever the engine ends the process (fatal errors, exit requests, time limits),
// so nothing below main calls exit() and tests can observe the end.
struct ProgramExit {
    int code;
};

[[noreturn]] inline void EndProgram(int code) { throw ProgramExit{code}; }

// The exception must not pass through Lua's frames: a function called from Lua (the host's or
// a plug-in's) holds the end here and raises a Lua error instead, and whoever called into Lua
// ends the program again once that call has returned. The first end held wins.
void HoldProgramEnd(int code);
// Throws the held end, if any.
void ResumeHeldProgramEnd();
// Whether an end waits: Lua must unwind before it can go on.
bool ProgramEndHeld();

}  // namespace platform
