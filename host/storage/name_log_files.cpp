#include "host/storage/name_log_files.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "host/core/engine/fatal_error.h"
#include "host/core/script/command_arguments.h"
#include "platform/system/codepage.h"
#include "platform/system/files.h"

namespace zent {
namespace {

constexpr char kScrambleKey = 0x5B;
constexpr char kQuote = '"';
// The count line, then every entry the table holds, quoted.
constexpr uint64_t kLargestNameLogFile = 32 + kNameLogCapacity * (kNameLogEntrySize + 2);

std::string Scrambled(std::string bytes) {
    for (char& c : bytes) c = static_cast<char>(c ^ kScrambleKey);
    return bytes;
}

// The count line "%d\n"; nothing when it is not a count the table can take.
std::optional<size_t> ReadCount(std::string_view bytes, size_t& at) {
    size_t end = bytes.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    int64_t count = -1;
    const std::from_chars_result read = std::from_chars(bytes.data(), bytes.data() + end, count);
    if (read.ec != std::errc() || read.ptr != bytes.data() + end || count < 0 ||
        count > static_cast<int64_t>(kNameLogCapacity))
        return std::nullopt;
    at = end + 1;
    return static_cast<size_t>(count);
}

// A quoted entry. Its closing quote is the one followed by the next entry's opening quote or
// by the end of the file: a scrambled name may hold a quote byte of its own (0x79, a trail
// byte of many kanji), which the plain format cannot tell from its end. An entry the end of the
// file cuts off before its closing quote runs to that end, as the log was always read: a log
// that lost its last byte keeps its last name.
std::optional<std::string> ReadEntry(std::string_view bytes, size_t& at) {
    if (at >= bytes.size() || bytes[at] != kQuote) return std::nullopt;
    size_t close = bytes.find(kQuote, at + 1);
    while (close != std::string_view::npos && close + 1 < bytes.size() && bytes[close + 1] != kQuote)
        close = bytes.find(kQuote, close + 1);
    const size_t end = std::min(close, bytes.size());
    const std::string entry = Scrambled(std::string(bytes.substr(at + 1, end - at - 1)));
    at = std::min(end + 1, bytes.size());
    return std::string(platform::SjisPrefix(entry, kNameLogEntrySize - 1));
}

// A log cut short, or spoilt behind its last whole entry, keeps the names before the damage:
// they are a player's gallery, which the next write would otherwise replace with nothing.
std::optional<std::vector<std::string>> ParseNameLog(std::string_view bytes) {
    size_t at = 0;
    std::optional<size_t> count = ReadCount(bytes, at);
    if (!count) return std::nullopt;
    std::vector<std::string> entries;
    entries.reserve(*count);
    while (entries.size() < *count) {
        std::optional<std::string> entry = ReadEntry(bytes, at);
        if (!entry) break;
        entries.push_back(std::move(*entry));
    }
    return entries;
}

}  // namespace

FileLoad LoadNameLog(NameLog& log) {
    const platform::FileRead read = platform::ReadRegularFile(log.fileName, kLargestNameLogFile);
    if (read.tooLarge) return FileLoad::Damaged;
    if (!read.bytes) return FileLoad::Missing;
    std::optional<std::vector<std::string>> entries = ParseNameLog(*read.bytes);
    if (!entries) return FileLoad::Damaged;
    log.entries = std::move(*entries);
    return FileLoad::Loaded;
}

std::string NameLogBytes(const NameLog& log) {
    std::string out = Format("%zu\n", log.entries.size());
    for (const std::string& entry : log.entries) {
        out += kQuote;
        out += Scrambled(entry);
        out += kQuote;
    }
    return out;
}

void PlaceNameLogsIn(std::string_view folder) {
    const std::string prefix = folder.empty() ? std::string() : std::string(folder) + "\\";
    NameLogs().files.fileName = prefix + "Zentflog.dat";
    NameLogs().labels.fileName = prefix + "Zentllog.dat";
}

}  // namespace zent
