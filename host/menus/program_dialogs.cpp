#include "host/menus/program_dialogs.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/core/dispatch/trace_switch.h"
#include "host/core/engine/app_context.h"
#include "host/core/script/command_arguments.h"
#include "host/graphics/text/display_settings.h"
#include "host/graphics/text/text_window.h"
#include "host/interaction/waits.h"
#include "host/saves/game_reset.h"
#include "host/sound/sound_services.h"
#include "host/sound/sound_settings.h"
#include "platform/system/codepage.h"
#include "platform/system/sjis_text.h"
#include "platform/widgets/dialog.h"
#include "platform/window/message_box.h"

namespace zent {

namespace detail {
ProgramDialogState gProgramDialogState;
}  // namespace detail

namespace {

// Control ids of the dialog resources; labels without a name get ids of their own.
constexpr int kTraceText = 1005;
constexpr int kStepBox = 1009;
constexpr int kDriveList = 1003;
constexpr int kSpeedSlider = 1006;
constexpr int kVoiceSlider = 1006;
constexpr int kEffectsSlider = 1007;
constexpr int kMusicSlider = 1008;
constexpr int kVoiceLabel = 1011;
constexpr int kEffectsLabel = 1012;
constexpr int kMusicLabel = 1013;
constexpr int kCaptionLabel = 2001;
constexpr int kFastLabel = 2002;
constexpr int kSlowLabel = 2003;

constexpr size_t kTraceTextKept = 999;  // bytes of the trace a variable line is added to
constexpr int32_t kTextSpeedMaximum = 100;
constexpr int kVolumeWidthWithoutMusic = 140;  // pixels
constexpr int kTitleBarAllowance = 24;         // pixels above a dialog's client area

// The first channels the volume dialog sets, and the pair the streamed music plays on.
constexpr int kFirstMusicChannel = 198;
constexpr int kOggMusicChannel = 99;  // the Ogg player's music, which follows the music slider
constexpr int32_t kSilentLevel = -10000;
constexpr int32_t kLevelPerStep = -25;

// Dialog resources measure in dialog units; their fonts make a unit about a pixel and a half.
constexpr int Du(int units) { return units * 3 / 2; }
constexpr platform::PixelRect DuRect(int x, int y, int width, int height) {
    return {Du(x), Du(y), Du(width), Du(height)};
}

ProgramDialogState& State() { return detail::gProgramDialogState; }

// --- Debug window ---

std::unique_ptr<platform::Dialog> MakeDebugWindow() {
    auto window = std::make_unique<platform::Dialog>(SJ("デバッグウィンドウ"), Du(259), Du(95));
    window->AddTextBox(kTraceText, DuRect(7, 7, 245, 57));
    window->AddCheckBox(kStepBox, DuRect(7, 69, 58, 19), SJ("ステップ実行"));
    platform::Dialog* self = window.get();
    window->onCommand = [self](int command) {
        if (command == platform::kDialogCancel) self->Hide();
    };
    return window;
}

// --- Slider dialogs ---

// A setting outside the slider's range is held to it, and keeps the value the slider shows.
int32_t HoldToRange(int32_t& setting, int32_t minimum, int32_t maximum) {
    setting = std::clamp(setting, minimum, std::max(minimum, maximum));
    return setting;
}

struct SpeedDialogLook {
    const char* utf8Title;
    const char* utf8Caption;
    int heightUnits;
};

constexpr SpeedDialogLook kTextSpeedLook{"文字表示設定", "表示速度", 93};
constexpr SpeedDialogLook kAutoSpeedLook{"オートモード速度設定", "オートモード速度", 74};

// One slider, fast at the left and slow at the right. The dialog has no OK button: closing it
// accepts what the slider shows. Returns that position.
int32_t RunSpeedDialog(const SpeedDialogLook& look, int32_t& setting, int32_t minimum, int32_t maximum) {
    platform::Dialog dialog(SJ(look.utf8Title), Du(187), Du(look.heightUnits));
    const int sliderTop = look.heightUnits / 2 - 10;
    dialog.AddLabel(kCaptionLabel, DuRect(7, 7, 120, 10), SJ(look.utf8Caption));
    dialog.AddSlider(kSpeedSlider, DuRect(7, sliderTop, 173, 18), false);
    dialog.AddLabel(kFastLabel, DuRect(7, sliderTop + 20, 24, 10), SJ("速い"));
    dialog.AddLabel(kSlowLabel, DuRect(156, sliderTop + 20, 24, 10), SJ("遅い"));
    dialog.SetRange(kSpeedSlider, minimum, maximum);
    dialog.SetPosition(kSpeedSlider, HoldToRange(setting, minimum, maximum));
    int32_t chosen = setting;
    dialog.onCommand = [&](int command) {
        if (command != platform::kDialogCancel) return;
        chosen = dialog.Position(kSpeedSlider);
        dialog.End(0);
    };
    dialog.RunModal();
    return chosen;
}

int32_t OggLevel(int32_t attenuation) {
    return attenuation >= kMaxVolume ? kSilentLevel : attenuation * kLevelPerStep;
}

void SetChannelVolume(int channel, const VolumeSettings& volumes) {
    const bool ogg = OggPlayerTakesVolume(channel);
    int32_t attenuation = channel == kVoiceChannel ? volumes.voice : volumes.soundEffects;
    if (ogg && channel == kOggMusicChannel) attenuation = volumes.music;
    if (ogg) OggSetVolume(channel, OggLevel(attenuation));
    else DSoundSetChannelVolume(attenuation, channel);
}

// While the sliders move, music that carries a voice keeps its level; closing always sets it.
void ApplyVolumes(bool closing) {
    VolumeSettings& volumes = SoundPrefs().volumes;
    for (int channel = kFirstMusicChannel; channel < kSoundChannelCount; ++channel)
        DSoundSetChannelVolume(volumes.music, channel);
    for (int channel = 0; channel < kFirstMusicChannel; ++channel) SetChannelVolume(channel, volumes);
    if (!closing && Voices().mp3VoicePlaying && !Playback().movieActive) return;
    volumes.currentMusic = volumes.music;
    SetMusicVolume(volumes.music);
}

void ReadVolumeSliders(const platform::Dialog& dialog) {
    VolumeSettings& volumes = SoundPrefs().volumes;
    volumes.voice = dialog.Position(kVoiceSlider);
    volumes.soundEffects = dialog.Position(kEffectsSlider);
    volumes.music = dialog.Position(kMusicSlider);
}

void AddVolumeSlider(platform::Dialog& dialog, int labelId, int sliderId, int leftUnits, const char* utf8Label) {
    dialog.AddLabel(labelId, DuRect(leftUnits, 7, 32, 10), SJ(utf8Label));
    dialog.AddSlider(sliderId, DuRect(leftUnits + 6, 20, 20, 84), true);
    dialog.SetRange(sliderId, 0, kMaxVolume);
}

void SpeakEnglish(platform::Dialog& dialog) {
    dialog.SetTitle("Volume Settings");
    dialog.SetText(kEffectsLabel, "SE");
    dialog.SetText(kVoiceLabel, "Voice");
    dialog.SetText(kMusicLabel, "BGM");
}

// --- CD drive ---

// CD audio plays from the track files in the game folder: there are no drive letters to offer
// besides the default.
std::vector<std::string> CdDriveRoots() { return {}; }

void SelectStoredDrive(platform::Dialog& dialog) {
    dialog.SelectItem(kDriveList, 0);
    const std::string& stored = SoundPrefs().cdDrive;
    for (int i = 1; i < dialog.ItemCount(kDriveList); ++i) {
        if (dialog.ItemText(kDriveList, i) != stored) continue;
        dialog.SelectItem(kDriveList, i);
        return;
    }
}

// The CD device opens the chosen drive the next time it plays; a track that was playing
// starts again there.
void ChooseCdDrive(const std::string& root) {
    SoundPrefs().cdDrive = root;
    PlaybackState& playback = Playback();
    const int32_t track = playback.cdTrack > 0 ? playback.cdTrack : 0;
    const bool loop = playback.cdLoop;
    if (track > 0) playback.cdTrack = -1;
    CdStop();
    CdClose();
    if (track > 0) CdPlay(track, loop);
}

}  // namespace

ProgramDialogSettings& ProgramDialogs() { return State().settings; }

// The layer draws dialogs over the game picture, so the window sits at its bottom-left
// corner rather than below the main window.
void OpenDebugWindow() {
    if (DebugWindowOpen()) return;
    platform::Dialog*& window = State().debugWindow;
    delete window;  // a closed window is only hidden: a new one takes its place
    window = MakeDebugWindow().release();
    DebugTrace().windowMade = true;
    window->MoveTo(0, std::max(0, Screen().height - Du(95) - kTitleBarAllowance));
    window->Show();
}

void ShowDebugTrace(std::string_view cp932Text) {
    if (DebugWindowOpen()) State().debugWindow->SetText(kTraceText, cp932Text);
}

void AddDebugTraceLine(std::string_view cp932Line) {
    if (!DebugWindowOpen()) return;
    platform::Dialog& window = *State().debugWindow;
    std::string text(platform::SjisPrefix(window.Text(kTraceText), kTraceTextKept));
    text += "\r\n";
    text += cp932Line;
    window.SetText(kTraceText, text);
}

void PauseIfStepping() {
    if (State().debugWindow->Checked(kStepBox))
        platform::ShowMessageBox(SJ("ステップ実行中"), SJ("ステップ実行"));
}

void RunTextSpeedDialog() {
    TextWindow& window = TextWin();
    const int32_t speed = RunSpeedDialog(kTextSpeedLook, window.speed, 0, kTextSpeedMaximum);
    window.speed = speed;
    window.menuSpeeds[0] = speed;
}

void RunAutoSpeedDialog() {
    const DisplaySettings& range = DisplayPrefs();
    int32_t& autoTime = ClickWait().autoTimeMs;
    autoTime = RunSpeedDialog(kAutoSpeedLook, autoTime, range.autoModeMin, range.autoModeMax);
}

void RunVolumeDialog() {
    const ProgramDialogSettings& settings = ProgramDialogs();
    platform::Dialog dialog(SJ("ボリュームの設定"), Du(115), Du(111));
    AddVolumeSlider(dialog, kVoiceLabel, kVoiceSlider, 5, "ボイス");
    AddVolumeSlider(dialog, kEffectsLabel, kEffectsSlider, 42, "効果音");
    AddVolumeSlider(dialog, kMusicLabel, kMusicSlider, 79, "ＢＧＭ");
    if (settings.englishDialog) SpeakEnglish(dialog);
    const VolumeSettings& volumes = SoundPrefs().volumes;
    dialog.SetPosition(kVoiceSlider, volumes.voice);
    dialog.SetPosition(kEffectsSlider, volumes.soundEffects);
    dialog.SetPosition(kMusicSlider, volumes.music);
    if (settings.musicVolumeRemoved) {
        dialog.SetClientSize(kVolumeWidthWithoutMusic, Du(111));
        dialog.EnableControl(kMusicSlider, false);
    }
    dialog.onChange = [&](int) {
        ReadVolumeSliders(dialog);
        ApplyVolumes(false);
    };
    dialog.onCommand = [&](int command) {
        if (command != platform::kDialogCancel) return;
        ReadVolumeSliders(dialog);
        ApplyVolumes(true);
        KeepDefaultVolumes();  // the player's choice outlasts a reset
        dialog.End(0);
    };
    dialog.RunModal();
}

void RunCdDriveDialog() {
    platform::Dialog dialog(SJ("ＣＤドライブ選択"), Du(71), Du(45));
    dialog.AddDropDown(kDriveList, DuRect(7, 7, 57, 12));
    dialog.AddButton(platform::kDialogOk, DuRect(7, 25, 27, 13), "OK");
    dialog.AddButton(platform::kDialogCancel, DuRect(37, 25, 27, 13), SJ("ｷｬﾝｾﾙ"));
    for (const std::string& root : CdDriveRoots()) dialog.InsertItem(kDriveList, -1, root);
    dialog.InsertItem(kDriveList, 0, SJ("デフォルト"));
    SelectStoredDrive(dialog);
    dialog.onCommand = [&](int command) {
        if (command == platform::kDialogOk) {
            const int chosen = dialog.SelectedItem(kDriveList);
            ChooseCdDrive(chosen > 0 ? dialog.ItemText(kDriveList, chosen) : std::string());
        }
        if (command == platform::kDialogOk || command == platform::kDialogCancel) dialog.End(command);
    };
    dialog.RunModal();
}

}  // namespace zent
