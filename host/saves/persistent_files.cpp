#include "host/saves/persistent_files.h"

#include <string_view>

#include "host/core/engine_hooks.h"
#include "host/core/fatal_error.h"
#include "host/storage/global_variables.h"
#include "host/storage/name_log_files.h"
#include "host/storage/read_flags.h"
#include "host/storage/save_folder.h"
#include "host/saves/settings_file.h"
#include "platform/system/sjis_text.h"
#include "platform/system/files.h"
#include "platform/window/message_box.h"

namespace zent {
namespace {

// The player is told, and the game goes on with the defaults that stand without the file.
void ReportIfDamaged(FileLoad load, std::string_view fileName) {
    if (load != FileLoad::Damaged) return;
    platform::ShowMessageBox(Format(SJ("%sが壊れているため読み込みませんでした。").c_str(), std::string(fileName).c_str()),
                             SJ("エラー"), platform::MessageBoxButtons::Ok, platform::MessageBoxIcon::Error);
}

void LoadNameLogIfOn(bool on, NameLog& log) {
    if (on) ReportIfDamaged(LoadNameLog(log), log.fileName);
}

}  // namespace

PersistentFileSwitches& PersistentFiles() {
    static PersistentFileSwitches switches;
    return switches;
}

void SaveGlobalVariables() {
    SaveReadFlags();
    if (PersistentFiles().globalsOn) SaveGlobalVariableFile();
    WriteSettingsFile();
    if (NameLogs().fileLogOn) SaveNameLog(NameLogs().files);
    if (NameLogs().labelLogOn) SaveNameLog(NameLogs().labels);
}

void LoadPersistentFiles() {
    // Where the engine writes its own files, a run killed mid-write left its temporary file.
    platform::RemoveLeftoverWriteFiles("");
    if (!SaveFolder().folder.empty()) platform::RemoveLeftoverWriteFiles(SaveFolder().folder);
    ReportIfDamaged(LoadGlobalVariables(), GlobalVariableFileName());
    LoadNameLogIfOn(NameLogs().fileLogOn, NameLogs().files);
    LoadNameLogIfOn(NameLogs().labelLogOn, NameLogs().labels);
}

void LoadSettingsFile() { ReportIfDamaged(ReadSettingsFile(), kSettingsFileName); }

namespace {

[[maybe_unused]] const bool kSaveInstalled = (Hooks().savePersistentFiles = SaveGlobalVariables,
                                               InstallEndStep(EndStep::SaveGlobals, SaveGlobalVariables), true);

}  // namespace

}  // namespace zent
