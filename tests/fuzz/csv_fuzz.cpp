// A data file read through the script commands a game uses: csvopen, csvread into a row of
// string and number variables until csveof, csvclose. The first byte picks plain or scrambled
// reading and the row's variables, the rest is the file. Every input must be read or end in
// the engine's own fatal error; never a crash, a read out of bounds or a hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/core/dispatch/dispatcher.h"
#include "host/core/script/readers.h"
#include "host/core/script/script_text.h"
#include "host/core/script/variables.h"
#include "platform/system/program_exit.h"
#include "platform/window/window.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr const char* kRows[] = {"$0", "%1", "$0,%1,$2", "%1,%2,%3,$4,$5"};
constexpr int kEndFlag = 9;

// Runs script lines of one command each from the first.
void RunLines(const std::string& lines) {
    zent::InstallScriptText(lines);
    zent::Script().fileEnds.fill(zent::Script().length);
    while (zent::SkipWhite() != '\0') zent::DispatchCommand(zent::ReadToken(), false);
}

void ReadWholeFile(uint8_t choice, size_t fileSize) {
    RunLines(std::string("csvopen \"data.csv\",\"") + (choice & 1 ? "rc" : "r") + "\"");
    const std::string row = std::string("csvread ") + kRows[(choice >> 1) % std::size(kRows)] +
                            "\ncsveof %" + std::to_string(kEndFlag);
    // Every read takes at least one byte until the end: a file cannot need more reads.
    for (size_t reads = 0; reads <= fileSize && zent::NumberVariable(kEndFlag) == 0; ++reads) RunLines(row);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zent::fuzz::EnterScratchFolder();
    platform::InitDisplay(true);
    zent::RegisterAllCommands();
    zent::fuzz::InstallSeedGameScript();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    zent::fuzz::WriteInput("data.csv", data + 1, size - 1);
    zent::ClearVariables(0, zent::Limits().variableCount);
    try {
        ReadWholeFile(data[0], size - 1);
    } catch (const platform::ProgramExit&) {
    }
    try {
        RunLines("csvclose");
    } catch (const platform::ProgramExit&) {
    }
    return 0;
}
