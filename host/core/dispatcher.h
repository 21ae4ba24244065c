#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/decoded_pieces.h"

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

// Reads the command word at the read position and runs it, recording the statement for the
// step that began at `stepStart`; an error leaves the record as it was.
void RunCommandStatement(int32_t stepStart, bool defineMode);
// Runs the command of a recorded statement, whose step is at its statement.
void RunRecordedCommand(RecordedStatement& recorded, bool defineMode);

struct DispatcherState {
    bool resetRequested = false;
    bool returnRequested = false;  // a handler asks the interpreter loop to return
    // The word being dispatched, for messages while its command runs (its owner, the
    // statement's decoded slot or the caller, keeps it that long).
    std::string_view currentWord;
    std::vector<std::string> userCommands;  // defsub names in order of definition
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

}  // namespace zent
