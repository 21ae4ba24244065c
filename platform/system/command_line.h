#pragma once
#include <string>

namespace platform {

// The command line the program was started with, as one text: the words separated by blanks,
// a word holding a blank put in double quotes. Names stay as the system gave them (UTF-8).
std::string ProgramCommandLine();

}  // namespace platform
