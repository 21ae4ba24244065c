// The commands of music files, CD audio and movies.
#include <optional>
#include <span>
#include <string>

#include "host/commands/command_families.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/readers.h"
#include "host/core/script/variables.h"
#include "host/core/state/input_state.h"
#include "host/graphics/composition/screen.h"
#include "host/sound/cd_audio.h"
#include "host/sound/midi.h"
#include "host/sound/movies.h"
#include "host/sound/mp3_music.h"
#include "host/sound/sound_services.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

// --- Music files -------------------------------------------------------------------------------

// A music command's play: the voice-file mark of the previous music ends here, and the save
// data learns whether and how a loaded game starts this music again, by the name the command
// gave.
void NoteMusic(const std::string& name, int32_t savedMusic) {
    Mp3Music().voiceMusic = false;
    Music().savedMusic = savedMusic;
    Music().musicFile = name;
}

// A stopped music is no longer the saved game's music: a load must not bring it back.
void StopMusic() {
    // Both fields change together with the stop, so every command that ends the music should come
    // through here rather than call Mp3Stop itself.
    Music().savedMusic = kMusicNotSaved;
    Music().musicFile.clear();
    Mp3Stop();
}

// The template argument is what tells the script names apart: `mp3` and `bgmonce` play without
// being saved, `mp3save` and `bgmsave` start once more after a load. An empty name is a stop.
template <int32_t SavedMusic>
int CommandMp3Once() {
    const std::string name = ReadStrExpr();
    if (name.empty()) {
        StopMusic();
        return 0;
    }
    NoteMusic(name, SavedMusic);
    Mp3Play(name, false, false, 0.0);
    return 0;
}

// "(x)file": x is the loop point; without the ")" nothing plays.
int CommandMp3Loop() {
    const std::string name = ReadStrExpr();
    if (name.empty()) {
        StopMusic();
        return 0;
    }
    const std::optional<LoopingMusic> music = ReadLoopingMusic(name);
    // Leaves before NoteMusic, so a name that cannot be read changes neither the save data nor the
    // voice mark of the music before it.
    if (!music) return 0;
    // The name is recorded with its "(x)" in front, which keeps the loop point in the save data
    // along with the file.
    NoteMusic(name, kMusicRestartsLooping);
    PlayLoopingMusic(*music);
    return 0;
}

int CommandMp3Stop() {
    StopMusic();
    return 0;
}

// Only stores the time in milliseconds; nothing fades here, and the value is not checked for
// range.
int CommandMusicFadeOut() {
    Playback().musicFadeOutMs = ReadIntExpr();
    return 0;
}

int CommandMusicFadeIn() {
    Mp3Music().fadeInMs = ReadIntExpr();
    return 0;
}

// --- CD audio ------------------------------------------------------------------------------------

int CommandStop() {
    // One command ends all four kinds of play, since the script does not say which is running.
    // StopMusic also takes the music out of the save data.
    CdStopWithFade();
    MidiStop();
    WaveStopAndClean();
    StopMusic();
    return 0;
}

int CommandCdFadeOut() {
    Playback().cdFadeOutMs = ReadIntExpr();
    return 0;
}

int CommandGetCdVolume() {
    const int variable = ReadNumberDestination("getcdvolの第一引数は数字変数です。");
    StoreNumber(variable, CdGetMixerVolume());
    return 0;
}

int CommandSetCdVolume() {
    CdSetMixerVolume(ReadIntExpr());
    return 0;
}

// -1 stands for "no volume to restore", so giving -1 here has the same effect as
// `resetcdrestorevol`.
int CommandSetCdRestoreVolume() {
    Cd().restoreVolume = ReadIntExpr();
    return 0;
}

int CommandResetCdRestoreVolume() {
    Cd().restoreVolume = -1;
    return 0;
}

int CommandRestoreCdVolume() {
    // The stored volume is not used up, so the command can be repeated and sets the same level
    // until it is changed or reset.
    if (Cd().restoreVolume != -1) CdSetMixerVolume(Cd().restoreVolume);
    return 0;
}

// --- Movies ----------------------------------------------------------------------------------------

int CommandMpegPlay() {
    // The name goes into a local first because a comma must be consumed between the two arguments,
    // and C++ does not fix the order in which call arguments are evaluated.
    const std::string name = ReadStrExpr();
    ExpectComma();
    MpegPlay(name, ReadIntExpr() != 0);
    // Cleared after the call, so a click made during the movie is not taken up by the next code
    // that looks at the left click.
    Clicks().leftClick = 0;
    return 0;
}

int CommandMpegPlay2() {
    const int variable = ReadNumberDestination("mpegplay2の第一引数は数字変数です。");
    ExpectComma();
    const std::string name = ReadStrExpr();
    ExpectComma();
    const bool click = ReadIntExpr() != 0;
    // The result of MpegPlay goes to the script's variable, which was read first because it is the
    // first argument. The left click is left as it is here.
    StoreNumber(variable, MpegPlay(name, click));
    return 0;
}

[[noreturn]] void BadMovieParameter() {
    FatalScriptError(SJ("エラー"), SJ("movie命令に与えるパラメータが間違っています。"));
}

// The option word has just been read, so a comma comes before each of the four numbers. In
// "pos,10,20,320,240" they fill x, y, width and height in that order, and the position ends up
// behind the 240.
MovieRect ReadMovieRect() {
    MovieRect rect;
    for (int32_t* field : {&rect.x, &rect.y, &rect.width, &rect.height}) {
        ExpectComma();
        *field = ReadIntExpr();
    }
    return rect;
}

MovieRequest ReadMovieRequest() {
    MovieRequest request;
    request.fileName = ReadStrExpr();
    // SkipBlanks only looks at the comma and ExpectComma consumes it. Options may come in any
    // order, and a repeated position replaces the earlier one. An unknown word ends the script
    // with an error, so a new option needs its own branch here.
    while (SkipBlanks() == ',') {
        ExpectComma();
        const std::string option = ReadToken();
        if (option == "position" || option == "pos") request.position = ReadMovieRect();
        else if (option == "click") request.click = true;
        else if (option == "loop") request.loop = true;
        else if (option == "async") request.async = true;
        else BadMovieParameter();
    }
    return request;
}

// "stop" ends the movie that plays on; while none plays, the word is read and not looked at.
void ReadMovieStop() {
    const std::string word = ReadToken();
    if (!Playback().movieActive) return;
    if (word != "stop") FatalScriptError(SJ("エラー"), SJ("movie命令への指定が間違っています。"));
    ReleaseMovie();
}

int CommandMovie() {
    const char next = SkipBlanks();
    // One character is enough to choose: a quoted file name begins with its quotation mark, so
    // even "sea.mpg" is not mistaken for the bare word `stop`.
    if (next == 's' || next == 'S') ReadMovieStop();
    else PlayMovie(ReadMovieRequest());
    // Runs after a stop as well as after a play, and so does the clearing of the click.
    ShowScreenSurface();
    Clicks().leftClick = 0;
    return 0;
}

int CommandAvi() {
    const std::string name = ReadStrExpr();
    ExpectComma();
    AviPlay(name, ReadIntExpr() != 0);
    return 0;
}

// Flash movies and the volume test are accepted and do nothing.
int CommandAcceptedAndIgnored() { return 0; }

// The `mp3` and `bgm` spellings of a fade share one handler, so they set the same value.
constexpr CommandRow kCommonRows[] = {
    {"mp3fadeout", CommandMusicFadeOut},
    {"bgmfadeout", CommandMusicFadeOut},
    {"mp3fadein", CommandMusicFadeIn},
    {"bgmfadein", CommandMusicFadeIn},
    {"cdfadeout", CommandCdFadeOut},
    {"getcdvol", CommandGetCdVolume},
    {"setcdvol", CommandSetCdVolume},
    {"setcdrestorevol", CommandSetCdRestoreVolume},
    {"resetcdrestorevol", CommandResetCdRestoreVolume},
    {"restorecdvol", CommandRestoreCdVolume},
};

// The pairs are not named alike: `bgm` loops and belongs with `mp3loop`, while plain `mp3` plays
// once and belongs with `bgmonce`.
constexpr CommandRow kGameRows[] = {
    {"mp3", CommandMp3Once<kMusicNotSaved>},
    {"bgmonce", CommandMp3Once<kMusicNotSaved>},
    {"mp3save", CommandMp3Once<kMusicRestartsOnce>},
    {"bgmsave", CommandMp3Once<kMusicRestartsOnce>},
    {"mp3loop", CommandMp3Loop},
    {"bgm", CommandMp3Loop},
    {"mp3stop", CommandMp3Stop},
    {"bgmstop", CommandMp3Stop},
    {"stop", CommandStop},
    {"mpegplay", CommandMpegPlay},
    {"mpegplay2", CommandMpegPlay2},
    {"movie", CommandMovie},
    {"avi", CommandAvi},
    {"swf", CommandAcceptedAndIgnored},
    {"voltest", CommandAcceptedAndIgnored},
};

}  // namespace

void RegisterMusicAndMovieCommands() {
    RegisterCommands(CommandGroup::Common, kCommonRows);
    RegisterCommands(CommandGroup::Game, kGameRows);
}

}  // namespace zent
