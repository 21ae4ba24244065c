#include "host/saves/persistent_files.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/core/engine/fatal_error.h"
#include "host/saves/settings_file.h"
#include "host/storage/global_variables.h"
#include "host/storage/name_log_files.h"
#include "host/storage/read_flags.h"
#include "host/storage/save_folder.h"
#include "platform/system/background_writes.h"
#include "platform/system/clock.h"
#include "platform/system/files.h"
#include "platform/system/sjis_text.h"
#include "platform/window/message_box.h"

namespace zent {
namespace {

// The player is told, and the game goes on with the defaults that stand without the file.
void ReportIfDamaged(FileLoad load, std::string_view fileName) {
    if (load != FileLoad::Damaged) return;
    platform::ShowMessageBox(Format(SJ("%sが壊れているため読み込みませんでした。").c_str(), std::string(fileName).c_str()),
                             SJ("エラー"), platform::MessageBoxButtons::Ok, platform::MessageBoxIcon::Error);
}

// The names read before the damage stand; the player is told where the file went.
void ReportDamagedNameLog(const NameLog& log, const NameLogLoad& load) {
    const std::string where = load.keptAs.empty()
                                  ? SJ("このファイルには書き込みません。")
                                  : Format(SJ("元のファイルは%sとして残しました。").c_str(), load.keptAs.c_str());
    platform::ShowMessageBox(
        Format(SJ("%sが壊れているため、読めた名前だけを読み込みました。").c_str(), log.fileName.c_str()) + "\n" + where,
        SJ("エラー"), platform::MessageBoxButtons::Ok, platform::MessageBoxIcon::Error);
}

void LoadNameLogIfOn(bool on, NameLog& log) {
    if (!on) return;
    const NameLogLoad load = LoadNameLog(log);
    if (load.load == FileLoad::Damaged) ReportDamagedNameLog(log, load);
}

// During play the files are written at most once a minute of the engine's clock, and at least
// once a minute while something is pending, whatever their size: a long playthrough of a large
// game writes a few gigabytes, which is nothing beside an hour of reading lost.
constexpr uint32_t kPlayWriteIntervalMs = 60000;

struct PersistentFile {
    std::string name;
    std::string bytes;
};

// The first comparison comes a second into play rather than at the first wait: what the game
// sets as it starts is written with it, not a minute later.
constexpr uint32_t kFirstPlayCheckAfterMs = 1000;

struct PersistentFileWrites {
    std::optional<uint32_t> lastPlayWrite;  // the engine's clock at the last write during play
    // Comparing serialises every file and reads it back, so the waits' passes, which ask at every
    // turn, make it only when it is due: the clock at the last comparison (or at the start of
    // play), and how long after it the next one comes.
    std::optional<uint32_t> lastPlayCheck;
    uint32_t checkAfterMs = 0;
    // A file that cannot be written is told once a run, though every comparison finds it
    // unwritten and tries again.
    std::set<std::string> reportedFailures;
    // While a write runs, the message box it shows turns through the waits' pass, which must
    // not compare or write in the middle of it.
    bool writing = false;
};

PersistentFileWrites& Writes() {
    static PersistentFileWrites writes;
    return writes;
}

void AddNameLogIfOn(bool on, const NameLog& log, std::vector<PersistentFile>& files) {
    if (on && !log.fileLeftAsItIs) files.push_back({log.fileName, NameLogBytes(log)});
}

std::vector<PersistentFile> PersistentFilesNow() {
    std::vector<PersistentFile> files;
    if (std::optional<std::string> flags = ReadFlagBytes()) files.push_back({ReadFlagFileName(), std::move(*flags)});
    if (PersistentFiles().globalsOn) files.push_back({GlobalVariableFileName(), GlobalVariableBytes()});
    files.push_back({std::string(kSettingsFileName), SettingsFileBytes()});
    const NameLogState& logs = NameLogs();
    AddNameLogIfOn(logs.fileLogOn, logs.files, files);
    AddNameLogIfOn(logs.labelLogOn, logs.labels, files);
    return files;
}

// The files whose bytes the disk does not hold, compared with the disk itself (the files are
// small beside a write, and read from the system's cache): a file the game removed or emptied
// with its file commands, or one whose write failed, is written again.
std::vector<PersistentFile> ChangedFiles() {
    std::vector<PersistentFile> changed;
    for (PersistentFile& file : PersistentFilesNow())
        if (platform::ReadWholeFile(file.name, file.bytes.size()) != file.bytes) changed.push_back(std::move(file));
    return changed;
}

void HandToWriter(std::vector<PersistentFile>& files) {
    for (PersistentFile& file : files) platform::WriteFileLater(std::move(file.name), std::move(file.bytes));
}

// The writer's failures are told on the main thread, which owns the message boxes; each name is
// marked before its box.
void ReportFailedWrites() {
    if (!platform::IsMainThread()) return;
    for (const std::string& name : platform::TakeFailedFileWrites())
        if (Writes().reportedFailures.insert(name).second) ReportSaveProblem("セーブファイルを書き込めませんでした。", name);
}

// Marks a write under way for as long as it lasts, also when the program's end leaves it.
class WriteUnderWay {
public:
    WriteUnderWay() : before_(std::exchange(Writes().writing, true)) {}
    ~WriteUnderWay() { Writes().writing = before_; }
    WriteUnderWay(const WriteUnderWay&) = delete;
    WriteUnderWay& operator=(const WriteUnderWay&) = delete;

private:
    bool before_;
};

}  // namespace

void ReportSaveProblem(const char* utf8Problem, std::string_view fileName) {
    platform::ShowMessageBox(SJ(utf8Problem) + "\n" + std::string(fileName), SJ("エラー"));
}

PersistentFileSwitches& PersistentFiles() {
    static PersistentFileSwitches switches;
    return switches;
}

// The end's write runs wherever the end is met, inside the waits' pass too.
void SaveGlobalVariables() {
    const WriteUnderWay underWay;
    platform::WaitForFileWrites();
    if (!PersistentFiles().loaded) return;
    std::vector<PersistentFile> changed = ChangedFiles();
    HandToWriter(changed);
    platform::WaitForFileWrites();
    ReportFailedWrites();
}

void SavePersistentFilesDuringPlay() {
    PersistentFileWrites& writes = Writes();
    if (!PersistentFiles().loaded || writes.writing) return;
    const WriteUnderWay underWay;
    ReportFailedWrites();
    const uint32_t now = platform::TickCount();
    if (writes.lastPlayCheck && now - *writes.lastPlayCheck < writes.checkAfterMs) return;
    // The last batch has had a minute to land, so this rarely waits; what is compared is then
    // what the disk holds, however fast the writer ran, and the virtual clock's runs repeat.
    platform::WaitForFileWrites();
    std::vector<PersistentFile> changed = ChangedFiles();
    writes.lastPlayCheck = now;
    writes.checkAfterMs = kPlayWriteIntervalMs;
    if (changed.empty()) return;
    if (writes.lastPlayWrite) {
        const uint32_t since = now - *writes.lastPlayWrite;
        if (since < kPlayWriteIntervalMs) {
            writes.checkAfterMs = kPlayWriteIntervalMs - since;
            return;
        }
    }
    HandToWriter(changed);
    writes.lastPlayWrite = now;
}

void LoadPersistentFiles() {
    // What a long wait handed to the writer is read back as written.
    platform::WaitForFileWrites();
    // Where the engine writes its own files, a run killed mid-write left its temporary file.
    platform::RemoveLeftoverWriteFiles("");
    if (!SaveFolder().folder.empty()) platform::RemoveLeftoverWriteFiles(SaveFolder().folder);
    ReportIfDamaged(LoadGlobalVariables(), GlobalVariableFileName());
    LoadNameLogIfOn(NameLogs().fileLogOn, NameLogs().files);
    LoadNameLogIfOn(NameLogs().labelLogOn, NameLogs().labels);
}

void LoadSettingsFile() {
    platform::WaitForFileWrites();
    ReportIfDamaged(ReadSettingsFile(), kSettingsFileName);
    PersistentFiles().loaded = true;
    PersistentFileWrites& writes = Writes();
    if (writes.lastPlayCheck) return;  // a `definereset` goes on counting the minute of the last pass
    writes.lastPlayCheck = platform::TickCount();
    writes.checkAfterMs = kFirstPlayCheckAfterMs;
}

void ForgetLoadedPersistentFiles() { PersistentFiles().loaded = false; }

}  // namespace zent
