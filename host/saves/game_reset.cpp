#include "host/saves/game_reset.h"

#include "host/core/dispatch/lua_calls.h"
#include "host/core/engine/engine_state.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/call_stack.h"
#include "host/core/script/script_text.h"
#include "host/core/script/variables.h"
#include "host/core/state/history_log.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/picture_state.h"
#include "host/graphics/text/text_window.h"
#include "host/interaction/selection_menu.h"
#include "host/interaction/waits.h"
#include "host/saves/save_game.h"
#include "host/sound/sound_services.h"
#include "host/sound/sound_settings.h"
#include "host/storage/archives/archives.h"
#include "platform/system/program_exit.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

struct ResetDefaults {
    VolumeSettings volumes;
};

ResetDefaults& Defaults() {
    static ResetDefaults defaults;
    return defaults;
}

// Everything stops as with the menu's reset, the music player too: the last game's music must
// not run on under the new game's title.
void ResetSound() {
    StopAllSound(true);
    if (!Engine().soundThreadStarted) {
        StartSoundThread();
        Engine().soundThreadStarted = true;
    }
    WaveStopAndClean();
    SoundPrefs().volumes = Defaults().volumes;
}

// The line the last game was writing goes with its history: flushed after the lists were
// emptied it would be the new game's first line.
void ResetText() {
    ResetHistoryLog();
    RestoreDefaultTextWindow();
    LoadDefaultClickCursors();
}

void ResetScript() {
    ClearVariables(0, Variables().globalBorder);
    JumpToLabel("start");
    Calls() = CallStack{};
    ForgetSavePoint();
}

void RunLuaResetHooks() {
    if (!Lua().runStartScriptOnce()) platform::EndProgram(-1);
    if (std::optional<std::string> callback = LuaCallbackFor(":reset"); callback && !Lua().function(*callback))
        FatalScriptError(SJ("エラー"), SJ("resetのコールバック関数中でエラーが発生しました。"));
}

}  // namespace

void KeepResetDefaults() {
    KeepDefaultVolumes();
    KeepTextWindowDefaults();
}

void KeepDefaultVolumes() { Defaults().volumes = SoundPrefs().volumes; }

void ResetGame() {
    ForgetCustomChoices();
    ReadArchiveIndexes();
    ResetSound();
    ResetText();
    ClearScreenSurfaces();
    ClearPictureState();
    ResetScript();
    RunLuaResetHooks();
}

}  // namespace zent
