#pragma once
#include <string_view>

namespace zent {

// Files shown and labels passed, asked for by the conditional string operands. Names match
// without regard to ASCII case, and '/' matches '\'.
bool FileLogContains(std::string_view name);
bool LabelLogContains(std::string_view name);
void RecordFile(std::string_view name);
void RecordLabel(std::string_view name);
void ClearNameLogs();

}  // namespace zent
