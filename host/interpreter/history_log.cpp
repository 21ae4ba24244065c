/*
 * Collects the bytes of the current text line in one shared log; once it holds 2047 bytes, further
 * ones are dropped until a flush empties it.
 */
#include "host/interpreter/history_log.h"

namespace zent {
namespace {

constexpr size_t kMaxHistoryLineBytes = 2047;

struct HistoryLog {
    std::string currentLine;
};

HistoryLog& History() {
    static HistoryLog log;
    return log;
}

}  // namespace

void AppendHistoryChar(char byte) {
    if (History().currentLine.size() < kMaxHistoryLineBytes) History().currentLine += byte;
}

void FlushHistoryLine() { History().currentLine.clear(); }

bool HistoryIsOn() { return true; }

const std::string& CurrentHistoryLine() { return History().currentLine; }

}  // namespace zent
