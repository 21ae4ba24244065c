/*
 * Finds the script, joins its files into one text and keeps the label table over it. LoadScript
 * picks the source, installs the text, applies the settings of its first line and only then sizes
 * the tables from them. BuildLabelTable must run afterwards, since LoadScript leaves the label
 * table empty; jumps then go through the hash index. Positions are byte offsets into the joined
 * text, and the functions at the end turn them into file and line numbers, or into a line and
 * colon count and back.
 */
#include "host/interpreter/script_text.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string_view>

#include "host/bridge/lua_bridge.h"
#include "host/interpreter/app_context.h"
#include "host/interpreter/fatal_error.h"
#include "host/interpreter/interpreter.h"
#include "host/interpreter/name_logs.h"
#include "host/interpreter/readers.h"
#include "host/interpreter/sjis_text.h"
#include "host/interpreter/variables.h"
#include "platform/system/codepage.h"
#include "platform/system/files.h"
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
// list nodes spread over the heap. Kept at most half full.
class LabelIndex {
public:
    void Clear() {
        slots_.clear();
        used_ = 0;
    }

    // Returns the entry's index, or -1 when the name is absent. Probing runs from the hash's slot
    // to the first free one; the loop ends because at least half of the slots are free. The stored
    // hash is compared first, so most other names are passed without a string comparison.
    int Find(std::string_view name) const {
        if (slots_.empty()) return -1;
        const uint64_t hash = Hash(name);
        for (size_t i = hash & Mask();; i = (i + 1) & Mask()) {
            const Slot& slot = slots_[i];
            if (slot.entry < 0) return -1;
            if (slot.hash == hash && Labels().entries[static_cast<size_t>(slot.entry)].name == name) return slot.entry;
        }
    }

    // Adds the entry at `index` of the label table, whose name is not in the index yet.
    void Add(int index) {
        // A table of 64 slots takes 32 names; for the 33rd, 2 * 33 = 66 exceeds 64 and it grows to
        // 128. The first name makes the initial 64.
        if (2 * (used_ + 1) > slots_.size()) Grow();
        // The name is read from the label table, so the entry must already be there.
        Place({Hash(Labels().entries[static_cast<size_t>(index)].name), index});
        ++used_;
    }

private:
    struct Slot {
        uint64_t hash = 0;
        int32_t entry = -1;
    };

    static uint64_t Hash(std::string_view name) { return std::hash<std::string_view>{}(name); }
    // Replaces a modulus, which works only while the size is a power of two; Grow keeps to 64,
    // 128, 256 and so on.
    size_t Mask() const { return slots_.size() - 1; }

    void Place(const Slot& slot) {
        size_t i = slot.hash & Mask();
        while (slots_[i].entry >= 0) i = (i + 1) & Mask();
        slots_[i] = slot;
    }

    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(std::max<size_t>(64, 2 * old.size()), Slot{});
        // The mask has changed, so each slot needs a new place; the stored hash saves reading the
        // names again.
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

std::string Descramble(const std::string& bytes, unsigned char key) {
    std::string out = bytes;
    // XOR with the same key undoes itself, so each byte is restored on its own.
    for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) ^ key);
    return out;
}

// Text mode as scripts were written for: CR LF becomes LF and a Ctrl-Z ends the file. The
// text is appended to `out` a stretch between two CRs at a time.
void AppendFromTextMode(std::string_view bytes, std::string& out) {
    const size_t end = std::min(bytes.find('\x1A'), bytes.size());
    size_t from = 0;
    while (from < end) {
        const size_t cr = std::min(bytes.find('\r', from), end);
        // In "ab\r\ncd" the CR at 2 is left out: "ab" is appended, then "\ncd" from 3 on. A CR
        // without LF behind it is kept.
        const bool dropped = cr + 1 < bytes.size() && bytes[cr + 1] == '\n';
        out.append(bytes.data() + from, (dropped || cr == end ? cr : cr + 1) - from);
        from = cr + 1;
    }
}

// With every end but the last at 0, the first byte LocateScriptPosition counts already moves it on
// to the last file.
void ContainerFileEnds(ScriptCursor& s) {
    s.fileEnds.fill(0);
    s.fileEnds[kScriptFileCount - 1] = kContainerLastFileEnd;
}

std::string JoinZatContainer(ScriptCursor& s) {
    ContainerFileEnds(s);
    s.containerName = "zentipt.zat";
    return Descramble(platform::ReadWholeFile("zentipt.zat").value_or(""), kZatScramble) + "\n";
}

std::string JoinDatContainer(ScriptCursor& s) {
    ContainerFileEnds(s);
    s.containerName = "zentipt.dat";
    std::string joined = Descramble(platform::ReadWholeFile("zentipt.dat").value_or(""), kDatScramble) + "\n";
    for (int i = 0; i < kScriptFileCount; ++i) {
        std::optional<std::string> part = platform::ReadWholeFile(Format("%02d.np", i));
        // Missing parts are skipped. Each part is descrambled alone and closed with a line break,
        // so its last line cannot run into the next part.
        if (part) joined += Descramble(*part, kDatScramble) + "\n";
    }
    return joined;
}

std::string JoinTextFiles(ScriptCursor& s, bool& anyText) {
    std::string joined;
    anyText = false;
    s.containerName.clear();
    for (int i = 0; i < kScriptFileCount; ++i) {
        std::string name = Format("%d.txt", i);
        // Below 10 both spellings count, and "3.txt" wins over "03.txt".
        if (!platform::FileExists(name) && i < 10) name = Format("0%d.txt", i);
        if (std::optional<std::string> bytes = platform::ReadWholeFile(name)) {
            const size_t before = joined.size();
            AppendFromTextMode(*bytes, joined);
            // Judged by growth, so files that exist but are empty do not count as a script.
            anyText = anyText || joined.size() != before;
        }
        // Taken before the separator and also for missing files. After a file of 10 bytes the end
        // is 10, the line break sits at 10 and the next file starts at 11.
        s.fileEnds[i] = static_cast<int32_t>(joined.size());
        joined += '\n';
    }
    return joined;
}

void InstallText(ScriptCursor& s, std::string joined) {
    s.length = static_cast<int32_t>(joined.size());
    s.appendLimit = s.length + 512;
    // The zero fill puts a '\0' right behind the text, where the scans below stop.
    s.text.assign(joined.size() + 1 + kScriptAppendSpare, '\0');
    std::copy(joined.begin(), joined.end(), s.text.begin());
    // Statements decoded so far belong to the text just replaced.
    ForgetDecodedStatements();
    s.position = 0;
    s.statementStart = 0;
    s.leaveDefinition = false;
}

std::string FirstLineOfLuaStartScript() {
    std::string text = ReadLuaStartScript().value_or("");
    size_t end = text.find('\n');
    std::string line = text.substr(0, end == std::string::npos ? text.size() : end);
    return line.substr(0, 99);
}

// Reads the decimal number at `p` (at most what fits a long), advancing `p`.
long ReadDecimal(const char*& p) {
    long value = 0;
    // Without a digit the result is 0 and `p` does not move.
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
    // Before the window exists only the numbers are set.
    if (platform::MainWindowExists()) platform::ResizeMainWindow(width, height);
}

bool SetGlobalBorder(long border, FirstLineError& error) {
    // With a variable count of 4096 the highest border is 4094. On failure the old border stands.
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

// Reads letters of either case, each followed by its number, up to the line's end; other
// characters are skipped. "V5000S1024,768L2000" sets 5000 variables, a 1024 by 768 screen and 2000
// labels.
bool ApplySettingList(const char* p, FirstLineError& error) {
    for (; *p && *p != '\n'; ) {
        char letter = static_cast<char>(*p >= 'a' && *p <= 'z' ? *p - 32 : *p);
        ++p;
        if (letter == 'G') {
            // Checked against the variable count known so far, so a V that makes room for a high
            // border must stand before the G.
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
    // The index refers to entries by number, so both are emptied together.
    Index().Clear();
}

void ApplyFirstLine(const ScriptCursor& s) {
    // The settings never read past the end of the first line that is not blank.
    const std::string_view text(s.Data(), static_cast<size_t>(s.length));
    // Blank lines in front stay in `line` and are skipped by ApplyFirstLineSettings. In a wholly
    // blank text the start is clamped to the length, and the whole text is taken.
    const size_t start = std::min(text.find_first_not_of(" \t\r\n"), text.size());
    std::string line = s.luaOnly ? FirstLineOfLuaStartScript() : std::string(text.substr(0, text.find('\n', start)));
    FirstLineError error;
    if (!ApplyFirstLineSettings(line, s.luaOnly, error)) FatalStartupError(error.caption, error.message);
}

}  // namespace

// Replaces the text alone: limits, file ends and the label table stay, so the stored label
// positions fit the new text only after BuildLabelTable.
void InstallScriptText(std::string joined) { InstallText(Script(), std::move(joined)); }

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
        // Second bytes are left alone, since they may have the value of a capital letter; changing
        // one would give another character and could make two labels equal.
        if (platform::IsSjisLeadByte(c) && i + 1 < out.size()) ++i;
        else if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
    }
    return out;
}

// Settings are optional: a line without the marker or a known keyword returns true and changes
// nothing. False comes only with `error` filled in.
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
        // Each mode keyword has seven characters and ",value" six, so ";mode800,value200" gives
        // 800 by 600 and a border of 200.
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
    // Only file 0 decides: where it exists the containers are ignored, while "1.txt" alone does
    // not keep a container from being used.
    bool hasNumberedStart = platform::FileExists("0.txt") || platform::FileExists("00.txt");
    std::string joined;
    if (!hasNumberedStart && platform::FileExists("zentipt.zat")) {
        joined = JoinZatContainer(s);
    } else if (!hasNumberedStart && platform::FileExists("zentipt.dat")) {
        joined = JoinDatContainer(s);
    } else {
        bool anyText = false;
        joined = JoinTextFiles(s, anyText);
        if (!anyText) {
            if (!IsLuaBound()) {
                // Installed so that the cursor holds an empty text, not an earlier one, when the
                // error is raised.
                InstallText(s, std::string());
                FatalScriptError(SJ("エラー"), SJ("スクリプトファイルが見つかりません。"));
            }
            joined = std::string(kLuaBootstrapScript);
            s.luaOnly = true;
        }
    }
    InstallText(s, std::move(joined));
    ApplyFirstLine(s);
    AllocateScriptTables();
}

// The name must already be in lower case, as BuildLabelTable stores it.
int FindLabel(std::string_view lowerName) {
    return Index().Find(lowerName);
}

void BuildLabelTable() {
    ScriptCursor& s = Script();
    LabelTable& table = Labels();
    table.entries.clear();
    Index().Clear();
    int32_t scan = 0;
    while (true) {
        char c = s.At(scan);
        if (c == '\0') break;
        if (c == ' ' || c == '\t' || c == '\n') {
            ++scan;
            continue;
        }
        // A line whose first character after blanks is not a star is skipped whole, so a star
        // further along it defines nothing.
        if (c != '*') {
            while (s.At(scan) != '\n' && s.At(scan) != '\0') ++scan;
            continue;
        }
        // ReadLabel works on the shared cursor, so the scan lends it its position and the cursor
        // is put back to 0 at the end.
        s.position = scan;
        std::string name = LowerCaseSjis(ReadLabel());
        if (FindLabel(name) >= 0)
            FatalScriptError(SJ("エラー"), Format(SJ("ラベル*%sの多重定義です。").c_str(), name.c_str()));
        if (static_cast<int>(table.entries.size()) >= table.maxCount)
            FatalScriptError(SJ("エラー"), SJ("ラベルが最大数を超えました。"));
        SkipBlanks();
        // A jump lands behind the label's line break: for "*a\nprint" the stored position is 3.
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
    // Reached only when the label exists, so an unknown name neither moves the cursor nor enters
    // the log.
    Script().position = Labels().entries[static_cast<size_t>(index)].position;
    RecordLabel(lower);
}

std::string ReadLabel() {
    ScriptCursor& s = Script();
    char c = SkipBlanks();
    if (c == '*') {
        ++s.position;
        // The name comes back without its star and in the script's own case; callers lower it
        // before a lookup.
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

// Returns the file number, the line within that file and the line in the joined text, both lines
// counted from 1. It counts from the start of the text on each call.
ScriptPlace LocateScriptPosition(int32_t position) {
    const ScriptCursor& s = Script();
    int file = 0;
    int32_t newlines = 0;
    int32_t linesBeforeFile = 0;
    for (int32_t i = 0; i < position; ++i) {
        if (s.At(i) == '\n') ++newlines;
        // A loop, not a single step, because in a container all ends but the last are 0.
        while (file < kScriptFileCount - 1 && i >= s.fileEnds[static_cast<size_t>(file)]) {
            ++file;
            linesBeforeFile = newlines;
        }
    }
    return {file, newlines - linesBeforeFile + 1, newlines + 1};
}

void CountLinesTo(int32_t position, int32_t& outLine, int32_t& outColons) {
    const ScriptCursor& s = Script();
    const int32_t at = std::clamp(position, 0, s.length);
    int32_t lines = 0;
    for (int32_t i = 0; i < at; ++i)
        if (s.At(i) == '\n') ++lines;
    int32_t colons = 0;
    for (int32_t i = at; i >= 0 && (i == at || s.At(i) != '\n'); --i)
        if (s.At(i) == ':') ++colons;
    outLine = lines;
    outColons = colons;
}

std::optional<int32_t> FindSavedPosition(int32_t line, int32_t colons) {
    if (line < 0 || colons < 0) return std::nullopt;
    const ScriptCursor& s = Script();
    int32_t pos = 0;
    for (int32_t n = 0; n < line; ++n) {
        while (s.At(pos) != '\n') {
            if (s.At(pos) == '\0') return std::nullopt;
            ++pos;
        }
        ++pos;
    }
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
