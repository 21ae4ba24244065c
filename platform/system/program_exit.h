#pragma once

namespace platform {

// Thrown to end the program: unwinds to main, which returns `code` as the exit status.
// Used wherever the engine ends the process (fatal errors, exit requests, time limits),
// so nothing below main calls exit() and tests can observe the end.
struct ProgramExit {
    int code;
};

[[noreturn]] inline void EndProgram(int code) { throw ProgramExit{code}; }

}  // namespace platform
