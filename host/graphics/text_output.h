#pragma once
#include <string>
#include <vector>

namespace zent {

// Entry of the text window for one collected text statement. Until the window draws text,
// lines are kept (and printed when ZENT_PRINT_TEXT is set) so runs can be checked.
void PutText(const std::string& cp932Line);
const std::vector<std::string>& TextLinesShown();

}  // namespace zent
