#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace zent
