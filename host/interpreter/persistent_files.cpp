/*
 * Loads and saves the files that outlive a run, and asks the switches which of them take part.
 * Read flags and settings are written at every save; global variables and both name logs depend on
 * their switches. Loading reports a damaged file and carries on with the next.
 */
#include "host/interpreter/persistent_files.h"

#include <string_view>

#include "host/graphics/surfaces/image_loader.h"
#include "host/interpreter/fatal_error.h"
#include "host/interpreter/global_variables.h"
#include "host/interpreter/name_logs.h"
#include "host/interpreter/read_flags.h"
#include "host/interpreter/save_folder.h"
#include "host/interpreter/settings_file.h"
#include "platform/system/sjis_text.h"
#include "platform/system/files.h"
#include "platform/window/message_box.h"

namespace zent {
namespace {

// The player is told, and the game goes on with the defaults that stand without the file.
void ReportIfDamaged(FileLoad load, std::string_view fileName) {
    // Every other load result passes without a message.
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
    // The same switches decide in LoadPersistentFiles whether a log is read; keep both places in
    // step.
    if (ImageLoader().recordFiles) SaveNameLog(NameLogs().files);
    if (NameLogs().labelLogOn) SaveNameLog(NameLogs().labels);
}

void LoadPersistentFiles() {
    // Where the engine writes its own files, a run killed mid-write left its temporary file.
    platform::RemoveLeftoverWriteFiles("");
    // An empty folder name would only repeat the sweep above.
    if (!SaveFolder().folder.empty()) platform::RemoveLeftoverWriteFiles(SaveFolder().folder);
    ReportIfDamaged(LoadGlobalVariables(), GlobalVariableFileName());
    LoadNameLogIfOn(ImageLoader().recordFiles, NameLogs().files);
    LoadNameLogIfOn(NameLogs().labelLogOn, NameLogs().labels);
}

// Kept out of LoadPersistentFiles, so the caller chooses separately when the settings are read.
void LoadSettingsFile() { ReportIfDamaged(ReadSettingsFile(), kSettingsFileName); }

}  // namespace zent
