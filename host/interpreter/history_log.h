#pragma once
#include <string>

namespace zent {

// The text history's entry points that the text window calls. The history itself (line lists,
// tags, the lookback switch) is not built yet: until then the current line is only collected,
// so the text that reached the history can be checked.
void AppendHistoryChar(char byte);
void FlushHistoryLine();
// The lookback switch (`lookbackon`): ruby readings reach the history only while it is on.
bool HistoryIsOn();
const std::string& CurrentHistoryLine();

}  // namespace zent
