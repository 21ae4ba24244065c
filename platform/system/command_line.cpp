/*
 * Rebuilds the command line from /proc/self/cmdline, where the kernel keeps each word closed by a
 * NUL, so "a\0b c\0" becomes a "b c".
 */
#include "platform/system/command_line.h"

#include <fstream>
#include <iterator>

namespace platform {
namespace {

std::string QuotedWhenBlank(const std::string& word) {
    return word.find(' ') == std::string::npos ? word : '"' + word + '"';
}

}  // namespace

std::string ProgramCommandLine() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string line;
    size_t start = 0;
    while (start < raw.size()) {
        size_t end = raw.find('\0', start);
        // Text after the last NUL still counts as a word; start then passes the size and ends the
        // loop.
        if (end == std::string::npos) end = raw.size();
        if (!line.empty()) line += ' ';
        line += QuotedWhenBlank(raw.substr(start, end - start));
        start = end + 1;
    }
    return line;
}

}  // namespace platform
