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
    {"bgmdownmode", NotYetBuiltCommand},
};

constexpr CommandRow kGameRows[] = {
    // sprites

    // sound, music and movies
    {"loopbgm", NotYetBuiltCommand},
    {"loopbgmstop", NotYetBuiltCommand},
    {"dwave", NotYetBuiltCommand},
    {"dwaveloop", NotYetBuiltCommand},
    {"dwaveload", NotYetBuiltCommand},
    {"dwaveplay", NotYetBuiltCommand},
    {"dwaveplayloop", NotYetBuiltCommand},
    {"dwavestop", NotYetBuiltCommand},
    {"dwave_dd", NotYetBuiltCommand},
};

}  // namespace

void RegisterPendingCommands() {
    RegisterCommands(CommandGroup::Common, kCommonRows);
    RegisterCommands(CommandGroup::Game, kGameRows);
}

}  // namespace zent
