/*
 * Finds the handler for each command word and runs it. RegisterCommands fills one table per
 * command group; DispatchCommand then tries Lua commands, the script's own commands, the common
 * table and the table for the current mode, in that order. Outside the definition block, a word
 * still unmatched is tried as a voice file name. Scene changes are noted along the way for the
 * save points.
 */
#include "host/interpreter/dispatcher.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "host/bridge/lua_bridge.h"
#include "host/interaction/program_dialogs.h"
#include "host/interpreter/call_stack.h"
#include "host/interpreter/debug_trace.h"
#include "host/interpreter/fatal_error.h"
#include "host/interpreter/save_game.h"
#include "host/interpreter/script_text.h"
#include "host/interpreter/sjis_text.h"
#include "host/interpreter/startup.h"
#include "host/sound/sound_services.h"
#include "host/sound/sound_settings.h"

namespace zent {
namespace {

// Together with std::equal_to<>, is_transparent lets a lookup take a string_view without building
// a std::string.
struct KeywordHash {
    using is_transparent = void;
    size_t operator()(std::string_view word) const { return std::hash<std::string_view>{}(word); }
};
struct Keyword {
    CommandHandler handler;
    CommandReach reach;
};
using KeywordTable = std::unordered_map<std::string, Keyword, KeywordHash, std::equal_to<>>;

struct KeywordGroups {
    // The value of a CommandGroup is the index here, so it must stay below 3.
    std::array<KeywordTable, 3> tables;
};

KeywordGroups& Groups() {
    static KeywordGroups groups;
    return groups;
}

KeywordTable& TableOf(CommandGroup group) { return Groups().tables[static_cast<size_t>(group)]; }

// Leaves `result` alone when the group lacks the word, so the caller can go on to the next group.
bool RunKeyword(CommandGroup group, std::string_view word, int& result) {
    const KeywordTable& table = TableOf(group);
    auto it = table.find(word);
    if (it == table.end()) return false;
    const bool scene = it->second.reach == CommandReach::Scene;
    // Before too: a handler may take a save point itself after changing the scene.
    if (scene) NoteSceneChange();
    result = it->second.handler();
    if (scene) NoteSceneChange();
    return true;
}

[[noreturn]] void UnknownCommand(std::string_view word) {
    FatalScriptError(SJ("構文エラー"), Format(SJ("不正な命令\"%s\"です。").c_str(), std::string(word).c_str()));
}

bool RunUserCommand(const std::string& word) {
    const std::vector<std::string>& names = Dispatcher().userCommands;
    // The comparison is exact, so upper and lower case differ here, unlike in the voice forms.
    if (std::find(names.begin(), names.end(), word) == names.end()) return false;
    CallSubroutine(Script().position, word, "defsub文のせいでスタックが溢れました。");
    return true;
}

// Only the word is folded to lower case, so `prefix` must be given in lower case: "DV01" matches
// "dv".
bool StartsWithIgnoringCase(std::string_view word, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i) {
        if (i >= word.size()) return false;
        char c = word[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != prefix[i]) return false;
    }
    return true;
}

// Words that match no game keyword may name a voice file: v<name>, dv<name>, mv<name>.
void RunVoiceForm(std::string_view word) {
    if (StartsWithIgnoringCase(word, "v")) {
        WavePlay(Format("voice\\%s.wav", std::string(word.substr(1)).c_str()), false);
        // VoiceHasEnded reads this flag in automatic mode. The dv form needs none, because the
        // voice channel itself is asked.
        Voices().waveVoicePlaying = true;
    } else if (StartsWithIgnoringCase(word, "dv") && !SoundPrefs().dvVoiceFormOff) {
        DWavePlay(kVoiceChannel, Format("voice\\%s.wav", std::string(word.substr(2)).c_str()), false);
    } else if (StartsWithIgnoringCase(word, "mv")) {
        PlayVoiceAsMusic(Format("voice\\%s.mp3", std::string(word.substr(2)).c_str()));
        Voices().mp3VoicePlaying = true;
    } else {
        UnknownCommand(word);
    }
}

}  // namespace

namespace detail {
DispatcherState gDispatcherState;
}  // namespace detail

// All rows of one call share one reach; Scene makes RunKeyword note a scene change around the
// handler.
void RegisterCommands(CommandGroup group, std::span<const CommandRow> rows, CommandReach reach) {
    KeywordTable& table = TableOf(group);
    for (const CommandRow& row : rows) table[row.keyword] = {row.handler, reach};
}

int DispatchCommand(const std::string& word, bool defineMode) {
    DispatcherState& state = Dispatcher();
    if (state.resetRequested) {
        // Cleared before the reset, which takes the place of this command: the word is dropped.
        state.resetRequested = false;
        ResetGame();
        return 0;
    }
    if (DebugTrace().commandLog || DebugWindowOpen()) TraceCommand(word);
    state.currentWord = word;
    std::string_view builtin = word;
    if (!word.empty() && word[0] == '_') {
        // An underscore reaches the built-in command behind a replacement: "_wait" looks up "wait"
        // and passes over Lua and the script's own commands.
        builtin.remove_prefix(1);
    } else {
        if (IsLuaBound() && CallLuaCommand(word)) {
            // A Lua command has no row and so no reach; it counts as a scene change whenever it
            // ran.
            NoteSceneChange();
            return 0;
        }
        if (RunUserCommand(word)) return 0;
    }
    int result = 0;
    if (RunKeyword(CommandGroup::Common, builtin, result)) return result;
    if (defineMode) {
        // In the definition block an unmatched word is an error; game commands and voice forms are
        // not tried.
        if (!RunKeyword(CommandGroup::Define, builtin, result)) UnknownCommand(builtin);
        return result;
    }
    if (RunKeyword(CommandGroup::Game, builtin, result)) return result;
    NoteSceneChange();
    RunVoiceForm(builtin);
    return 0;
}

}  // namespace zent
