/*
 * Keeps two sets of names in memory, one for files and one for labels. Recording and lookup share
 * one normalisation, so "bg/a.bmp" once recorded is also found as "BG\A.BMP", and recording it
 * again adds nothing.
 */
#include "host/interpreter/name_logs.h"

#include <string>
#include <unordered_set>

#include "platform/system/codepage.h"

namespace zent {
namespace {

struct NameLogs {
    std::unordered_set<std::string> files;
    std::unordered_set<std::string> labels;
};

NameLogs& Logs() {
    static NameLogs logs;
    return logs;
}

// Upper case with backslashes: the form the log files keep, so lookups and files agree.
std::string NormalisedName(std::string_view name) {
    std::string out(name);
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        // Skips the second byte of a two-byte character, which may have the value of a small
        // letter: 0x83 0x61 must not become 0x83 0x41, another character.
        if (platform::IsSjisLeadByte(c) && i + 1 < out.size()) ++i;
        else if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 32);
        else if (c == '/') out[i] = '\\';
    }
    return out;
}

}  // namespace

bool FileLogContains(std::string_view name) { return Logs().files.contains(NormalisedName(name)); }

bool LabelLogContains(std::string_view name) { return Logs().labels.contains(NormalisedName(name)); }

void RecordFile(std::string_view name) { Logs().files.insert(NormalisedName(name)); }

void RecordLabel(std::string_view name) { Logs().labels.insert(NormalisedName(name)); }

void ClearNameLogs() {
    Logs().files.clear();
    Logs().labels.clear();
}

}  // namespace zent
