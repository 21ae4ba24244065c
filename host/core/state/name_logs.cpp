/*
 * Remembers which files and labels have come up, adding a name only when its log lacks it. Adding
 * and lookup both go through NormalisedName, so entries can be compared byte for byte; an entry
 * stored in another form would not be found. RecordLabel obeys its switch, while RecordFile adds
 * regardless of fileLogOn.
 */
#include "host/core/state/name_logs.h"

#include <algorithm>

#include "host/core/engine/fatal_error.h"
#include "host/core/script/command_arguments.h"
#include "platform/system/codepage.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

// Upper case with backslashes, cut to what an entry holds: the form the log files keep.
std::string NormalisedName(std::string_view name) {
    std::string out(platform::SjisPrefix(name, kNameLogEntrySize - 1));
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        // The second byte of a double-byte character can lie in the range of 'a' to 'z', so it is
        // stepped over; changing it would make another character. "bg/a.bmp" becomes "BG\A.BMP".
        if (platform::IsSjisLeadByte(c) && i + 1 < out.size()) ++i;
        else if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 32);
        else if (c == '/') out[i] = '\\';
    }
    return out;
}

bool HoldsNormalised(const NameLog& log, const std::string& normalised) {
    return std::find(log.entries.begin(), log.entries.end(), normalised) != log.entries.end();
}

}  // namespace

NameLogState& NameLogs() {
    static NameLogState state;
    return state;
}

bool IsInNameLog(const NameLog& log, std::string_view name) { return HoldsNormalised(log, NormalisedName(name)); }

void AddToNameLog(NameLog& log, std::string_view name) {
    std::string normalised = NormalisedName(name);
    if (HoldsNormalised(log, normalised)) return;
    log.entries.push_back(std::move(normalised));
    // Tested after the push, so the 10000th entry is already fatal and a running game holds at
    // most 9999.
    if (log.entries.size() >= kNameLogCapacity) FatalScriptError(SJ("エラー"), SJ("ラベル最大数を増やしてください"));
}

bool FileLogContains(std::string_view name) { return IsInNameLog(NameLogs().files, name); }

bool LabelLogContains(std::string_view name) { return IsInNameLog(NameLogs().labels, name); }

void RecordFile(std::string_view name) { AddToNameLog(NameLogs().files, name); }

void RecordLabel(std::string_view name) {
    if (NameLogs().labelLogOn) AddToNameLog(NameLogs().labels, name);
}

// Only the entries go; file names, switches and fileLeftAsItIs stay as they are.
void ClearNameLogs() {
    NameLogs().files.entries.clear();
    NameLogs().labels.entries.clear();
}

}  // namespace zent
