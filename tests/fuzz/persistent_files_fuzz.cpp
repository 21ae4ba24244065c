// The files that outlive a run, read at start-up: the first byte picks the file, the rest is
// its content. Every input must load, be refused as damaged or missing, or end in the
// engine's own fatal error; never a crash or a read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/saves/settings_file.h"
#include "host/storage/global_variables.h"
#include "host/storage/name_log_files.h"
#include "host/storage/read_flags.h"
#include "host/storage/save_folder.h"
#include "platform/system/files.h"
#include "platform/system/program_exit.h"
#include "platform/window/window.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// A damaged log moved out of the way goes, so that every input finds the same folder.
void ForgetKeptAside(const zent::NameLogLoad& load) {
    if (!load.keptAs.empty()) platform::RemoveFile(load.keptAs);
}

// A settings file names the save folder the other files are then looked for in; each input
// starts from none, with empty logs.
void Load(uint8_t which, const uint8_t* data, size_t size) {
    zent::SaveFolder() = {};
    zent::NameLogs() = zent::NameLogState{};
    zent::NameLogState& logs = zent::NameLogs();
    switch (which % 5) {
    case 0:
        zent::fuzz::WriteInput(zent::GlobalVariableFileName().c_str(), data, size);
        zent::LoadGlobalVariables();
        break;
    case 1:
        zent::fuzz::WriteInput(std::string(zent::kSettingsFileName).c_str(), data, size);
        zent::ReadSettingsFile();
        break;
    case 2:
        zent::fuzz::WriteInput(zent::ReadFlagFileName().c_str(), data, size);
        zent::LoadReadFlags();
        break;
    case 3:
        zent::fuzz::WriteInput(logs.files.fileName.c_str(), data, size);
        ForgetKeptAside(zent::LoadNameLog(logs.files));
        break;
    default:
        zent::fuzz::WriteInput(logs.labels.fileName.c_str(), data, size);
        ForgetKeptAside(zent::LoadNameLog(logs.labels));
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zent::fuzz::EnterScratchFolder();
    platform::InitDisplay(true);
    zent::fuzz::InstallSeedGameScript();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    try {
        Load(data[0], data + 1, size - 1);
    } catch (const platform::ProgramExit&) {
    }
    return 0;
}
