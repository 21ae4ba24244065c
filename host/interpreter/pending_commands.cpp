#include "host/interpreter/command_families.h"

#include <span>

#include "host/interpreter/dispatcher.h"
#include "host/interpreter/fatal_error.h"
#include "host/interpreter/sjis_text.h"

namespace zent {
namespace {

int NotYetBuiltCommand() {
    FatalScriptError(SJ("構文エラー"), Format(SJ("未実装の命令\"%s\"です。").c_str(),
                                              Dispatcher().currentWord.c_str()));
}

// One row per line: a family that gets built takes its rows out of here.
constexpr CommandRow kCommonRows[] = {
    // sound settings, media tools and plug-in calls
    {"mp3fadeout", NotYetBuiltCommand},
    {"bgmfadeout", NotYetBuiltCommand},
    {"mp3fadein", NotYetBuiltCommand},
    {"bgmfadein", NotYetBuiltCommand},
    {"cdfadeout", NotYetBuiltCommand},
    {"bgmdownmode", NotYetBuiltCommand},
    {"getcdvol", NotYetBuiltCommand},
    {"setcdvol", NotYetBuiltCommand},
    {"setcdrestorevol", NotYetBuiltCommand},
    {"resetcdrestorevol", NotYetBuiltCommand},
    {"restorecdvol", NotYetBuiltCommand},
};

constexpr CommandRow kGameRows[] = {
    // volumes
    {"getvoicevol", NotYetBuiltCommand},
    {"getsevol", NotYetBuiltCommand},
    {"getmp3vol", NotYetBuiltCommand},
    {"getbgmvol", NotYetBuiltCommand},
    {"voicevol", NotYetBuiltCommand},
    {"sevol", NotYetBuiltCommand},
    {"mp3vol", NotYetBuiltCommand},
    {"bgmvol", NotYetBuiltCommand},
    {"chvol", NotYetBuiltCommand},

    // sprites

    // sound, music and movies
    {"mp3", NotYetBuiltCommand},
    {"bgmonce", NotYetBuiltCommand},
    {"mp3save", NotYetBuiltCommand},
    {"bgmsave", NotYetBuiltCommand},
    {"mp3loop", NotYetBuiltCommand},
    {"bgm", NotYetBuiltCommand},
    {"mp3stop", NotYetBuiltCommand},
    {"bgmstop", NotYetBuiltCommand},
    {"loopbgm", NotYetBuiltCommand},
    {"loopbgmstop", NotYetBuiltCommand},
    {"wave", NotYetBuiltCommand},
    {"waveloop", NotYetBuiltCommand},
    {"wavestop", NotYetBuiltCommand},
    {"dwave", NotYetBuiltCommand},
    {"dwaveloop", NotYetBuiltCommand},
    {"dwaveload", NotYetBuiltCommand},
    {"dwaveplay", NotYetBuiltCommand},
    {"dwaveplayloop", NotYetBuiltCommand},
    {"dwavestop", NotYetBuiltCommand},
    {"dwave_dd", NotYetBuiltCommand},
    {"play", NotYetBuiltCommand},
    {"playonce", NotYetBuiltCommand},
    {"playstop", NotYetBuiltCommand},
    {"stop", NotYetBuiltCommand},
    {"mpegplay", NotYetBuiltCommand},
    {"mpegplay2", NotYetBuiltCommand},
    {"movie", NotYetBuiltCommand},
    {"avi", NotYetBuiltCommand},
    {"swf", NotYetBuiltCommand},
    {"voltest", NotYetBuiltCommand},
};

}  // namespace

void RegisterPendingCommands() {
    RegisterCommands(CommandGroup::Common, kCommonRows);
    RegisterCommands(CommandGroup::Game, kGameRows);
}

}  // namespace zent
