// Files, INI and registry reads, outside programs, the clock, save-file queries and message
// boxes: the common commands through which a script reaches the system.
#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/commands/command_families.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/dispatch/plugin_results.h"
#include "host/core/engine/engine_state.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/call_stack.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/destinations.h"
#include "host/core/script/readers.h"
#include "host/core/script/script_text.h"
#include "host/core/script/variables.h"
#include "host/sound/cd_audio.h"
#include "host/sound/sound_services.h"
#include "host/storage/archives/archives.h"
#include "host/storage/save_folder.h"
#include "platform/system/calendar.h"
#include "platform/system/codepage.h"
#include "platform/system/files.h"
#include "platform/system/ini_file.h"
#include "platform/system/process.h"
#include "platform/system/registry.h"
#include "platform/system/sjis_text.h"
#include "platform/window/message_box.h"
#include "platform/window/window.h"

namespace zent {
namespace {

using Syntax = VariableNumberSyntax;

constexpr long kReadFileLimit = 8192;
constexpr size_t kProfileResultSize = 256;  // result buffers of the INI and registry reads
constexpr int32_t kEngineVersion = 302;
constexpr uint32_t kResumeMessage = platform::msg::User + 10;
constexpr uint32_t kEndGameMessage = platform::msg::User + 20;
constexpr uint32_t kOutsideProgramPollMs = 10;
// The text trailer '"' text '"' '*' is searched for only this far from the end of a save file.
constexpr long kSaveTextTailSize = kMaxStringLength + 3;

// Every number is tested before anything is stored, so a failed test writes nothing.
std::vector<int32_t*> TestedVariables(std::span<const int> numbers) {
    std::vector<int32_t*> targets;
    for (int number : numbers) targets.push_back(&NumberVariable(number));
    return targets;
}

void StoreUnclamped(std::span<const int> numbers, std::span<const int32_t> values) {
    std::vector<int32_t*> targets = TestedVariables(numbers);
    for (size_t i = 0; i < values.size(); ++i) *targets[i] = values[i];
}

// '%' destinations after the first argument, each behind a comma, with their own messages.
template <size_t N>
std::array<int, N> ReadNumberDestinations(const std::array<std::string, N>& utf8Messages) {
    std::array<int, N> numbers{};
    for (size_t i = 0; i < N; ++i) {
        if (i > 0) ExpectComma();
        numbers[i] = ReadVariableNumber('%', Syntax::Expression, utf8Messages[i].c_str());
    }
    return numbers;
}

// "savedateの第二引数は数字変数です。" and on, for the destinations behind the slot number.
template <size_t N>
std::array<std::string, N> SaveDateMessages(const char* keyword) {
    static constexpr const char* kOrdinals[] = {"二", "三", "四", "五", "六"};
    static_assert(N <= std::size(kOrdinals));
    std::array<std::string, N> messages;
    for (size_t i = 0; i < N; ++i)
        messages[i] = std::string(keyword) + "の第" + kOrdinals[i] + "引数は数字変数です。";
    return messages;
}

int CommandFileCreate() {
    platform::WriteFileAtomic(ReadStrExpr(), "");
    return 0;
}

int CommandFileRemove() {
    platform::RemoveFile(ReadStrExpr());
    return 0;
}

// A file of the archives read through a temporary copy, which goes when the reader is done
// (also when it ends the script).
struct ArchivedCopy {
    std::string path;
    ~ArchivedCopy() {
        if (!path.empty()) platform::RemoveFile(path);
    }
};

int CommandReadFile() {
    int number = ReadVariableNumber('$', Syntax::Term, "readfileの第一引数は文字変数です。");
    ExpectComma();
    std::string path = ReadStrExpr();
    ArchivedCopy copy;
    if (!platform::FileExists(path) && ExtractToTempFile(path)) copy.path = path;
    if (!platform::FileExists(path)) return 0;
    if (platform::FileSize(path) >= kReadFileLimit)
        FatalScriptError(SJ("エラー"), SJ("読み込もうとしているファイルが大きすぎます。"));
    std::string bytes = platform::ReadWholeFile(path, kReadFileLimit).value_or("");
    StoreString(number, bytes.substr(0, bytes.find('\0')));
    return 0;
}

int CommandGetReg() {
    int number = ReadVariableNumber('$', Syntax::Expression, "getregの第一引数は文字変数です。");
    ExpectComma();
    std::string key = ReadStrExpr();
    ExpectComma();
    std::string value = ReadStrExpr();
    StoreString(number, platform::ReadUserRegistryString(key, value, kProfileResultSize).value_or(""));
    return 0;
}

int CommandGetIni() {
    int number = ReadVariableNumber('$', Syntax::Expression, "getiniの第一引数は文字変数です。");
    ExpectComma();
    std::string file = ReadStrExpr();
    ExpectComma();
    std::string section = ReadStrExpr();
    ExpectComma();
    std::string key = ReadStrExpr();
    std::string value = platform::ReadIniValue(file, section, key).value_or("");
    StoreString(number, std::string(platform::SjisPrefix(value, kProfileResultSize - 1)));
    return 0;
}

int CommandShell() {
    platform::OpenWithDefaultProgram(ReadStrExpr());
    return 0;
}

// The started program resumes the game by posting the resume message, or ends it with the
// end message; a program that ends without either resumes it too.
void WaitForOutsideProgram() {
    while (true) {
        if (platform::ProcessOneMessage()) {
            uint32_t last = platform::LastMessage().id;
            if (last == kResumeMessage) return;
            if (last == kEndGameMessage) EndWithWindow(0);
        }
        platform::SleepWatchingStartedPrograms(kOutsideProgramPollMs);
    }
}

// A program that cannot be started would never resume the game, so there is nothing to wait for.
int CommandWinExec() {
    std::string command = ReadStrExpr();
    ExpectComma();
    bool wait = ReadIntExpr() != 0;
    // The program may want the sound devices for itself.
    CdStopWithFade();
    CdClose();
    WaveStopAndClean();
    if (platform::StartProgram(command, wait ? kResumeMessage : 0) && wait) WaitForOutsideProgram();
    return 0;
}

std::array<std::string, 3> ClockMessages(const char* keyword) {
    std::string first = std::string(keyword) + "の第一引数は数字変数です。";
    std::string later = std::string(keyword) + "の第ニ引数は数字変数です。";
    return {first, later, later};
}

int CommandDate() {
    std::array<int, 3> numbers = ReadNumberDestinations(ClockMessages("date"));
    platform::CalendarTime now = platform::LocalTimeNow();
    StoreUnclamped(numbers, std::array<int32_t, 3>{now.year % 100, now.month, now.day});
    return 0;
}

int CommandTime() {
    std::array<int, 3> numbers = ReadNumberDestinations(ClockMessages("time"));
    platform::CalendarTime now = platform::LocalTimeNow();
    StoreUnclamped(numbers, std::array<int32_t, 3>{now.hour, now.minute, now.second});
    return 0;
}

// The text between the last pair of quotes before the final '*', searched back from the third
// byte before the end; nothing when the tail holds no such trailer.
std::optional<std::string> SaveTextInTail(std::string_view tail) {
    if (tail.size() < 3 || tail.back() != '*') return std::nullopt;
    size_t open = tail.rfind('"', tail.size() - 3);
    if (open == std::string_view::npos) return std::nullopt;
    std::string_view text = tail.substr(open + 1, tail.size() - 1 - (open + 1));
    return std::string(text.substr(0, text.find('"')));
}

std::optional<std::string> ReadFileTail(const std::string& name, long size) {
    std::FILE* f = platform::OpenFile(name, "rb");
    if (!f) return std::nullopt;
    long length = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
    long start = std::max(0L, length - size);
    std::string tail;
    if (length > 0 && std::fseek(f, start, SEEK_SET) == 0) {
        tail.resize(static_cast<size_t>(length - start));
        tail.resize(std::fread(tail.data(), 1, tail.size(), f));
    }
    std::fclose(f);
    return tail;
}

int CommandGetSaveStr() {
    PluginResult().returnValue = 0;
    int number = ReadVariableNumber('$', Syntax::Expression, "getsavestrの第一引数は文字変数です。");
    ExpectComma();
    std::string fileName = SaveSlotFileName(ReadIntExpr());
    std::string& target = StringVariable(number);
    std::optional<std::string> tail = ReadFileTail(fileName, kSaveTextTailSize);
    std::optional<std::string> text = tail ? SaveTextInTail(*tail) : std::nullopt;
    target = text.value_or("");
    if (!text) PluginResult().returnValue = 1;
    return 0;
}

// Slot, then the destinations of the save file's time: month, day, hour and minute, behind the
// year (counted from 1900) when there are five. A missing file sets only the month, to 0.
template <size_t N>
void StoreSaveTime(const char* keyword) {
    static_assert(N == 4 || N == 5);
    int slot = ReadIntExpr();
    ExpectComma();
    std::vector<int32_t*> targets = TestedVariables(ReadNumberDestinations(SaveDateMessages<N>(keyword)));
    std::optional<platform::CalendarTime> t = platform::FileModifiedLocalTime(SaveSlotFileName(slot));
    if (!t) {
        *targets[N - 4] = 0;
        return;
    }
    std::array<int32_t, 5> fields{t->year - 1900, t->month, t->day, t->hour, t->minute};
    for (size_t i = 0; i < N; ++i) *targets[i] = fields[5 - N + i];
}

int CommandSaveTime() {
    StoreSaveTime<4>("savedate");
    return 0;
}

int CommandSaveTime2() {
    StoreSaveTime<5>("savedate2");
    return 0;
}

int CommandGetVersion() {
    StoreNumber(ReadVariableNumber('%', Syntax::Expression, "getversionの第一引数は数字変数です。"), kEngineVersion);
    return 0;
}

int CommandCaption() {
    platform::SetMainWindowTitle(ReadStrExpr());
    return 0;
}

// The tick timer is held while the box is up so its messages do not pile up behind it.
platform::MessageBoxAnswer AskPlayer(platform::MessageBoxButtons buttons) {
    std::string text = ReadStrExpr();
    ExpectComma();
    std::string caption = ReadStrExpr();
    platform::KillTimer(kTickTimerId);
    platform::MessageBoxAnswer answer = platform::ShowMessageBox(text, caption, buttons);
    platform::SetTimer(kTickTimerId, kTickIntervalMs);
    return answer;
}

int AskIntoVariable(const char* utf8Message, platform::MessageBoxButtons buttons,
                    platform::MessageBoxAnswer positive) {
    int number = ReadVariableNumber('%', Syntax::Term, utf8Message);
    ExpectComma();
    int32_t& target = NumberVariable(number);
    target = AskPlayer(buttons) == positive ? 1 : 0;
    return 0;
}

int CommandMesBox() {
    AskPlayer(platform::MessageBoxButtons::Ok);
    return 0;
}

int CommandYesNoBox() {
    return AskIntoVariable("yesnoboxの引数は数字変数です。", platform::MessageBoxButtons::YesNo,
                           platform::MessageBoxAnswer::Yes);
}

int CommandOkCancelBox() {
    return AskIntoVariable("okcancelboxの引数は数字変数です。", platform::MessageBoxButtons::OkCancel,
                           platform::MessageBoxAnswer::Ok);
}

// Shows how deep the call stack is and how many labels the script has.
int CommandTestFunc() {
    std::string counters = Format("%d %d", Calls().depth, static_cast<int>(Labels().entries.size()));
    FatalScriptError(counters, counters);
}

constexpr CommandRow kCommonRows[] = {
    {"filecreate", CommandFileCreate},
    {"fileremove", CommandFileRemove},
    {"readfile", CommandReadFile},
    {"getreg", CommandGetReg},
    {"getini", CommandGetIni},
    {"shell", CommandShell},
    {"winexec", CommandWinExec},
    {"date", CommandDate},
    {"time", CommandTime},
    {"getsavestr", CommandGetSaveStr},
    {"savetime", CommandSaveTime},
    {"savetime2", CommandSaveTime2},
    {"getversion", CommandGetVersion},
    {"caption", CommandCaption},
    {"mesbox", CommandMesBox},
    {"yesnobox", CommandYesNoBox},
    {"okcancelbox", CommandOkCancelBox},
    {"testfunc", CommandTestFunc},
};

}  // namespace

void RegisterFileCommands() {
    RegisterCommands(CommandGroup::Common, kCommonRows);
}

}  // namespace zent
