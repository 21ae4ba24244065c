/*
 * Runs one '|'-separated script command against the sound manager. ExecuteCommand cuts off the
 * keyword, upper-cases it, looks it up in kCommands and passes the remaining text to that row's
 * function. The function takes its fields from left to right through Arguments, and taking a field
 * removes it from the text, so the order of those calls is the command's field order. The wait
 * commands stay in a loop that pumps the host's messages between checks of the sound.
 */
#include "audio/command_language.h"

#include <cstring>
#include <span>

#include "audio/saved_state.h"
#include "audio/text_numbers.h"
#include "include/zent/plugin_entries.h"

namespace zentrel {
namespace {

// A trail byte can have the value of an ASCII letter: in 0x83 0x61 the second byte equals 'a', and
// changing it would turn the pair into another character.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The arguments of one command, taken field by field.
class Arguments {
public:
    explicit Arguments(std::string rest) : rest_(std::move(rest)) {}
    // Once the text is used up this gives empty strings, so a missing field reads as an empty one
    // and a missing mode means automatic.
    std::string Text() {
        std::string token;
        NextToken(token, rest_);
        return token;
    }
    int Number() { return ParseLenientInt(Text()); }
    int Mode() { return ParseLoadMode(Text()); }

private:
    std::string rest_;
};

// "!" asks for a fresh name, handed back in the text result before anything can fail.
std::string NameForLoad(CommandContext& context, std::string name) {
    if (name != "!") return name;
    context.manager.MakeUniqueName(name);
    // The copy includes the closing zero: a generated name has 34 characters, so 35 bytes are
    // written.
    if (context.text) std::memcpy(context.text, name.c_str(), std::min<size_t>(name.size() + 1, ZENT_RETURN_TEXT_SIZE));
    return name;
}

// Pumps the host's messages until the sound ends or the host is closing.
void WaitWhilePlaying(CommandContext& context, const std::string& name) {
    // A name that is gone counts as not playing, so the wait also ends when the worker erases a
    // play-once sound. Without a message pump it returns at once rather than block the host.
    while (context.manager.IsPlaying(name)) {
        if (!context.doEvents || context.doEvents() != 0) return;
    }
}

enum class PlayStep { Once, Loop };

// LOAD, then volume, pan and play; a sound that loaded but failed a later step is freed.
bool LoadAndPlay(CommandContext& context, Arguments& args, PlayStep step, std::string& nameOut) {
    CResourceManager& manager = context.manager;
    const std::string name = NameForLoad(context, args.Text());
    const std::string file = args.Text();
    const int mode = args.Mode();
    // Declarators are evaluated from left to right, so the fields are volume, pan and fade time in
    // that order.
    const int volume = args.Number(), pan = args.Number(), ms = args.Number();
    if (!manager.Load(name, file, mode)) return false;
    // The volume goes in before play because a fade-in takes the buffer's current level as its
    // goal: 8000 sets -2000, and the fade then rises from -10000 to -2000.
    const bool played = manager.SetVolume(name, volume, 0) && manager.SetPan(name, pan, 0) &&
                        (step == PlayStep::Loop ? manager.PlayLoop(name, ms) : manager.PlayFree(name, ms));
    if (!played) manager.Free(name, 0);
    nameOut = name;
    return played;
}

int CommandLoad(CommandContext& c, Arguments& a) {
    const std::string name = NameForLoad(c, a.Text());
    const std::string file = a.Text();
    return c.manager.Load(name, file, a.Mode());
}
// The name is taken in its own statement, here and below: C++ leaves the evaluation order of call
// arguments open, and both would cut from the same text.
int CommandFree(CommandContext& c, Arguments& a) { const auto n = a.Text(); return c.manager.Free(n, a.Number()); }
int CommandPlay(CommandContext& c, Arguments& a) { const auto n = a.Text(); return c.manager.Play(n, a.Number()); }
int CommandPlayFree(CommandContext& c, Arguments& a) { const auto n = a.Text(); return c.manager.PlayFree(n, a.Number()); }
int CommandPlayLoop(CommandContext& c, Arguments& a) { const auto n = a.Text(); return c.manager.PlayLoop(n, a.Number()); }
int CommandStop(CommandContext& c, Arguments& a) { const auto n = a.Text(); return c.manager.Stop(n, a.Number()); }
int CommandIsPlaying(CommandContext& c, Arguments& a) { return c.manager.IsPlaying(a.Text()); }
int CommandLength(CommandContext& c, Arguments& a) { return c.manager.GetLength(a.Text()); }

int CommandPan(CommandContext& c, Arguments& a) {
    const auto name = a.Text();
    const int pan = a.Number();
    return c.manager.SetPan(name, pan, a.Number());
}

int CommandVolume(CommandContext& c, Arguments& a) {
    const auto name = a.Text();
    const int volume = a.Number();
    return c.manager.SetVolume(name, volume, a.Number());
}

int CommandPlayEx(CommandContext& c, Arguments& a) {
    std::string name;
    return LoadAndPlay(c, a, PlayStep::Once, name);
}

int CommandPlayExWait(CommandContext& c, Arguments& a) {
    std::string name;
    if (!LoadAndPlay(c, a, PlayStep::Once, name)) return 0;
    WaitWhilePlaying(c, name);
    return 1;
}

int CommandPlayLoopEx(CommandContext& c, Arguments& a) {
    std::string name;
    return LoadAndPlay(c, a, PlayStep::Loop, name);
}

int CommandWaitPlaying(CommandContext& c, Arguments& a) {
    const std::string name = a.Text();
    const std::optional<bool> looping = c.manager.LoopingOf(name);
    if (!looping || *looping) return 0;  // a looping sound would never end the wait
    WaitWhilePlaying(c, name);
    return 1;
}

int CommandSaveState(CommandContext& c, Arguments& a) { return SaveStateCommand(c.manager, a.Text()); }
int CommandDeleteState(CommandContext&, Arguments& a) { return DeleteStateCommand(a.Text()); }
int CommandLoadState(CommandContext& c, Arguments& a) { return LoadStateCommand(c.manager, a.Text()); }
int CommandResetAll(CommandContext& c, Arguments&) { return c.manager.ResetAll(); }
int CommandSetStateFileName(CommandContext&, Arguments& a) { return SetStateFileNameCommand(a.Text()); }
// The platform decodes MPEG layer 3 itself: there is always one codec for it.
int CommandMp3Codec(CommandContext&, Arguments&) { return 1; }

struct CommandRow {
    std::string_view keyword;
    int (*run)(CommandContext&, Arguments&);
};

// Keywords are compared whole, so PLAY does not catch PLAYEX. The last row makes an empty command,
// which is also what a null command becomes, reset all sounds.
constexpr CommandRow kCommands[] = {
    {"LOAD", CommandLoad},
    {"FREE", CommandFree},
    {"PLAY", CommandPlay},
    {"PLAYFREE", CommandPlayFree},
    {"PLAYEX", CommandPlayEx},
    {"PLAYEXWAIT", CommandPlayExWait},
    {"PLAYLOOPEX", CommandPlayLoopEx},
    {"ISPLAYING", CommandIsPlaying},
    {"WAITPLAYING", CommandWaitPlaying},
    {"PLAYLOOP", CommandPlayLoop},
    {"STOP", CommandStop},
    {"PAN", CommandPan},
    {"VOLUME", CommandVolume},
    {"LENGTH", CommandLength},
    {"SAVESTATE", CommandSaveState},
    {"DELETESTATE", CommandDeleteState},
    {"LOADSTATE", CommandLoadState},
    {"RESETSTATE", CommandResetAll},
    {"SETSTATEFILENAME", CommandSetStateFileName},
    {"MP3CODEC", CommandMp3Codec},
    {"", CommandResetAll},
};

}  // namespace

void NextToken(std::string& token, std::string& rest) {
    const size_t bar = rest.find('|');
    if (bar == std::string::npos) {
        // The last field: after the move the text is cleared explicitly, since a moved-from string
        // may hold anything.
        token = std::move(rest);
        rest.clear();
        return;
    }
    // "PLAY|bgm|0" gives the token "PLAY" and leaves "bgm|0".
    token = rest.substr(0, bar);
    rest.erase(0, bar + 1);
}

void UpperCaseKeyword(std::string& keyword) {
    for (size_t i = 0; i < keyword.size(); ++i) {
        const auto c = static_cast<unsigned char>(keyword[i]);
        if (IsLeadByte(c)) ++i;
        else if (c >= 'a' && c <= 'z') keyword[i] = static_cast<char>(c - 'a' + 'A');
    }
}

// Looks at the first character only: "12" is streamed, and an empty field is automatic.
int ParseLoadMode(std::string_view field) {
    if (field.starts_with('0')) return kLoadStatic;
    if (field.starts_with('1')) return kLoadStreamed;
    return kLoadAutomatic;
}

std::vector<std::string_view> CommandKeywords() {
    std::vector<std::string_view> keywords;
    for (const CommandRow& row : kCommands) keywords.push_back(row.keyword);
    return keywords;
}

int ExecuteCommand(CommandContext& context, const std::string& command) {
    std::string rest = command, keyword;
    NextToken(keyword, rest);
    UpperCaseKeyword(keyword);
    Arguments args(std::move(rest));
    for (const CommandRow& row : kCommands)
        if (row.keyword == keyword) return row.run(context, args);
    return 0;
}

}  // namespace zentrel
