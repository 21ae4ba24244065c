#pragma once
#include <string>
#include <vector>

namespace zent {

// Entry of the text window for one collected text statement (PutTextLine types it). With
// ZENT_PRINT_TEXT set every line is also printed, so headless runs can be followed.
void PutText(const std::string& cp932Line);
// Test seam: lines that came while there was no screen to type into. The start-up pass makes
// the screen, so only the interpreter's tests (control_flow_test.cpp), which run statements
// without one, see lines here: it is how they tell which text statements ran.
const std::vector<std::string>& TextLinesShown();

}  // namespace zent
