#pragma once
#include <string>
#include <string_view>

#include "host/core/state/name_logs.h"
#include "host/storage/global_variables.h"

namespace zent {

// How a log's file was found at start-up. A file not read whole is damaged: it is moved out of
// the way to `keptAs` (platform::MoveFileAside), so that writing the log never puts fewer names
// over it; where it cannot be moved, `keptAs` is empty and the log leaves its file as it is.
struct NameLogLoad {
    FileLoad load = FileLoad::Missing;
    std::string keptAs;
};
// "Zentflog.dat" and "Zentllog.dat": each entry scrambled and quoted after a count line, read
// as scanf reads "%d\n": blanks around the count, and between entries as well, are taken.
// Every entry the file holds replaces the log's, past a count that is too small too; the last
// may run to the end of the file without its closing quote. A file without a count the table
// can take leaves the log as it is; one with bytes past its entries that are none keeps the
// names before them; a missing file leaves the log as it is.
NameLogLoad LoadNameLog(NameLog& log);
// The file's bytes for the log's entries.
std::string NameLogBytes(const NameLog& log);
// The log files go to the save folder that `savedir` names.
void PlaceNameLogsIn(std::string_view folder);

}  // namespace zent
