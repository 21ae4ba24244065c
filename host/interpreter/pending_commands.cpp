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
    // text and display settings
    {"automode_time", NotYetBuiltCommand},
    {"automode_time2", NotYetBuiltCommand},
    {"seteffectspeed", NotYetBuiltCommand},
    {"geteffectspeed", NotYetBuiltCommand},
    {"transbtn", NotYetBuiltCommand},
    {"mojitype", NotYetBuiltCommand},
    {"effectskip", NotYetBuiltCommand},
    {"humanpos", NotYetBuiltCommand},
    {"underline", NotYetBuiltCommand},
    {"kidokumode", NotYetBuiltCommand},
    {"setcolor", NotYetBuiltCommand},
    {"textbtnstart", NotYetBuiltCommand},
    {"textcolor", NotYetBuiltCommand},
    {"linkcolor", NotYetBuiltCommand},
    {"rubyon", NotYetBuiltCommand},
    {"rubyon2", NotYetBuiltCommand},
    {"rubyoff", NotYetBuiltCommand},
    {"windoweffect", NotYetBuiltCommand},
    {"spfont", NotYetBuiltCommand},
    {"shadedistance", NotYetBuiltCommand},
    {"mousemode", NotYetBuiltCommand},
    {"mousecursor", NotYetBuiltCommand},
    {"texec", NotYetBuiltCommand},
    {"texec2", NotYetBuiltCommand},
    {"getspmode", NotYetBuiltCommand},
    {"getsppos", NotYetBuiltCommand},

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
    {"aviwriteopen", NotYetBuiltCommand},
    {"aviwrite", NotYetBuiltCommand},
    {"aviwriteclose", NotYetBuiltCommand},
    {"grptest", NotYetBuiltCommand},
    {"bw2a", NotYetBuiltCommand},
    {"bw2a2", NotYetBuiltCommand},
    {"bw2a3", NotYetBuiltCommand},
    {"convgif", NotYetBuiltCommand},
    {"font2bmp", NotYetBuiltCommand},
    {"bmpcut", NotYetBuiltCommand},
    {"chainbmp", NotYetBuiltCommand},
    {"addztadir", NotYetBuiltCommand},
    {"exec_dll", NotYetBuiltCommand},
};

constexpr CommandRow kDefineRows[] = {
    // definition-block switches
    {"autosaveoff", NotYetBuiltCommand},
    {"mode_wave_demo", NotYetBuiltCommand},
    {"usewheel", NotYetBuiltCommand},
    {"nodv", NotYetBuiltCommand},
    {"errorsave", NotYetBuiltCommand},
    {"delbgmvol", NotYetBuiltCommand},
    {"englishdialog", NotYetBuiltCommand},
    {"mode_ext", NotYetBuiltCommand},
    {"automode", NotYetBuiltCommand},
    {"zenkakko", NotYetBuiltCommand},
    {"mode_selune", NotYetBuiltCommand},
    {"btnnowindowerase", NotYetBuiltCommand},

    // definition-block settings
    {"loadgosub", NotYetBuiltCommand},
    {"savenumber", NotYetBuiltCommand},
    {"resetmenu", NotYetBuiltCommand},
    {"insertmenu", NotYetBuiltCommand},
    {"deletemenu", NotYetBuiltCommand},
    {"killmenu", NotYetBuiltCommand},
    {"dllfont", NotYetBuiltCommand},
    {"windowchip", NotYetBuiltCommand},
    {"createdebugwindow", NotYetBuiltCommand},
    {"lookbacksp", NotYetBuiltCommand},
    {"pagetag", NotYetBuiltCommand},
    {"settextspeed", NotYetBuiltCommand},
    {"lookbackbutton", NotYetBuiltCommand},
    {"lookbackcolor", NotYetBuiltCommand},
    {"savename", NotYetBuiltCommand},
    {"audiokegplgin", NotYetBuiltCommand},
    {"versionstr", NotYetBuiltCommand},
    {"createdummy", NotYetBuiltCommand},
    {"selectcolor", NotYetBuiltCommand},
    {"menuselectcolor", NotYetBuiltCommand},
    {"lookbackvoice", NotYetBuiltCommand},
    {"selectvoice", NotYetBuiltCommand},
    {"menuselectvoice", NotYetBuiltCommand},
};

constexpr CommandRow kGameRows[] = {
    // text display
    {"locate", NotYetBuiltCommand},
    {"puttext", NotYetBuiltCommand},
    {"br", NotYetBuiltCommand},
    {"textoff", NotYetBuiltCommand},
    {"texton", NotYetBuiltCommand},
    {"textclear", NotYetBuiltCommand},
    {"textmode", NotYetBuiltCommand},
    {"textcommit", NotYetBuiltCommand},
    {"tateyoko", NotYetBuiltCommand},
    {"erasetextwindow", NotYetBuiltCommand},
    {"getbgname", NotYetBuiltCommand},

    // selections
    {"select", NotYetBuiltCommand},
    {"selgosub", NotYetBuiltCommand},
    {"selnum", NotYetBuiltCommand},
    {"csel", NotYetBuiltCommand},
    {"cselgoto", NotYetBuiltCommand},
    {"getcselstr", NotYetBuiltCommand},
    {"getcsellabel", NotYetBuiltCommand},
    {"getcselnum", NotYetBuiltCommand},
    {"cselbtn", NotYetBuiltCommand},

    // saving, loading and system
    {"rmode", NotYetBuiltCommand},
    {"savegame", NotYetBuiltCommand},
    {"savegame2", NotYetBuiltCommand},
    {"loadgame", NotYetBuiltCommand},
    {"savepoint", NotYetBuiltCommand},
    {"saveon", NotYetBuiltCommand},
    {"saveoff", NotYetBuiltCommand},
    {"getscreenshot", NotYetBuiltCommand},
    {"savescreenshot", NotYetBuiltCommand},
    {"savescreenshot2", NotYetBuiltCommand},
    {"deletescreenshot", NotYetBuiltCommand},
    {"savefileexist", NotYetBuiltCommand},
    {"fileexist", NotYetBuiltCommand},
    {"systemcall", NotYetBuiltCommand},
    {"ispage", NotYetBuiltCommand},
    {"isfull", NotYetBuiltCommand},
    {"isskip", NotYetBuiltCommand},
    {"skipoff", NotYetBuiltCommand},
    {"reset", NotYetBuiltCommand},
    {"menu_end", NotYetBuiltCommand},
    {"menu_full", NotYetBuiltCommand},
    {"menu_window", NotYetBuiltCommand},
    {"menu_click_page", NotYetBuiltCommand},
    {"menu_click_def", NotYetBuiltCommand},
    {"menu_automode", NotYetBuiltCommand},
    {"menu_cd_on", NotYetBuiltCommand},
    {"menu_cd_off", NotYetBuiltCommand},
    {"menu_dwavvol", NotYetBuiltCommand},

    // input and traps
    {"textfield", NotYetBuiltCommand},
    {"inputstr", NotYetBuiltCommand},
    {"input", NotYetBuiltCommand},
    {"inputnum", NotYetBuiltCommand},
    {"lookbackon", NotYetBuiltCommand},
    {"lookbackoff", NotYetBuiltCommand},

    // drawing on the back buffer
    {"blt", NotYetBuiltCommand},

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
    {"spstr", NotYetBuiltCommand},

    // text window, fonts and text log
    {"setwindow", NotYetBuiltCommand},
    {"setwindow3", NotYetBuiltCommand},
    {"setwindow2", NotYetBuiltCommand},
    {"indent", NotYetBuiltCommand},
    {"font", NotYetBuiltCommand},
    {"setfont", NotYetBuiltCommand},
    {"print", NotYetBuiltCommand},
    {"textspeed", NotYetBuiltCommand},
    {"textspeeddefault", NotYetBuiltCommand},
    {"texthide", NotYetBuiltCommand},
    {"textshow", NotYetBuiltCommand},
    {"kinsoku", NotYetBuiltCommand},
    {"erasetextbtn", NotYetBuiltCommand},
    {"repaint", NotYetBuiltCommand},
    {"lookbackflush", NotYetBuiltCommand},
    {"checkpage", NotYetBuiltCommand},
    {"getnextline", NotYetBuiltCommand},
    {"getcursorpos", NotYetBuiltCommand},
    {"getcursorpos2", NotYetBuiltCommand},
    {"toplain", NotYetBuiltCommand},
    {"gettext", NotYetBuiltCommand},
    {"getlog", NotYetBuiltCommand},
    {"gettaglog", NotYetBuiltCommand},
    {"getlogtext", NotYetBuiltCommand},
    {"strsp", NotYetBuiltCommand},
    {"strsph", NotYetBuiltCommand},
    {"logsp", NotYetBuiltCommand},
    {"logsph", NotYetBuiltCommand},
    {"logsp2", NotYetBuiltCommand},
    {"logsph2", NotYetBuiltCommand},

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
    RegisterCommands(CommandGroup::Define, kDefineRows);
    RegisterCommands(CommandGroup::Game, kGameRows);
}

}  // namespace zent
