#include "host/core/script/script_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>

#include "host/core/dispatch/interpreter_state.h"
#include "host/core/dispatch/lua_calls.h"
#include "host/core/engine/app_context.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/line_ends.h"
#include "host/core/script/readers.h"
#include "host/core/script/variables.h"
#include "host/core/state/name_logs.h"
#include "platform/system/clock.h"
#include "platform/system/codepage.h"
#include "platform/system/files.h"
#include "platform/system/large_pages.h"
#include "platform/system/sjis_text.h"
#include "platform/window/window.h"

namespace zent {
namespace {

constexpr unsigned char kZatScramble = 0x9D;
constexpr unsigned char kDatScramble = 0x5B;
constexpr int32_t kContainerLastFileEnd = 16777215;
constexpr int kMaxLabelName = 255;
// Bounds of the first-line numbers: beyond them the tables could not be allocated or indexed.
constexpr long kMaxVariableCount = 1 << 20;
constexpr long kMaxLabelCount = 1 << 20;
constexpr long kMaxScreenSide = 8192;
constexpr long kDecimalCap = 1000000000;

// Open addressing over the label table: a slot holds a name's hash and its entry's index, so
// a lookup reads a few neighbouring slots and the one entry they point at instead of chasing
// list nodes spread over the heap. Kept at most half full. The low half of the hash places a
// slot, far fewer bits than it holds, so the rest of a hash would tell names apart no better
// and would double the memory a large table fills.
class LabelIndex {
public:
    void Clear() {
        slots_.clear();
        used_ = 0;
    }

    int Find(std::string_view name) const {
        if (slots_.empty()) return -1;
        const uint32_t hash = Hash(name);
        for (size_t i = hash & Mask();; i = (i + 1) & Mask()) {
            const Slot& slot = slots_[i];
            if (slot.entry < 0) return -1;
            if (slot.hash == hash && Labels().entries[static_cast<size_t>(slot.entry)].name == name) return slot.entry;
        }
    }

    // Adds the entry at `index` of the label table, whose name is not in the index yet.
    void Add(int index) {
        if (2 * (used_ + 1) > slots_.size()) Grow();
        Place({Hash(Labels().entries[static_cast<size_t>(index)].name), index});
        ++used_;
    }

private:
    struct Slot {
        uint32_t hash = 0;
        int32_t entry = -1;
    };

    static uint32_t Hash(std::string_view name) { return static_cast<uint32_t>(std::hash<std::string_view>{}(name)); }
    size_t Mask() const { return slots_.size() - 1; }

    void Place(const Slot& slot) {
        size_t i = slot.hash & Mask();
        while (slots_[i].entry >= 0) i = (i + 1) & Mask();
        slots_[i] = slot;
    }

    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        const size_t size = std::max<size_t>(64, 2 * old.size());
        slots_ = {};
        platform::ReserveInLargePages(slots_, size);
        slots_.assign(size, Slot{});
        for (const Slot& slot : old)
            if (slot.entry >= 0) Place(slot);
    }

    std::vector<Slot> slots_;
    size_t used_ = 0;
};

LabelIndex& Index() {
    static LabelIndex index;
    return index;
}

void DescrambleFrom(std::string& text, size_t from, unsigned char key) {
    for (size_t i = from; i < text.size(); ++i) text[i] = static_cast<char>(static_cast<unsigned char>(text[i]) ^ key);
}

// The text the script files make, and where its lines start, and those that may hold a label,
// when the joining found them on the way (empty otherwise).
struct JoinedText {
    std::string text;
    std::vector<int32_t> lineStarts;
    std::vector<int32_t> labelLines;
};

void InstallText(ScriptCursor& s, JoinedText joined);

// Refused before anything is joined: past this size the text's 32-bit offsets would wrap.
[[noreturn]] void RefuseOversizedScript() {
    InstallText(Script(), {});
    FatalScriptError(SJ("エラー"), SJ("スクリプトファイルの合計が大きすぎます。"));
}

// An editor saving UTF-8 puts this mark first. Read as Shift-JIS, the mark and every Japanese
// line are garbage, and the first error would name a symptom far from the cause (the label
// *define missing, a first-line setting dropped in silence).
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

[[noreturn]] void RefuseUtf8Script(const std::string& name) {
    InstallText(Script(), {});
    FatalScriptError(SJ("エラー"), Format(SJ("%sはUTF-8（BOM付き）で保存されています。\n"
                                             "スクリプトはShift-JIS（CP932）で保存してください。\n"
                                             "変換の例: tail -c +4 %s | iconv -f UTF-8 -t CP932 > 変換後.txt")
                                              .c_str(),
                                          name.c_str(), name.c_str()));
}

// Appends a script file's bytes to `joined`; false when it is missing. Every file is followed
// by a line feed, and a file's raw size counts, before its line ends are made single. Room is
// kept for those line feeds and the spare bytes, so that installing the text moves nothing.
bool AppendScriptFile(std::string_view name, std::string& joined) {
    const uint64_t room =
        static_cast<uint64_t>(kLargestScriptText) - std::min<uint64_t>(joined.size() + 1, kLargestScriptText);
    const platform::FileAppend read = platform::AppendRegularFile(
        name, room, joined, kScriptFileCount + 1 + kScriptAppendSpare, platform::EndIfAskedDuringLongWork);
    if (read == platform::FileAppend::TooLarge) RefuseOversizedScript();
    platform::EndIfAskedDuringLongWork();
    return read == platform::FileAppend::Appended;
}

// Text mode as scripts were written for: CR LF becomes LF and a Ctrl-Z ends the file. A file
// is read a piece at a time into one small buffer that stays in the cache, and each piece is
// written into the text once, with where each next line starts noted on the way: the text's
// fresh memory is written once and read by nothing here.
class TextModeAppend {
public:
    explicit TextModeAppend(JoinedText& joined)
        : joined_(joined),
          fileStart_(joined.text.size()),
          lineStartsBefore_(joined.lineStarts.size()),
          labelLinesBefore_(joined.labelLines.size()) {}

    // False once a Ctrl-Z ended the file: the rest of it is not text.
    bool Take(const char* piece, size_t size) {
        const void* ctrlZ = std::memchr(piece, '\x1A', size);
        const size_t end = ctrlZ ? static_cast<size_t>(static_cast<const char*>(ctrlZ) - piece) : size;
        std::string& text = joined_.text;
        // The CR of a CR LF may have come at the end of the piece before.
        if (end > 0 && piece[0] == '\n' && text.size() > fileStart_ && text.back() == '\r') text.pop_back();
        const int32_t base = static_cast<int32_t>(text.size());
        platform::AppendFilled(text, end, [&](char* into) -> std::optional<size_t> {
            return CopySingleLineEnds(piece, end, into, base, {joined_.lineStarts, joined_.labelLines});
        });
        return !ctrlZ;
    }

    // A read that failed part way leaves nothing of the file behind.
    void Undo() {
        joined_.text.resize(fileStart_);
        joined_.lineStarts.resize(lineStartsBefore_);
        joined_.labelLines.resize(labelLinesBefore_);
    }

private:
    JoinedText& joined_;
    size_t fileStart_, lineStartsBefore_, labelLinesBefore_;
};

constexpr size_t kTextPiece = size_t{256} << 10;
constexpr uint64_t kShortLine = 16;

// Appends a script file in text mode; false when it is missing or cannot be read.
bool AppendTextFile(std::string_view name, JoinedText& joined, std::vector<char>& piece) {
    const std::optional<platform::OpenedFile> file = platform::OpenFileForReading(name, UINT64_MAX);
    if (!file) return false;
    if (file->Size() + joined.text.size() + 1 > static_cast<uint64_t>(kLargestScriptText)) RefuseOversizedScript();
    TextModeAppend append(joined);
    for (uint64_t offset = 0; offset < file->Size();) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(piece.size(), file->Size() - offset));
        const std::optional<size_t> got = file->ReadAt(offset, reinterpret_cast<uint8_t*>(piece.data()), want);
        if (!got) {
            append.Undo();
            return false;
        }
        if (*got == 0 || !append.Take(piece.data(), *got)) break;
        offset += *got;
        platform::EndIfAskedDuringLongWork();
    }
    return true;
}

void ContainerFileEnds(ScriptCursor& s) {
    s.fileEnds.fill(0);
    s.fileEnds[kScriptFileCount - 1] = kContainerLastFileEnd;
}

// A scrambled file appended, as its plain text and a line feed; false when it is missing.
bool AppendScrambledFile(std::string_view name, unsigned char key, std::string& joined) {
    const size_t before = joined.size();
    if (!AppendScriptFile(name, joined)) return false;
    DescrambleFrom(joined, before, key);
    joined += '\n';
    return true;
}

JoinedText JoinZatContainer(ScriptCursor& s) {
    ContainerFileEnds(s);
    s.containerName = "zentipt.zat";
    JoinedText joined;
    if (!AppendScrambledFile("zentipt.zat", kZatScramble, joined.text)) joined.text = "\n";
    return joined;
}

std::string DatPartName(int i) {
    return Format("%02d.np", i);
}

JoinedText JoinDatContainer(ScriptCursor& s) {
    ContainerFileEnds(s);
    s.containerName = "zentipt.dat";
    JoinedText joined;
    if (!AppendScrambledFile("zentipt.dat", kDatScramble, joined.text)) joined.text = "\n";
    for (int i = 0; i < kScriptFileCount; ++i) AppendScrambledFile(DatPartName(i), kDatScramble, joined.text);
    return joined;
}

// The numbered file of a plain-text set: "3.txt", or "03.txt" where only that exists.
std::string TextFileName(int i) {
    std::string name = Format("%d.txt", i);
    if (!platform::FileExists(name) && i < 10) name = Format("0%d.txt", i);
    return name;
}

// `names`: each numbered file's name, as TextFileName found it; `setBytes`: the set's size,
// for which room is made at once.
JoinedText JoinTextFiles(ScriptCursor& s, const std::vector<std::string>& names, uint64_t setBytes, bool& anyText) {
    JoinedText joined;
    platform::ReserveInLargePages(joined.text, static_cast<size_t>(setBytes) + 1 + kScriptAppendSpare);
    // Room for lines of 16 bytes on average, fewer than scripts have, so that the index is
    // seldom moved while it grows.
    platform::ReserveInLargePages(joined.lineStarts, static_cast<size_t>(setBytes) / kShortLine + kScriptFileCount + 1);
    // Every file's first line may hold a label: the joining does not look at it.
    auto startLine = [&joined](int32_t start) {
        joined.lineStarts.push_back(start);
        joined.labelLines.push_back(start);
    };
    startLine(0);
    std::vector<char> piece(kTextPiece);
    anyText = false;
    s.containerName.clear();
    for (int i = 0; i < kScriptFileCount; ++i) {
        const std::string& name = names[static_cast<size_t>(i)];
        const size_t before = joined.text.size();
        if (AppendTextFile(name, joined, piece)) anyText = anyText || joined.text.size() != before;
        if (std::string_view(joined.text).substr(before).starts_with(kUtf8ByteOrderMark)) RefuseUtf8Script(name);
        s.fileEnds[i] = static_cast<int32_t>(joined.text.size());
        joined.text += '\n';
        startLine(static_cast<int32_t>(joined.text.size()));
    }
    return joined;
}

// A set too large for the text's offsets is refused from the files' sizes on disk, before
// any of it takes memory: each file is joined with a line feed after it, and the spare bytes
// follow the whole. Line ends made single can only shrink a file, so this never refuses a
// set the joining would take.
// Gives the set's size so counted.
uint64_t RefuseSetPastOffsets(const std::vector<std::string>& names) {
    uint64_t total = 0;
    for (const std::string& name : names) total += static_cast<uint64_t>(platform::FileSize(name)) + 1;
    if (total > static_cast<uint64_t>(kLargestScriptText)) RefuseOversizedScript();
    return total;
}

std::vector<std::string> SetFileNames(bool zat, bool dat) {
    if (zat) return {"zentipt.zat"};
    std::vector<std::string> names{dat ? "zentipt.dat" : TextFileName(0)};
    for (int i = dat ? 0 : 1; i < kScriptFileCount; ++i) names.push_back(dat ? DatPartName(i) : TextFileName(i));
    return names;
}

void IndexLineStarts(ScriptCursor& s) {
    s.lineStarts.clear();
    s.labelLines.clear();
    const char* begin = s.Data();
    const char* end = begin + s.length;
    for (const char* p = begin;; ++p) {
        s.lineStarts.push_back(static_cast<int32_t>(p - begin));
        if (MayBeginLabelLine(*p)) s.labelLines.push_back(static_cast<int32_t>(p - begin));
        if (!(p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))))) break;
    }
}

void InstallText(ScriptCursor& s, JoinedText joined) {
    if (static_cast<int64_t>(joined.text.size()) > kLargestScriptText) RefuseOversizedScript();
    s.length = static_cast<int32_t>(joined.text.size());
    s.appendLimit = s.length + 512;
    joined.text.resize(joined.text.size() + 1 + kScriptAppendSpare, '\0');
    s.text = std::move(joined.text);
    s.lineStarts = std::move(joined.lineStarts);
    s.labelLines = std::move(joined.labelLines);
    s.rewrittenTags.clear();
    if (s.lineStarts.empty()) IndexLineStarts(s);
    ForgetDecodedStatements();
    s.position = 0;
    s.statementStart = 0;
    s.leaveDefinition = false;
}

std::string FirstLineOfLuaStartScript() {
    std::string text = Lua().readStartScript().value_or("");
    size_t end = text.find('\n');
    std::string line = text.substr(0, end == std::string::npos ? text.size() : end);
    return line.substr(0, 99);
}

// Reads the decimal number at `p` (at most what fits a long), advancing `p`.
long ReadDecimal(const char*& p) {
    long value = 0;
    while (*p >= '0' && *p <= '9') {
        if (value < kDecimalCap) value = value * 10 + (*p - '0');
        ++p;
    }
    return value;
}

bool StartsWith(const char* p, const char* keyword) {
    while (*keyword)
        if (*p++ != *keyword++) return false;
    return true;
}

void SetScreenSize(int width, int height) {
    Screen().width = width;
    Screen().height = height;
    DeriveScreenConstants();
    if (platform::MainWindowExists()) platform::ResizeMainWindow(width, height);
}

bool SetGlobalBorder(long border, FirstLineError& error) {
    if (border > Limits().variableCount - 2) {
        error = {SJ("エラー"), SJ("グローバル変数設定に与える数字が大きすぎます。")};
        return false;
    }
    Limits().globalBorder = static_cast<int>(border);
    return true;
}

bool MalformedFirstLine(FirstLineError& error) {
    error = {SJ("エラー"), SJ("一行目の設定が間違っています。")};
    return false;
}

bool ApplySettingList(const char* p, FirstLineError& error) {
    for (; *p && *p != '\n'; ) {
        char letter = static_cast<char>(*p >= 'a' && *p <= 'z' ? *p - 32 : *p);
        ++p;
        if (letter == 'G') {
            if (!SetGlobalBorder(ReadDecimal(p), error)) return false;
        } else if (letter == 'L') {
            long n = ReadDecimal(p);
            if (n > kMaxLabelCount) return MalformedFirstLine(error);
            Limits().maxLabels = static_cast<int>(n);
        } else if (letter == 'S') {
            long w = ReadDecimal(p);
            if (*p != ',') return MalformedFirstLine(error);
            ++p;
            long h = ReadDecimal(p);
            if (w < 1 || h < 1 || w > kMaxScreenSide || h > kMaxScreenSide) return MalformedFirstLine(error);
            SetScreenSize(static_cast<int>(w), static_cast<int>(h));
        } else if (letter == 'V') {
            long n = ReadDecimal(p);
            if (n < 2 || n > kMaxVariableCount) return MalformedFirstLine(error);
            Limits().variableCount = static_cast<int>(n);
        }
    }
    // A variable count below the border would leave global variables outside the tables.
    return SetGlobalBorder(Limits().globalBorder, error);
}

void AllocateScriptTables() {
    AllocateVariables(Limits().variableCount, Limits().globalBorder);
    Labels().maxCount = Limits().maxLabels;
    Labels().entries.clear();
    Index().Clear();
}

// Room for as many labels as the text has lines that may hold one, up to the limit, taken
// before the scan: the table is not moved while it fills. A line can hold more than one
// label, so this is only where the table starts.
void ReserveLabelRoom(LabelTable& table, size_t lines) {
    table.entries.clear();
    const size_t most = std::min(static_cast<size_t>(std::max(table.maxCount, 0)), lines);
    if (table.entries.capacity() >= most) return;
    table.entries = {};
    platform::ReserveInLargePages(table.entries, most);
}

// The line feeds in the text before `position` (0 <= position <= length).
int32_t LineFeedsBefore(const ScriptCursor& s, int32_t position) {
    if (s.lineStarts.empty()) return 0;
    const auto after = std::upper_bound(s.lineStarts.begin(), s.lineStarts.end(), position);
    return static_cast<int32_t>(after - s.lineStarts.begin()) - 1;
}

void ApplyFirstLine(const ScriptCursor& s) {
    // The settings never read past the end of the first line that is not blank.
    const std::string_view text(s.Data(), static_cast<size_t>(s.length));
    const size_t start = std::min(text.find_first_not_of(" \t\r\n"), text.size());
    std::string line = s.luaOnly ? FirstLineOfLuaStartScript() : std::string(text.substr(0, text.find('\n', start)));
    FirstLineError error;
    if (!ApplyFirstLineSettings(line, s.luaOnly, error)) FatalStartupError(error.caption, error.message);
}

}  // namespace

void InstallScriptText(std::string joined) { InstallText(Script(), {std::move(joined), {}, {}}); }

namespace detail {
ScriptCursor gScriptCursor;
}  // namespace detail

LabelTable& Labels() {
    static LabelTable table;
    return table;
}

ScriptLimits& Limits() {
    static ScriptLimits limits;
    return limits;
}

std::string LowerCaseSjis(std::string_view text) {
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (platform::IsSjisLeadByte(c) && i + 1 < out.size()) ++i;
        else if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
    }
    return out;
}

bool ApplyFirstLineSettings(std::string_view line, bool luaOnly, FirstLineError& error) {
    std::string copy(line);
    const char* p = copy.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    const char* marker = luaOnly ? "--" : ";";
    if (!StartsWith(p, marker)) return true;
    p += std::char_traits<char>::length(marker);
    while (*p == ' ' || *p == '\t') ++p;
    static const struct {
        const char* keyword;
        int width, height;
    } kModes[] = {{"mode800", 800, 600}, {"mode400", 400, 300}, {"mode320", 320, 240}};
    for (const auto& mode : kModes) {
        if (!StartsWith(p, mode.keyword)) continue;
        SetScreenSize(mode.width, mode.height);
        p += 7;
        if (StartsWith(p, ",value")) {
            p += 6;
            return SetGlobalBorder(ReadDecimal(p), error);
        }
        return true;
    }
    if (StartsWith(p, "value")) {
        p += 5;
        return SetGlobalBorder(ReadDecimal(p), error);
    }
    if (*p == '$') return ApplySettingList(p + 1, error);
    return true;
}

void LoadScript() {
    ScriptCursor& s = Script();
    s.luaOnly = false;
    bool hasNumberedStart = platform::FileExists("0.txt") || platform::FileExists("00.txt");
    const bool zat = !hasNumberedStart && platform::FileExists("zentipt.zat");
    const bool dat = !zat && !hasNumberedStart && platform::FileExists("zentipt.dat");
    const std::vector<std::string> names = SetFileNames(zat, dat);
    const uint64_t setBytes = RefuseSetPastOffsets(names);
    JoinedText joined;
    if (zat) {
        joined = JoinZatContainer(s);
    } else if (dat) {
        joined = JoinDatContainer(s);
    } else {
        bool anyText = false;
        joined = JoinTextFiles(s, names, setBytes, anyText);
        if (!anyText) {
            if (!IsLuaBound()) {
                InstallText(s, {});
                FatalScriptError(SJ("エラー"), SJ("スクリプトファイルが見つかりません。"));
            }
            joined = {std::string(kLuaBootstrapScript), {}, {}};
            s.luaOnly = true;
        }
    }
    InstallText(s, std::move(joined));
    ApplyFirstLine(s);
    AllocateScriptTables();
}

int FindLabel(std::string_view lowerName) {
    return Index().Find(lowerName);
}

void BuildLabelTable() {
    ScriptCursor& s = Script();
    LabelTable& table = Labels();
    ReserveLabelRoom(table, s.labelLines.size());
    Index().Clear();
    // The scan ends at the first NUL, which may come before the text's end. Past a line's
    // first word that is not a label it goes on at the next line that may hold one.
    const int32_t end = static_cast<int32_t>(std::strlen(s.Data()));
    size_t nextLine = 0;
    auto lineFrom = [&](int32_t from) {
        while (nextLine < s.labelLines.size() && s.labelLines[nextLine] < from) ++nextLine;
        return nextLine < s.labelLines.size() ? std::min(s.labelLines[nextLine], end) : end;
    };
    for (int32_t scan = lineFrom(0); scan < end;) {
        const char c = s.At(scan);
        if (c == ' ' || c == '\t') {
            ++scan;
            continue;
        }
        if (c != '*') {
            scan = lineFrom(scan + 1);
            continue;
        }
        s.position = scan;
        std::string name = LowerCaseSjis(ReadLabel());
        if (FindLabel(name) >= 0)
            FatalScriptError(SJ("エラー"), Format(SJ("ラベル*%sの多重定義です。").c_str(), name.c_str()));
        if (static_cast<int>(table.entries.size()) >= table.maxCount)
            FatalScriptError(SJ("エラー"), SJ("ラベルが最大数を超えました。"));
        SkipBlanks();
        if (s.Current() == '\n') ++s.position;
        table.entries.push_back({s.position, std::move(name)});
        Index().Add(static_cast<int>(table.entries.size()) - 1);
        scan = s.position;
    }
    s.position = 0;
}

void JumpToLabel(std::string_view name) {
    std::string lower = LowerCaseSjis(name);
    int index = FindLabel(lower);
    if (index < 0) FatalScriptError(SJ("ラベルエラー"), Format(SJ("ラベル*%sは存在しません").c_str(), lower.c_str()));
    Script().position = Labels().entries[static_cast<size_t>(index)].position;
    RecordLabel(lower);
}

std::string ReadLabel() {
    ScriptCursor& s = Script();
    char c = SkipBlanks();
    if (c == '*') {
        ++s.position;
        return ReadToken();
    }
    if (c == '"' || c == '$') {
        std::string value = ReadStrExpr();
        if (value.empty() || value[0] != '*')
            FatalScriptError(SJ("実行時エラー"), SJ("ラベル名を指定すべきところで文字列が代わりに指定されましたが、"
                                                   "文字列の先頭が*ではありません。"));
        return value.substr(1, kMaxLabelName);
    }
    FatalScriptError(SJ("構文エラー"), SJ("ラベル名が来るべきところにラベル名が来ませんでした。"));
}

// A file is passed once the position lies beyond the line feed that closes it; the lines
// before a file count up to and including that line feed.
ScriptPlace LocateScriptPosition(int32_t position) {
    const ScriptCursor& s = Script();
    const int32_t at = std::clamp(position, 0, s.length);
    int file = 0;
    while (file < kScriptFileCount - 1 && s.fileEnds[static_cast<size_t>(file)] < at) ++file;
    const int32_t newlines = LineFeedsBefore(s, at);
    const int32_t linesBeforeFile =
        file == 0 ? 0 : LineFeedsBefore(s, std::max(s.fileEnds[static_cast<size_t>(file - 1)], 0) + 1);
    return {file, newlines - linesBeforeFile + 1, newlines + 1};
}

void CountLinesTo(int32_t position, int32_t& outLine, int32_t& outColons) {
    const ScriptCursor& s = Script();
    const int32_t at = std::clamp(position, 0, s.length);
    const int32_t lines = LineFeedsBefore(s, at);
    int32_t colons = 0;
    for (int32_t i = at; i >= 0 && (i == at || s.At(i) != '\n'); --i)
        if (s.At(i) == ':') ++colons;
    outLine = lines;
    outColons = colons;
}

std::optional<int32_t> FindSavedPosition(int32_t line, int32_t colons) {
    if (line < 0 || colons < 0) return std::nullopt;
    const ScriptCursor& s = Script();
    if (static_cast<size_t>(line) >= s.lineStarts.size()) return std::nullopt;
    int32_t pos = s.lineStarts[static_cast<size_t>(line)];
    for (int32_t n = 0; n < colons; ++n) {
        while (s.At(pos) != ':') {
            if (s.At(pos) == '\0' || s.At(pos) == '\n') return std::nullopt;
            ++pos;
        }
        ++pos;
    }
    return pos;
}

}  // namespace zent
