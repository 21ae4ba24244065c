#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/dispatch/lua_calls.h"
#include "host/core/dispatch/scene_marks.h"
#include "host/core/dispatch/trace_switch.h"
#include "host/core/script/decoded_pieces.h"

namespace zent {

// A command handler reads its own arguments at the read position.
using CommandHandler = int (*)();

struct CommandRow {
    const char* keyword;
    CommandHandler handler;
};

enum class CommandGroup { Common, Define, Game };

// What a command may change: only variables, the call stack and the read position, or more.
// Save points copy the scene again only after a command of the second kind.
enum class CommandReach { ScriptState, Scene };

// Fills the keyword tables of every command family (called once at start-up).
void RegisterAllCommands();

// Each command family contributes its rows to one group; the dispatcher only looks words up.
void RegisterCommands(CommandGroup group, std::span<const CommandRow> rows,
                      CommandReach reach = CommandReach::Scene);

// The keywords registered in a group, in no particular order.
std::vector<std::string> RegisteredKeywords(CommandGroup group);

struct Keyword {
    CommandHandler handler = nullptr;  // null: no keyword
    CommandReach reach{};
};

// What a statement's word names in each group, kept with the statement so that a statement
// read again looks nothing up; it holds while no command has been registered since.
struct KeywordMemo {
    uint32_t registration = 0;  // the registrations counted when it was filled; 0: empty
    std::array<Keyword, 3> groups{};
};

// `memo`, when given, belongs to the statement whose word this is. The word must stay in place
// while its command runs.
int DispatchCommand(std::string_view word, bool defineMode, KeywordMemo* memo = nullptr);

// A command statement run before, kept by the position its step began at, so that a loop
// steps over the separators before it, reads its word and looks the word up once. The word's
// bytes are held in the record itself: the dispatcher names the word while its command runs,
// and a record taken again meanwhile must not free what it points at. Longer words (a rare
// subroutine or voice name) are read every time.
struct RecordedStatement {
    int32_t statement = 0;  // where the statement begins, behind the separators of its step
    int32_t wordEnd = 0;    // behind the word and its blanks
    bool lineStart = false;  // the statement begins its line
    uint8_t length = 0;
    std::array<char, 31> bytes{};
    KeywordMemo keywords;

    std::string_view Word() const { return {bytes.data(), length}; }
};

// Reads the command word at the read position and runs it. Where the step that began at
// `stepStart` found it, at `statement`, it is recorded first: an error in the command raises
// the same error on every pass.
void RunCommandStatement(int32_t stepStart, int32_t statement, bool defineMode);

struct DispatcherState {
    bool resetRequested = false;
    bool returnRequested = false;  // a handler asks the interpreter loop to return
    // The word being dispatched, for messages while its command runs (its owner, the
    // statement's record or the caller, keeps it that long).
    std::string_view currentWord;
    std::vector<std::string> userCommands;  // defsub names in order of definition
    uint32_t keywordRegistrations = 0;      // counted on every registration, see KeywordMemo
};

// Read on every statement, so the accessor is inline.
namespace detail {
extern DispatcherState gDispatcherState;
}  // namespace detail
inline DispatcherState& Dispatcher() { return detail::gDispatcherState; }

// Asked before every step, so the lookup is inline.
namespace detail {
extern DecodedPieces<RecordedStatement, 4096> gRecordedStatements;
}  // namespace detail
// The command statement the step at `stepStart` found in today's text before, or null.
inline RecordedStatement* FindRecordedStatement(int32_t stepStart) {
    return detail::gRecordedStatements.Find(stepStart);
}

// A recorded statement's command runs inline in the step that found it: the loop of a script
// spends most of its time here.
namespace detail {
// The keyword a memo names where the mode looks: the common group first, then the definition
// block's or the game's.
inline const Keyword& MemoKeyword(const KeywordMemo& memo, bool defineMode) {
    const Keyword& common = memo.groups[static_cast<size_t>(CommandGroup::Common)];
    return common.handler ? common : memo.groups[static_cast<size_t>(defineMode ? CommandGroup::Define : CommandGroup::Game)];
}

// The keyword a statement's memo names when nothing else may claim its word first: no reset
// pending, no trace to write, neither Lua nor a defsub name to ask; null otherwise, and for a
// word that names no keyword.
inline const Keyword* PlainKeyword(const KeywordMemo& memo, std::string_view word, bool defineMode) {
    const DispatcherState& state = Dispatcher();
    if (memo.registration != state.keywordRegistrations || state.resetRequested || TraceOn()) return nullptr;
    if ((IsLuaBound() || !state.userCommands.empty()) && word[0] != '_') return nullptr;
    const Keyword& keyword = MemoKeyword(memo, defineMode);
    return keyword.handler ? &keyword : nullptr;
}

// A command that a plug-in dispatches while another runs names its own word, and the outer
// command's word is named again when it is done.
class CurrentWordScope {
public:
    explicit CurrentWordScope(std::string_view word) : outer_(Dispatcher().currentWord) {
        Dispatcher().currentWord = word;
    }
    ~CurrentWordScope() { Dispatcher().currentWord = outer_; }
    CurrentWordScope(const CurrentWordScope&) = delete;
    CurrentWordScope& operator=(const CurrentWordScope&) = delete;

private:
    std::string_view outer_;
};

inline int RunKeyword(const Keyword& keyword) {
    const bool scene = keyword.reach == CommandReach::Scene;
    // Before too: a handler may take a save point itself after changing the scene.
    if (scene) NoteSceneChange();
    const int result = keyword.handler();
    if (scene) NoteSceneChange();
    return result;
}
}  // namespace detail

// Runs the command of a recorded statement, whose step is at its statement.
inline void RunRecordedCommand(RecordedStatement& recorded, bool defineMode) {
    Script().position = recorded.wordEnd;
    const std::string_view word = recorded.Word();
    if (const Keyword* keyword = detail::PlainKeyword(recorded.keywords, word, defineMode)) {
        const detail::CurrentWordScope scope(word);
        detail::RunKeyword(*keyword);
        return;
    }
    DispatchCommand(word, defineMode, &recorded.keywords);
}

}  // namespace zent
