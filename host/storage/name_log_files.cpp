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

// The blanks scanf takes around a number and for a blank in its format: a log written on the
// original platform in text mode ends its count line with "\r\n", a hand-made one with " \n".
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

size_t PastBlanks(std::string_view bytes, size_t at) {
    while (at < bytes.size() && IsBlank(bytes[at])) ++at;
    return at;
}

// The count as "%d\n" reads it: blanks, a sign, digits, and every blank behind them; nothing when
// it is not a count the table can take.
std::optional<size_t> ReadCount(std::string_view bytes, size_t& at) {
    size_t start = PastBlanks(bytes, 0);
    if (start < bytes.size() && bytes[start] == '+') ++start;
    int64_t count = -1;
    const std::from_chars_result read = std::from_chars(bytes.data() + start, bytes.data() + bytes.size(), count);
    if (read.ec != std::errc() || count < 0 || count > static_cast<int64_t>(kNameLogCapacity)) return std::nullopt;
    at = PastBlanks(bytes, static_cast<size_t>(read.ptr - bytes.data()));
    return static_cast<size_t>(count);
}

// Whether the quote at `quote` closes its entry: the next entry's opening quote, or the end of
// the file, follows it, with blanks between at most.
bool ClosesEntry(std::string_view bytes, size_t quote) {
    const size_t next = PastBlanks(bytes, quote + 1);
    return next == bytes.size() || bytes[next] == kQuote;
}

// A quoted entry. A scrambled name may hold a quote byte of its own (0x79, a trail byte of many
// kanji), which the plain format cannot tell from its end: the closing quote is the one that
// ClosesEntry. (A name whose 0x79 is followed by nothing but letters that scramble to blanks up
// to its end is cut there, as one ending in 0x79 always was: file names end in an extension.)
// An entry the end of the file cuts off before its closing quote runs to that end, as the log
// was always read: a log that lost its last byte keeps its last name.
std::optional<std::string> ReadEntry(std::string_view bytes, size_t& at) {
    if (at >= bytes.size() || bytes[at] != kQuote) return std::nullopt;
    size_t close = bytes.find(kQuote, at + 1);
    while (close != std::string_view::npos && !ClosesEntry(bytes, close)) close = bytes.find(kQuote, close + 1);
    const size_t end = std::min(close, bytes.size());
    const std::string entry = Scrambled(std::string(bytes.substr(at + 1, end - at - 1)));
    at = PastBlanks(bytes, std::min(end + 1, bytes.size()));
    return std::string(platform::SjisPrefix(entry, kNameLogEntrySize - 1));
}

struct ParsedNameLog {
    std::vector<std::string> entries;
    bool whole = false;  // every byte was read
};

// Every entry the file holds is read, past a count that is too small as well: the count of a
// log that another tool or a crash left is the least trustworthy of its bytes. A log cut short,
// or spoilt behind its last whole entry, keeps the names before the damage.
std::optional<ParsedNameLog> ParseNameLog(std::string_view bytes) {
    size_t at = 0;
    const std::optional<size_t> count = ReadCount(bytes, at);
    if (!count) return std::nullopt;
    ParsedNameLog log;
    log.entries.reserve(*count);
    while (log.entries.size() < kNameLogCapacity) {
        std::optional<std::string> entry = ReadEntry(bytes, at);
        if (!entry) break;
        log.entries.push_back(std::move(*entry));
    }
    log.whole = at == bytes.size();
    return log;
}

// A log not read whole is moved out of the way before anything is written at its name: the
// names it holds are the player's gallery, which the next write would replace with fewer.
NameLogLoad KeepAside(NameLog& log) {
    NameLogLoad load{FileLoad::Damaged, platform::MoveFileAside(log.fileName).value_or("")};
    log.fileLeftAsItIs = load.keptAs.empty();
    return load;
}

}  // namespace

NameLogLoad LoadNameLog(NameLog& log) {
    log.fileLeftAsItIs = false;
    const platform::FileRead read = platform::ReadRegularFile(log.fileName, kLargestNameLogFile);
    if (read.tooLarge) return KeepAside(log);
    if (!read.bytes) return {FileLoad::Missing, {}};
    std::optional<ParsedNameLog> parsed = ParseNameLog(*read.bytes);
    if (parsed) log.entries = std::move(parsed->entries);
    if (!parsed || !parsed->whole) return KeepAside(log);
    return {FileLoad::Loaded, {}};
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
