#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zent {

constexpr size_t kNameLogCapacity = 10000;
constexpr size_t kNameLogEntrySize = 512;  // an entry keeps at most 511 bytes

// Files shown and labels passed, kept between runs for galleries and scene lists. Names are
// held upper-cased with '\' for '/', so lookups match without regard to ASCII case.
struct NameLog {
    std::string fileName;
    std::vector<std::string> entries;
    // The file could not be read whole, nor moved out of the way: it is never written over.
    bool fileLeftAsItIs = false;
};

struct NameLogState {
    NameLog files{"Zentflog.dat", {}};
    NameLog labels{"Zentllog.dat", {}};
    bool fileLogOn = false;   // `filelog`: the image loader records every file it shows
    bool labelLogOn = false;  // `labellog`
};

NameLogState& NameLogs();

bool IsInNameLog(const NameLog& log, std::string_view name);
// Appends a name not yet in the log; a log that reaches its capacity is a fatal error.
void AddToNameLog(NameLog& log, std::string_view name);
// The lookups of the conditional operands and the recording calls of the loaders.
bool FileLogContains(std::string_view name);
bool LabelLogContains(std::string_view name);
void RecordFile(std::string_view name);
// Only while the label log is on.
void RecordLabel(std::string_view name);
void ClearNameLogs();

}  // namespace zent
