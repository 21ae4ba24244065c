#pragma once
#include <string>
#include <string_view>

#include "host/core/state/name_logs.h"
#include "host/storage/global_variables.h"

namespace zent {

// "Zentflog.dat" and "Zentllog.dat": each entry scrambled and quoted after a count line.
// Replaces the entries by the file's; a missing file leaves the log as it is, and so does one
// without a count the table can take. Entries the file lacks or that do not begin with their
// quote end the log read; the last may run to the end of the file without its closing quote.
FileLoad LoadNameLog(NameLog& log);
// The file's bytes for the log's entries.
std::string NameLogBytes(const NameLog& log);
// The log files go to the save folder that `savedir` names.
void PlaceNameLogsIn(std::string_view folder);

}  // namespace zent
