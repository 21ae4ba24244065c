// The main window's procedure: the player's input becomes engine state here, the window
// menu's commands take effect, closing is confirmed and the 30 ms tick keeps looping sound
// going. Every handler only sets words; the waits act on them at their next pass.
#include <array>
#include <optional>

#include "host/app/interpreter.h"
#include "host/app/startup.h"
#include "host/bridge/lua_bridge.h"
#include "host/bridge/texture_layer.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/engine/app_context.h"
#include "host/core/engine/engine_hooks.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/script_text.h"
#include "host/core/script/variables.h"
#include "host/core/state/input_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/layer_plugins.h"
#include "host/graphics/text/text_window.h"
#include "host/interaction/input_dialog.h"
#include "host/interaction/waits.h"
#include "host/menus/program_dialogs.h"
#include "host/menus/window_menu.h"
#include "host/saves/persistent_files.h"
#include "host/saves/save_game.h"
#include "host/sound/avi_writer.h"
#include "host/sound/sound_services.h"
#include "host/sound/sound_settings.h"
#include "host/storage/csv_files.h"
#include "platform/media/mci.h"
#include "platform/system/instance_lock.h"
#include "platform/system/program_exit.h"
#include "platform/system/sjis_text.h"
#include "platform/widgets/menu_bar.h"
#include "platform/window/message_box.h"

namespace zent {
namespace {

// Routes window messages through MainWndProc: a character is looked at first, then the input
// handlers get the message, and what they leave goes to the menu commands, the close sequence, the
// CD notice or the tick. The handlers work on shared engine state such as Playback(), App() and
// SoundPrefs(), so a choice made in the menu is what the next tick reads. Closing has two stages:
// CloseWindow takes the first end steps and destroys the window, then OnDestroy takes the rest and
// ends the program. InstallMainWindowEndSteps has to be called before either stage, since it
// supplies four of those steps.
constexpr int kCdRetryTicks = 10;
constexpr int32_t kCdTrackForcingReplay = 9999;  // CdPlay then takes the track as not playing
constexpr int kPolledSoundChannels = 197;        // from 197 on: not polled; 198 and 199 stream music
// Font commands are the ids from 0 up to this one. HandleCommand ignores a higher id that has no
// case of its own.
constexpr uint16_t kLastFontCommand = kMaxMenuFonts - 1;

// Counts the ticks on which a looping CD track was found stopped; the count goes back to 0 where a
// replay is started.
struct MainWindowState {
    int cdRetryTicks = 0;
};

// The static is built at the first call, so the whole program shares one state and no start-up
// order matters.
MainWindowState& MainWindow() {
    static MainWindowState state;
    return state;
}

// Does not return, so callers go on without a check: after the range test in EditVariable the
// number is known to be valid.
[[noreturn]] void Fail(const char* utf8Message) { FatalScriptError(SJ("エラー"), SJ(utf8Message)); }

// Any answer other than Yes counts as a refusal, so callers act only on explicit consent.
bool AskYesNo(const std::string& text, const std::string& caption) {
    return platform::ShowMessageBox(text, caption, platform::MessageBoxButtons::YesNo,
                                    platform::MessageBoxIcon::Question) == platform::MessageBoxAnswer::Yes;
}

// --- Display ---

void EnterFullScreen() {
    // Marked before the early return, so the menu agrees with the state even when the window
    // already fills the screen.
    MarkMenuChoice(menu_command::FullScreen, std::array{menu_command::FullScreen, menu_command::Windowed});
    AppContext& app = App();
    if (app.fullScreen) return;
    // The movie is held across the mode switch and resumed whether or not the switch succeeded.
    if (Playback().movieActive) PauseMovie();
    // The flag follows the platform's answer: after a failed switch it stays 0, and choosing the
    // command again makes a new attempt.
    if (platform::SetFullScreen(true)) app.fullScreen = 1;
    if (Playback().movieActive) ResumeMovie();
}

void LeaveFullScreen() {
    MarkMenuChoice(menu_command::Windowed, std::array{menu_command::FullScreen, menu_command::Windowed});
    AppContext& app = App();
    if (!app.fullScreen) return;
    if (Playback().movieActive) PauseMovie();
    // On failure the flag stays set, so ToggleFullScreen will again choose Windowed.
    if (platform::SetFullScreen(false)) app.fullScreen = 0;
    if (Playback().movieActive) ResumeMovie();
}

// --- Menu settings ---

void ChooseFont(uint16_t command, const std::string& face) {
    TextWindow& window = TextWin();
    window.face = face;
    window.defaultFace = face;
    WindowMenuState& menu = WindowMenuSettings();
    // The old mark goes before the new one is set. When the same font is chosen twice both calls
    // name one item, and the reverse order would leave it unmarked.
    SetMenuMark(menu.currentFontItem, false);
    SetMenuMark(command, true);
    menu.currentFontItem = command;
}

void ShowVersion() {
    const WindowMenuState& menu = WindowMenuSettings();
    platform::ShowMessageBox(menu.versionLine + "\n" + menu.creditLine, SJ("バージョン情報"),
                             platform::MessageBoxButtons::Ok, platform::MessageBoxIcon::Information);
}

// The debug build's variable editor: a variable number, then its new value.
void EditVariable() {
    // One request serves both dialogs, so the settings made here hold for the second one too.
    InputDialogRequest& request = InputDialog();
    request.defaultText.clear();
    request.maxLength = -1;
    request.pointSized = false;
    RunInputDialog();
    // Taken out before the second dialog runs, because both answers arrive in the same resultText.
    const int32_t number = LeadingInteger(request.resultText);
    // Valid numbers run from 0 to count - 1: with 100 variables, 99 passes and 100 ends in the
    // fatal error.
    if (number < 0 || number > Variables().count - 1) Fail("変数番号が範囲外をさしています。");
    RunInputDialog();
    StoreNumber(number, LeadingInteger(request.resultText));
}

void SetClickPerPage(bool perPage) {
    // While a timed click is on, a change to page-wise clicking is refused before the mark moves,
    // so menu and setting stay in step. The change back to the default is always accepted.
    if (perPage && ClickWait().timedClick) return;
    MarkMenuChoice(perPage ? menu_command::ClickPage : menu_command::ClickDefault,
                   std::array{menu_command::ClickPage, menu_command::ClickDefault});
    TextWin().clickPerPage = perPage;
}

void SetTextSpeed(uint16_t command) {
    constexpr std::array kSpeeds{menu_command::TextSlow, menu_command::TextMiddle, menu_command::TextFast};
    MarkMenuChoice(command, kSpeeds);
    // The index is the distance from TextSlow, so slow gives 0. The three command ids must stay
    // consecutive for middle and fast to give 1 and 2.
    TextWin().speedIndex = command - menu_command::TextSlow;
}

void SetSoundOn(bool on) {
    MarkMenuChoice(on ? menu_command::WaveOn : menu_command::WaveOff,
                   std::array{menu_command::WaveOn, menu_command::WaveOff});
    // Besides the menu mark only this flag changes; no stop or play call is made here.
    SoundPrefs().soundOn = on;
}

void SetReadSkip(bool on) {
    MarkMenuChoice(on ? menu_command::ReadSkipOn : menu_command::ReadSkipOff,
                   std::array{menu_command::ReadSkipOn, menu_command::ReadSkipOff});
    Interpreter().readSkip = on;
}

void SwitchCdOn() {
    MarkMenuChoice(menu_command::CdOn, std::array{menu_command::CdOn, menu_command::CdOff});
    SoundSettings& sound = SoundPrefs();
    // With CD audio already on, choosing the item again must not start the track from its
    // beginning.
    if (sound.cdAudioOn) return;
    sound.cdAudioOn = true;
    // A track number of 0 or less means that no track is remembered, so there is nothing to start.
    if (Playback().cdTrack > 0) CdPlay(Playback().cdTrack, Playback().cdLoop);
}

// The track stays remembered, so switching CD audio on again plays it.
void SwitchCdOff() {
    CdStop();
    CdClose();
    MarkMenuChoice(menu_command::CdOff, std::array{menu_command::CdOn, menu_command::CdOff});
    SoundPrefs().cdAudioOn = false;
}

void AskForReset() {
    const WindowMenuState& menu = WindowMenuSettings();
    // Only the request is raised; the reset is not carried out inside the menu handler. A refusal
    // leaves the flag as it was.
    if (AskYesNo(menu.resetText, menu.resetCaption)) Dispatcher().resetRequested = true;
}

void HandleCommand(uint16_t command) {
    switch (command) {
        // Posted rather than closed directly, so the End item passes through OnClose and its
        // confirmation like any other close.
        case menu_command::End: platform::PostMessage(platform::msg::Close); break;
        case menu_command::FullScreen: EnterFullScreen(); break;
        case menu_command::Windowed: LeaveFullScreen(); break;
        case menu_command::DefaultFont: ChooseFont(command, SJ("ＭＳ ゴシック")); break;
        case menu_command::Version:
            // RunEngine sets debugFlag when the file debug.720 exists; this item then opens the
            // variable editor instead of the version box.
            if (Engine().debugFlag) EditVariable();
            else ShowVersion();
            break;
        case menu_command::Skip: RequestSkipMode(); break;
        case menu_command::ClickPage: SetClickPerPage(true); break;
        case menu_command::ClickDefault: SetClickPerPage(false); break;
        case menu_command::TextSlow:
        case menu_command::TextMiddle:
        case menu_command::TextFast: SetTextSpeed(command); break;
        case menu_command::WaveOn: SetSoundOn(true); break;
        case menu_command::WaveOff: SetSoundOn(false); break;
        case menu_command::Auto: Input().autoMode = true; break;
        case menu_command::CdDrive: RunCdDriveDialog(); break;
        case menu_command::CdOn: SwitchCdOn(); break;
        case menu_command::CdOff: SwitchCdOff(); break;
        case menu_command::WaveVolume: RunVolumeDialog(); break;
        case menu_command::ReadSkipOn: SetReadSkip(true); break;
        case menu_command::ReadSkipOff: SetReadSkip(false); break;
        case menu_command::Reset: AskForReset(); break;
        case menu_command::ToggleFullScreen:
            // Posts one of the two plain commands, so mark, movie pause and flag are handled in
            // one place. With fullScreen at 1 it posts Windowed.
            PostMenuCommand(App().fullScreen ? menu_command::Windowed : menu_command::FullScreen);
            break;
        case menu_command::TextSpeedDialog: RunTextSpeedDialog(); break;
        case menu_command::AutoSpeedDialog: RunAutoSpeedDialog(); break;
        default:
            if (command <= kLastFontCommand) {
                // An empty face means that no font stands behind this id, and the command is
                // dropped.
                if (std::string face = FontFaceOfCommand(command); !face.empty()) ChooseFont(command, face);
            }
            break;
    }
}

// --- Closing ---

// Whether the game may close: the script's ":close" function decides, else the player.
bool CloseConfirmed() {
    // Where the callback exists its answer is final and the player is not asked. An empty result
    // means the call failed, which is fatal, while false just keeps the window open.
    if (std::optional<std::string> callback = LuaCallbackFor(":close")) {
        const std::optional<bool> result = CallLuaFunctionForBoolean(*callback);
        if (!result) Fail("ウィンドウを閉じるときのコールバック関数でエラーが出ました。");
        return *result;
    }
    const WindowMenuState& menu = WindowMenuSettings();
    return AskYesNo(menu.closeText, menu.closeCaption);
}

// What closing does once it is decided: the waits let go and the window is destroyed, which
// ends the program.
void CloseWindow() {
    // EndSession comes here without passing through OnClose, so the timer may still be running.
    platform::KillTimer(kTickTimerId);
    Input().ending = true;
    // These steps run while the window still exists; the remaining ones are left to OnDestroy.
    RunEndStepsThrough(EndStep::FinishLayerPlugins);
    platform::ReleaseInstanceLock();
    Input().autoMode = false;
    Interpreter().skipMode = false;
    ClickWait().timedClick = false;
    // The movie is released before the window it may be shown in is destroyed.
    if (Playback().movieActive) ReleaseMovie();
    platform::DestroyMainWindow();
}

intptr_t OnClose() {
    // Stopped before the question, so the tick does not go on driving sound and movie while the
    // player or the callback decides. A refusal starts it again.
    platform::KillTimer(kTickTimerId);
    if (!CloseConfirmed()) {
        platform::SetTimer(kTickTimerId, kTickIntervalMs);
        return 0;
    }
    CloseWindow();
    return 1;
}

void CallEndCallback() {
    // A script without this callback is fine: the && makes the call only when there is one, and
    // only a failed call is an error.
    if (std::optional<std::string> callback = LuaCallbackFor(":end"); callback && !CallLuaFunction(*callback))
        Fail("終了時のコールバック関数がエラーを返しています。");
}

void FinishOutsideLibraries() {
    // The Ogg player is finalised only if it was bound; the other two calls are made either way.
    if (OggPlayerBound()) FinalizeOggPlayer();
    FinalizeLuaBridge();
    FinalizeTextureLibrary();
}

// Scripts that never close their data file or their capture still expect them on disk.
void CloseScriptFiles() {
    CloseDataFile();
    FinishAviCaptureAtTheEnd();
}

// A wrapper without arguments, the form in which the steps are handed to InstallEndStep.
void DetachMenu() { platform::AttachWindowMenu(false); }

// Whoever destroyed the window, the end's remaining steps run now.
[[noreturn]] void OnDestroy() {
    // After CloseWindow only the later steps are left; if the window was destroyed another way,
    // all those not yet taken run here.
    RunRemainingEndSteps();
    platform::EndProgram(Engine().exitCodeOnDestroy);
}

// --- The 30 ms tick ---

void ReplayCdTrack() {
    PlaybackState& playback = Playback();
    const int32_t fade = playback.cdFadeOutMs;
    const int32_t track = playback.cdTrack;
    // The fade is set to 0 for the call, so the replay does not wait on a fade-out. For track 5
    // with a fade of 2000, CdPlay(5, true) runs with fade 0 and cdTrack 9999, and then 2000 is put
    // back. cdTrack is not restored here, so CdPlay has to store the track it is given.
    playback.cdFadeOutMs = 0;
    playback.cdTrack = kCdTrackForcingReplay;
    CdPlay(track, true);
    playback.cdFadeOutMs = fade;
}

// A looping track plays again the moment its play notice comes.
void OnMciNotice(uintptr_t result) {
    const PlaybackState& playback = Playback();
    // Only a play that ran to its end counts; a notice of an aborted or superseded play must not
    // start the track again.
    if (result != platform::kMciNotifySuccessful || !playback.cdLoop || playback.cdTrack <= 0) return;
    MainWindow().cdRetryTicks = 0;
    ReplayCdTrack();
}

// Should the notice be lost, a looping track found stopped plays again once it has stayed
// stopped for ten more ticks.
void KeepCdLooping() {
    const PlaybackState& playback = Playback();
    if (!playback.cdLoop || playback.cdTrack <= 0 || CdIsPlaying()) return;
    // The count is raised before the test: stopped ticks 1 to 10 return and the 11th replays,
    // about 330 ms at 30 ms a tick.
    if (++MainWindow().cdRetryTicks <= kCdRetryTicks) return;
    MainWindow().cdRetryTicks = 0;
    ReplayCdTrack();
}

void KeepMp3Looping() {
    PlaybackState& playback = Playback();
    if (!playback.mp3Loop || !Mp3GraphCompleted()) return;
    // As with the CD, the fade is set aside during the call and put back, so the setting survives
    // each loop.
    const int32_t fade = playback.musicFadeOutMs;
    playback.musicFadeOutMs = 0;
    Mp3Play(playback.mp3File, true, false, 0.0);
    playback.musicFadeOutMs = fade;
}

void OnTick() {
    PlaybackState& playback = Playback();
    // Once Ogg channel 0 has finished, the music returns to the player's chosen volume. Clearing
    // the flag makes this happen once, and the bound check must precede the call into the player.
    if (playback.musicDown && OggPlayerBound() && OggIsPlaying(0) == 0) {
        playback.musicDown = false;
        SetMusicVolume(SoundPrefs().volumes.music);
    }
    for (int channel = 0; channel < kPolledSoundChannels; ++channel) DSoundPollChannelEnd(channel);
    KeepCdLooping();
    if (playback.midiLoop && MidiStopped()) MidiRestart();
    KeepMp3Looping();
    if (playback.waveLoop && WavePlaying() == 0) {
        // Without "from 0" MCI would play on from the current position, which is the end of a
        // finished wave.
        App().mciCommand = "play zentwave from 0";
        SendMciCommand(App().mciCommand);
    }
    // Only asynchronous movies are driven by the tick. The due frame is shown before the end is
    // tested, so the rewind comes after it.
    if (playback.movieActive && playback.movieAsync) ShowMovieFrameDue();
    if (playback.movieLoop && playback.movieActive && playback.movieAsync && MovieReachedEnd()) RewindMovie();
}

// 'd' opens the debug window while the script comes from text files, besides what the input
// makes of the character.
void OnCharacter(const platform::Message& message) {
    if (message.wParam == 'd' && Script().FromTextFiles()) OpenDebugWindow();
}

}  // namespace

intptr_t MainWndProc(const platform::Message& message) {
    NoteSceneChange();  // menu commands and the input handlers change settings a save keeps
    // Comes before the input handlers, because a message they answer returns on the next line.
    if (message.id == platform::msg::Char) OnCharacter(message);
    // An empty result means the input handlers did not take the message; any value, 0 included, is
    // the final answer.
    if (std::optional<intptr_t> result = HandleInputMessage(message)) return *result;
    switch (message.id) {
        case platform::msg::Create: BuildWindowMenu(); return 0;
        case platform::msg::Paint: ShowScreenSurface(); return 0;
        case platform::msg::Timer:
            if (message.wParam == kTickTimerId) OnTick();
            return 0;
        case platform::msg::Close: return OnClose();
        // The session is ending, so the question and the ":close" callback are skipped.
        case platform::msg::EndSession: CloseWindow(); return 0;
        // Needs no return: OnDestroy never comes back, so control cannot fall into the next case.
        case platform::msg::Destroy: OnDestroy();
        // The command id is the low 16 bits; 0x00010005 gives command 5.
        case platform::msg::Command: HandleCommand(static_cast<uint16_t>(message.wParam & 0xFFFF)); return 0;
        case platform::kMciNotifyMessage: OnMciNotice(message.wParam); return 0;
        default: return 0;
    }
}

// The four functions are local to this file, so the code that runs the end can reach them only
// once they are installed here.
void InstallMainWindowEndSteps() {
    InstallEndStep(EndStep::EndCallback, CallEndCallback);
    InstallEndStep(EndStep::FinishOutsideLibraries, FinishOutsideLibraries);
    InstallEndStep(EndStep::CloseScriptFiles, CloseScriptFiles);
    InstallEndStep(EndStep::DetachMenu, DetachMenu);
}

}  // namespace zent
