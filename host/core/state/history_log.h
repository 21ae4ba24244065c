#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace zent {

constexpr size_t kHistoryTextBytes = 2047;  // of a line and of a tag
constexpr int32_t kDefaultHistoryLines = 16;

// The text the player has seen, line by line, each with the tag the script gave it (a
// speaker's name, or empty): for the lookback view, the fetch commands and the save slots.
struct HistoryLog {
    std::deque<std::string> lines;  // oldest first
    std::deque<std::string> tags;   // in step with lines
    std::string currentLine;
    std::string currentTag;
    bool tagSet = false;
    bool flushed = false;  // the current line has gone into the lists; new text clears it
    bool on = true;        // `lookbackon` / `lookbackoff`
    int32_t maxLines = kDefaultHistoryLines;  // `maxkaisoupage`
    int32_t viewCounter = 0;                  // back to 0 whenever the history changes
};

HistoryLog& History();

// Empties the lists, the current line and the current tag.
void ResetHistoryLog();
// Empties both lists only.
void ClearHistoryLists();
// While the history is on; bytes past the line's size are dropped.
void AppendHistoryChar(char byte);
void SetHistoryTag(std::string_view tag);
// Moves the current line and tag into the lists (once per line), dropping the oldest line
// when the lists hold more than the maximum.
void FlushHistoryLine();

enum class HistoryList { Text, Tags };
// n = 0: the current line (or tag); n >= 1: the n-th stored one back from the newest, the
// oldest for an n beyond it, "" while nothing is stored.
std::string GetHistoryLine(int32_t n, HistoryList list = HistoryList::Text);

bool HistoryIsOn();
const std::string& CurrentHistoryLine();

}  // namespace zent
