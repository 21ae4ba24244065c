#pragma once
#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zent {

// Spare bytes behind the joined text where a host export may append one command.
constexpr int kScriptAppendSpare = 2048;
constexpr int kScriptFileCount = 100;
// The joined text, its terminator and the spare bytes behind it are reached by 32-bit offsets.
constexpr int64_t kLargestScriptText = INT32_MAX - 1 - kScriptAppendSpare;

// The whole scenario as one NUL-terminated text and the interpreter's single read position.
struct ScriptCursor {
    std::string text;  // length bytes, NUL, then spare bytes (all NUL)
    int32_t length = 0;
    int32_t appendLimit = 0;
    int32_t position = 0;
    int32_t execCallerPosition = -1;  // while a host export runs a command: the caller's position
    bool leaveDefinition = false;
    std::array<int32_t, kScriptFileCount> fileEnds{};  // offset of the newline closing file i
    int32_t statementStart = 0;  // where the statement under way began
    std::string containerName;  // the scrambled container the text came from, or empty
    bool luaOnly = false;
    uint64_t edition = 1;  // counted on by every change of the text, see DecodedPieces
    // Where each line of the text starts, made with the text: no change of the text ever adds
    // or removes a line feed, so save points are placed without counting lines from the top.
    std::vector<int32_t> lineStarts;
    // The starts of the lines that may hold a label (see MayBeginLabelLine), made with the text.
    std::vector<int32_t> labelLines;
    // Where a 【 of a tag was rewritten to "[[", in order: that "[[" is still the tag when the
    // line is read again, though a "[[" in text is none.
    std::vector<int32_t> rewrittenTags;

    bool FromTextFiles() const { return containerName.empty(); }

    char At(int32_t pos) const { return text[static_cast<size_t>(pos)]; }
    char Current() const { return text[static_cast<size_t>(position)]; }
    const char* Data() const { return text.data(); }
};

// Read on every statement, so the accessor is inline.
namespace detail {
extern ScriptCursor gScriptCursor;
}  // namespace detail
inline ScriptCursor& Script() { return detail::gScriptCursor; }

// Whatever was decoded from the text before is read again: called by every change of the text.
inline void ForgetDecodedStatements() { ++Script().edition; }

// A position at the start of the text or behind a line feed.
inline bool BeginsLine(int32_t position) { return position == 0 || Script().At(position - 1) == '\n'; }

struct LabelEntry {
    int32_t position;
    std::string name;  // lower case, without '*'
};

struct LabelTable {
    std::vector<LabelEntry> entries;
    int maxCount = 10000;
};

LabelTable& Labels();

// Settings the first script line may change; restored at every start-up pass.
struct ScriptLimits {
    int variableCount = 4096;
    int globalBorder = 200;
    int maxLabels = 10000;
};

ScriptLimits& Limits();

void LoadScript();
// Installs a joined text as the script (read position 0); file boundaries are left as they are.
void InstallScriptText(std::string joined);
void BuildLabelTable();
void JumpToLabel(std::string_view name);
// A label argument at the read position: the name without '*' (at most 255 bytes).
std::string ReadLabel();
// Where a position lies: the script file that holds it and the line within that file, and the
// line within the whole joined text, both counted from 1.
struct ScriptPlace {
    int file = 0;
    int32_t line = 1;
    int32_t textLine = 1;
};
ScriptPlace LocateScriptPosition(int32_t position);

// Where a save point lies, in a form that outlives edits elsewhere in the text: the newlines
// before `position`, and the ':' characters from `position` (itself included) back to the
// start of its line.
void CountLinesTo(int32_t position, int32_t& outLine, int32_t& outColons);
// The position after `colons` ':' characters of line `line`, or nothing when the text has no
// such line or the line no such ':'.
std::optional<int32_t> FindSavedPosition(int32_t line, int32_t colons);
// The index of the label or -1.
int FindLabel(std::string_view lowerName);

// The built-in script that hands the game to Lua when a folder holds no script files.
inline constexpr std::string_view kLuaBootstrapScript = "*define\ndeletemenu\nluasub main\ngame\n*start\nmain\n";

// Reads the settings of the first line (already known to start with the marker) into Limits()
// and Screen(); returns false with `error` set for a malformed line.
struct FirstLineError {
    std::string caption;
    std::string message;
};
bool ApplyFirstLineSettings(std::string_view line, bool luaOnly, FirstLineError& error);

// Lower-cases ASCII letters only, stepping over both bytes of each two-byte character.
std::string LowerCaseSjis(std::string_view text);

}  // namespace zent
