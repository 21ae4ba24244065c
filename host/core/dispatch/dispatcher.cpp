#include "host/core/dispatch/dispatcher.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/dispatch/lua_calls.h"
#include "host/core/dispatch/scene_marks.h"
#include "host/core/dispatch/trace_switch.h"
#include "host/core/engine/engine_hooks.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/call_stack.h"
#include "host/core/script/readers.h"
#include "host/core/script/script_text.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

// Keywords by open addressing under a short byte hash: every statement looks its word up, so
// a lookup is a few compares in neighbouring slots. Kept at most half full.
class KeywordTable {
public:
    void Set(std::string_view word, Keyword keyword) {
        if (slots_.empty()) Grow();
        if (Slot& slot = slots_[IndexOf(word)]; slot.keyword.handler) {
            slot.keyword = keyword;
            return;
        }
        if (2 * (count_ + 1) > slots_.size()) Grow();
        slots_[IndexOf(word)] = {std::string(word), keyword};
        ++count_;
    }

    // A null handler for a word that is no keyword here.
    Keyword Find(std::string_view word) const { return slots_.empty() ? Keyword{} : slots_[IndexOf(word)].keyword; }

    std::vector<std::string> Words() const {
        std::vector<std::string> words;
        for (const Slot& slot : slots_)
            if (slot.keyword.handler) words.push_back(slot.word);
        return words;
    }

private:
    struct Slot {
        std::string word;
        Keyword keyword;  // null handler: empty
    };

    static size_t Hash(std::string_view word) {
        uint64_t hash = 14695981039346656037u;
        for (char c : word) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211u;
        return static_cast<size_t>(hash ^ hash >> 29);
    }

    // Byte by byte: keywords are a few bytes long, shorter than a call to memcmp costs.
    static bool SameWord(const std::string& a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < b.size(); ++i)
            if (a[i] != b[i]) return false;
        return true;
    }

    // The word's slot, or the empty one where it would go; there is always an empty one.
    size_t IndexOf(std::string_view word) const {
        const size_t mask = slots_.size() - 1;
        size_t i = Hash(word) & mask;
        while (slots_[i].keyword.handler && !SameWord(slots_[i].word, word)) i = (i + 1) & mask;
        return i;
    }

    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(std::max<size_t>(64, 2 * old.size()), Slot{});
        for (Slot& slot : old)
            if (slot.keyword.handler) slots_[IndexOf(slot.word)] = std::move(slot);
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
};

struct KeywordGroups {
    std::array<KeywordTable, 3> tables;
};

// At namespace scope so that the lookup of every statement pays no first-use check; the
// tables start empty (constant-initialised) and are filled when the commands register.
KeywordGroups gKeywordGroups;

KeywordGroups& Groups() { return gKeywordGroups; }

KeywordTable& TableOf(CommandGroup group) { return Groups().tables[static_cast<size_t>(group)]; }

// The memo, filled again when a command was registered since it was filled.
const KeywordMemo& Refreshed(KeywordMemo& memo, std::string_view word) {
    const KeywordGroups& groups = Groups();
    const uint32_t registrations = Dispatcher().keywordRegistrations;
    if (memo.registration == registrations) return memo;
    for (size_t i = 0; i < groups.tables.size(); ++i) memo.groups[i] = groups.tables[i].Find(word);
    memo.registration = registrations;
    return memo;
}

[[noreturn]] void UnknownCommand(std::string_view word) {
    FatalScriptError(SJ("構文エラー"), Format(SJ("不正な命令\"%s\"です。").c_str(), std::string(word).c_str()));
}

// A set-up command met after `game`: the author needs to hear where it belongs, not that the
// engine knows no such word.
[[noreturn]] void DefinitionCommandInGame(std::string_view word) {
    FatalScriptError(SJ("定義ブロックエラー"),
                     Format(SJ("%sは定義ブロック（*defineからgameまで）でしか使えない命令です。").c_str(),
                            std::string(word).c_str()));
}

bool RunUserCommand(std::string_view word) {
    const std::vector<std::string>& names = Dispatcher().userCommands;
    if (names.empty() || std::find(names.begin(), names.end(), word) == names.end()) return false;
    CallSubroutine(Script().position, word, "defsub文のせいでスタックが溢れました。");
    return true;
}

// A record for the statement at the read position, whose word is `word` and ends there; the
// memo to fill, or null for a statement that is not recorded.
KeywordMemo* Record(int32_t stepStart, int32_t statement, std::string_view word) {
    RecordedStatement fresh;
    if (!detail::gRecordedStatements.Keeps(stepStart) || word.size() > fresh.bytes.size()) return nullptr;
    fresh.statement = statement;
    fresh.wordEnd = Script().position;
    fresh.lineStart = BeginsLine(statement);
    fresh.length = static_cast<uint8_t>(word.size());
    word.copy(fresh.bytes.data(), word.size());
    RecordedStatement& recorded = detail::gRecordedStatements.Take(stepStart);
    recorded = fresh;
    return &recorded.keywords;
}

}  // namespace

namespace detail {
DispatcherState gDispatcherState;
DecodedPieces<RecordedStatement, 4096> gRecordedStatements;
}  // namespace detail

void RegisterCommands(CommandGroup group, std::span<const CommandRow> rows, CommandReach reach) {
    KeywordTable& table = TableOf(group);
    for (const CommandRow& row : rows) table.Set(row.keyword, {row.handler, reach});
    ++Dispatcher().keywordRegistrations;
}

std::vector<std::string> RegisteredKeywords(CommandGroup group) { return TableOf(group).Words(); }

int DispatchCommand(std::string_view word, bool defineMode, KeywordMemo* memo) {
    DispatcherState& state = Dispatcher();
    if (state.resetRequested) {
        state.resetRequested = false;
        Hooks().resetGame();
        return 0;
    }
    if (TraceOn()) TraceCommand(word);
    const detail::CurrentWordScope scope(word);
    const bool builtinOnly = !word.empty() && word[0] == '_';
    const std::string_view builtin = word.substr(builtinOnly ? 1 : 0);
    if (!builtinOnly) {
        if (IsLuaBound() && Lua().command(word)) {
            NoteSceneChange();
            return 0;
        }
        if (RunUserCommand(word)) return 0;
    }
    // Nothing has run since the word was read, so the memo is still the statement's.
    KeywordMemo looked;
    const KeywordMemo& found = Refreshed(memo ? *memo : looked, builtin);
    const Keyword keyword = detail::MemoKeyword(found, defineMode);
    if (keyword.handler) return detail::RunKeyword(keyword);
    if (defineMode) UnknownCommand(builtin);
    if (found.groups[static_cast<size_t>(CommandGroup::Define)].handler) DefinitionCommandInGame(builtin);
    NoteSceneChange();
    if (!Hooks().fallbackWord(builtin)) UnknownCommand(builtin);
    return 0;
}

void RunCommandStatement(int32_t stepStart, int32_t statement, bool defineMode) {
    const bool found = Script().position == statement;
    const std::string word = ReadToken();
    DispatchCommand(word, defineMode, found ? Record(stepStart, statement, word) : nullptr);
}

}  // namespace zent
