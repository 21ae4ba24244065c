/*
 * Collects the text shown to the player as lines with matching tags. Bytes gather in the current
 * line, a flush moves it with its tag to the back of two deques, and lookups count back from
 * there. Both deques are pushed, popped and cleared together, because GetHistoryLine uses the same
 * index for either.
 */
#include "host/core/state/history_log.h"

#include <algorithm>

namespace zent {

HistoryLog& History() {
    static HistoryLog log;
    return log;
}

void ClearHistoryLists() {
    HistoryLog& h = History();
    h.lines.clear();
    h.tags.clear();
    h.viewCounter = 0;
}

void ResetHistoryLog() {
    HistoryLog& h = History();
    ClearHistoryLists();
    h.currentLine.clear();
    h.currentTag.clear();
    h.tagSet = false;
    h.flushed = false;
}

void AppendHistoryChar(char byte) {
    HistoryLog& h = History();
    if (!h.on) return;
    if (h.currentLine.size() < kHistoryTextBytes) h.currentLine += byte;
    h.flushed = false;
    h.viewCounter = 0;
}

void SetHistoryTag(std::string_view tag) {
    HistoryLog& h = History();
    h.currentTag = tag.substr(0, kHistoryTextBytes);
    h.tagSet = true;
    h.flushed = false;
}

void FlushHistoryLine() {
    HistoryLog& h = History();
    // With no text yet, the tag set so far stays and goes with the next line.
    if (!h.on || h.currentLine.empty()) return;
    h.viewCounter = 0;
    if (h.flushed) return;
    h.flushed = true;
    h.lines.push_back(h.currentLine);
    h.tags.push_back(h.currentTag);
    h.currentLine.clear();
    h.currentTag.clear();
    h.tagSet = false;
    // Compared as signed numbers, so a maximum of 0 or below drops a line at once instead of
    // counting as huge.
    if (static_cast<int64_t>(h.lines.size()) > h.maxLines) {
        h.lines.pop_front();
        h.tags.pop_front();
    }
}

std::string GetHistoryLine(int32_t n, HistoryList list) {
    const HistoryLog& h = History();
    const bool text = list == HistoryList::Text;
    if (n <= 0) return text ? h.currentLine : h.currentTag;
    const std::deque<std::string>& stored = text ? h.lines : h.tags;
    if (stored.empty()) return {};
    // With 3 lines stored, n = 1 gives index 2, the newest, and n = 5 is cut to 3, giving index 0.
    const size_t back = std::min(static_cast<size_t>(n), stored.size());
    return stored[stored.size() - back];
}

bool HistoryIsOn() { return History().on; }

const std::string& CurrentHistoryLine() { return History().currentLine; }

}  // namespace zent
