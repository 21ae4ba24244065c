#include "host/saves/save_game.h"

#include <algorithm>
#include <deque>
#include <optional>

#include "host/core/dispatch/lua_calls.h"
#include "host/core/engine/app_context.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/call_stack.h"
#include "host/core/script/script_text.h"
#include "host/core/script/variables.h"
#include "host/core/state/history_log.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/picture_state.h"
#include "host/graphics/surfaces/bmp_io.h"
#include "host/saves/persistent_files.h"
#include "host/sound/sound_services.h"
#include "host/storage/save_folder.h"
#include "platform/system/files.h"
#include "platform/system/sjis_text.h"
#include "platform/window/message_box.h"

namespace zent {
namespace {

// What follows the state record in a slot file: the text history and where in the script the
// save point lies.
struct SlotTrailer {
    std::deque<std::string> lines;
    std::deque<std::string> tags;
    int32_t line = 0;
    int32_t colons = 0;
};

// A stored count that cannot be one stops the transfer.
bool TransferLines(SaveStream& s, std::deque<std::string>& lines) {
    int32_t count = static_cast<int32_t>(lines.size());
    s.Int(count);
    if (count < 0) return false;
    if (!s.Writing()) lines.clear();
    for (int32_t i = 0; i < count && s.Damage() == StreamDamage::None; ++i) {
        if (!s.Writing()) lines.emplace_back();
        s.String(lines[static_cast<size_t>(i)]);
    }
    return true;
}

bool TransferTrailer(SaveStream& s, SlotTrailer& t) {
    if (!TransferLines(s, t.lines) || !TransferLines(s, t.tags)) return false;
    s.Int(t.line);
    s.Int(t.colons);
    return true;
}

// The bytes TransferTrailer writes for the current history, known before anything is written.
size_t HistoryTrailerSize() {
    size_t size = 4 * sizeof(int32_t);
    for (const auto* list : {&History().lines, &History().tags})
        for (const std::string& text : *list) size += text.size() + 1;
    return size;
}

// The trailer is made once per save point, by its first save; false when the slot would not
// fit the buffer other engines read it with.
bool PrepareTrailer(SaveGameState& saves, size_t recordSize) {
    if (saves.historyAppended) return recordSize + saves.trailer.size() < kSaveStreamBufferSize;
    if (recordSize + HistoryTrailerSize() >= kSaveStreamBufferSize) return false;
    SlotTrailer trailer{History().lines, History().tags, 0, 0};
    CountLinesTo(saves.savePointPosition, trailer.line, trailer.colons);
    SaveStream out = SaveStream::ForWriting();
    TransferTrailer(out, trailer);
    saves.trailer = out.Bytes();
    saves.historyAppended = true;
    return true;
}

// The whole slot file; nothing when it would not fit the buffer.
std::optional<std::string> SlotBytes(SaveGameState& saves, std::string_view appended) {
    std::optional<std::string> bytes = SavePointRecordBytes();
    if (!bytes || !PrepareTrailer(saves, bytes->size())) return std::nullopt;
    bytes->append(saves.trailer);
    bytes->append(appended);
    return bytes;
}

// "save%d.ss" beside "save%d.dat".
std::string CopiedBackgroundFileName(std::string_view slotFileName) {
    std::string name(slotFileName);
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".dat") == 0) name.resize(name.size() - 4);
    return name + ".ss";
}

// Only a background copied from the screen has no file to load it from again.
bool WriteCopiedBackground(std::string_view slotFileName) {
    const std::string name = CopiedBackgroundFileName(slotFileName);
    if (Picture().backgroundName != kCopiedBackgroundName) {
        platform::RemoveFile(name);
        return true;
    }
    return SurfaceSaveBMP(Screens().background, name);
}

void LoadCopiedBackground(std::string_view slotFileName) {
    DIBSurface& background = Screens().background;
    if (!SurfaceLoadBMPFile(background, CopiedBackgroundFileName(slotFileName)))
        SurfaceCreateBlank(background, Screen().width, Screen().height);
    Picture().backgroundName = kCopiedBackgroundName;
}

void CallSlotCallback(std::string_view key, int32_t argument, const char* utf8Failure) {
    const std::optional<std::string> function = LuaCallbackFor(key);
    if (function && !Lua().functionWithInteger(*function, argument)) FatalScriptError(SJ("エラー"), SJ(utf8Failure));
}

void WriteSlot(int slot, std::string_view appended) {
    SaveGameState& saves = SaveGames();
    if (!saves.haveSavePoint) MarkSavePoint();  // nothing to save yet: the game as it stands
    const std::string name = SaveSlotFileName(slot);
    const std::optional<std::string> bytes = SlotBytes(saves, appended);
    if (!bytes) {
        saves.saveFailed = true;
        ReportSaveProblem("セーブデータが大きすぎます", name);
        return;
    }
    // The slot holds the game; the copied background only spares the screen a reload. So the
    // save stands once the slot is written, and a background that cannot follow is told apart.
    const bool written = platform::WriteFileAtomic(name, *bytes);
    saves.saveFailed = !written;
    if (!written) ReportSaveProblem("セーブファイルを書き込めませんでした。", name);
    else if (!WriteCopiedBackground(name))
        ReportSaveProblem("背景の写しを書き込めませんでした。", CopiedBackgroundFileName(name));
    // What the player keeps beyond the slots reaches the disk with the slot, not a minute later.
    SaveGlobalVariables();
    CallSlotCallback(":save", slot, "セーブのコールバック関数でエラーが出ました。");
}

void CallLoadGosub() {
    const std::string& label = SaveGames().loadGosubLabel;
    if (label.empty()) return;
    CallSubroutine(Script().position, label, "loadgosub処理のせいでスタックが溢れました。");
}

// What SaveGameWithText puts behind a slot: '"', the text, '"', '*'.
bool EndsWithNothingButSaveText(std::string_view rest) {
    return rest.empty() || (rest.size() >= 3 && rest.front() == '"' && rest.ends_with("\"*"));
}

// A slot read whole, before anything of the running game changes.
struct LoadedSlot {
    GameStateRecord record;
    SlotTrailer trailer;
    int32_t position = 0;
};

// The reason a slot cannot be loaded, or nothing when it can.
std::optional<std::string> ReadSlot(SaveStream& in, LoadedSlot& slot) {
    if (in.Damage() == StreamDamage::TooLarge) return SJ("セーブデータが大きすぎます");
    ShapeForScript(slot.record);
    const RecordFault fault = SerializeGameState(in, slot.record);
    if (fault == RecordFault::CallStackTooDeep) return SJ("コールスタックの深さが範囲外です。");
    if (fault != RecordFault::None) return SJ("ファイルが途中で切れています。");
    if (!TransferTrailer(in, slot.trailer)) return SJ("履歴の行数が不正です。");
    if (in.Damage() != StreamDamage::None) return SJ("ファイルが途中で切れています。");
    // The version word alone proves nothing: a slot is whole when it ends right behind its
    // place in the script, or behind the save text. A file of zeros reads as an empty record of
    // the format without bars and ends thousands of bytes later; so does a record of one format
    // under the version word of the other.
    if (!EndsWithNothingButSaveText(in.Rest())) return SJ("セーブデータの後に余分なバイトがあります。");
    const std::optional<int32_t> position = FindSavedPosition(slot.trailer.line, slot.trailer.colons);
    if (!position) return SJ("セーブした場所がスクリプトにありません。");
    slot.position = *position;
    return std::nullopt;
}

void RestoreHistory(SlotTrailer& trailer) {
    HistoryLog& h = History();
    // The two lists run in step and hold no more than the game's maximum, whatever the file says.
    trailer.tags.resize(trailer.lines.size());
    while (static_cast<int64_t>(trailer.lines.size()) > h.maxLines) {
        trailer.lines.pop_front();
        trailer.tags.pop_front();
    }
    ClearHistoryLists();
    h.lines = std::move(trailer.lines);
    h.tags = std::move(trailer.tags);
}

void CaptureCallStack(SaveGameState& saves) {
    CallStack& calls = Calls();
    saves.callDepth = calls.depth;
    std::copy_n(calls.entries.begin(), calls.depth, saves.callStack.begin());
    calls.changedSinceSavePoint = false;
}

// Kept out of MarkSavePoint, which mostly needs neither.
[[gnu::noinline]] void CaptureSceneAndCallStack(SaveGameState& saves) {
    CaptureScene(saves.savePoint);
    CaptureCallStack(saves);
}

[[gnu::noinline]] void CallSavePointCallback() {
    if (!LuaCallbackFor(":savepoint")) return;
    CallSlotCallback(":savepoint", 0, "セーブポイントのコールバック関数でエラーが発生しました。");
    SceneChange().changed = true;  // Lua may have changed anything
}

}  // namespace

namespace detail {
SaveGameState gSaveGameState;
}  // namespace detail

void MarkSavePoint() {
    SaveGameState& saves = SaveGames();
    if (IsLuaBound()) CallSavePointCallback();
    if (SceneChange().changed || !saves.haveSavePoint) CaptureSceneAndCallStack(saves);
    else if (Calls().changedSinceSavePoint) CaptureCallStack(saves);
    BeginSavePointHere(saves);
}

std::optional<std::string> SavePointRecordBytes() {
    SaveGameState& saves = SaveGames();
    CaptureVariablesAtSavePoint(saves.savePoint);
    saves.savePoint.callStack.assign(saves.callStack.begin(), saves.callStack.begin() + saves.callDepth);
    SaveStream out = SaveStream::ForWriting(Overflow::NoteDamage);
    SerializeGameState(out, saves.savePoint);
    if (out.Damage() != StreamDamage::None) return std::nullopt;
    return std::string(out.Bytes());
}

int SaveGame(int slot) {
    WriteSlot(slot, {});
    return 0;
}

void SaveGameWithText(int slot, std::string_view text) { WriteSlot(slot, "\"" + std::string(text) + "\"*"); }

int LoadGame(int slot, std::string_view fileName) {
    const std::string name = slot == -1 ? std::string(fileName) : SaveSlotFileName(slot);
    std::optional<SaveStream> in = SaveStream::OpenForReading(name);
    if (!in) return 1;
    LoadedSlot loaded;
    if (const std::optional<std::string> problem = ReadSlot(*in, loaded)) {
        platform::ShowMessageBox(SJ("セーブデータが壊れています。") + "\n" + name + "\n" + *problem, SJ("エラー"));
        return 1;
    }
    StopAllSound(true);
    ApplyGameState(loaded.record);
    if (loaded.record.background == kCopiedBackgroundName) LoadCopiedBackground(name);
    RestoreHistory(loaded.trailer);
    RestartSavedMusic();
    Script().position = loaded.position;
    // The loaded game is the save point until the script passes another.
    NoteSceneChange();
    MarkSavePoint();
    SaveGlobalVariables();  // as a save writes them
    CallSlotCallback(":load", slot, "ロードのコールバック関数でエラーが出ました。");
    CallLoadGosub();
    return 0;
}

void ForgetSavePoint() {
    SaveGameState& saves = SaveGames();
    saves.haveSavePoint = false;
    saves.historyAppended = false;
    SceneChange().changed = true;
    StartSavePointJournal();
}

void SaveGameForFatalError() {
    SaveGameState& saves = SaveGames();
    if (!saves.errorSave || !saves.haveSavePoint) return;
    const std::optional<std::string> bytes = SlotBytes(saves, {});
    if (!bytes) return;
    const std::string name = SaveSlotFileName(kErrorSaveSlot);
    if (platform::WriteFileAtomic(name, *bytes)) WriteCopiedBackground(name);
}

}  // namespace zent
