/*
 * Plays one WAV at a time through MCI command strings under a fixed alias. WavePlay stops and
 * cleans up the old wave, has the file prepared, stores its path in the shared MciWaveRecord and
 * opens it from there. Looping is not asked of MCI: it is just the flag in Playback().
 */
#include "host/sound/mci_wave.h"

#include "host/core/dispatch/interpreter_state.h"
#include "host/core/engine/app_context.h"
#include "host/sound/media_files.h"
#include "host/sound/sound_settings.h"
#include "platform/media/mci.h"

namespace zent {
namespace {

constexpr const char* kConvertedWave = "Zenttmp.wav";

// Every command goes through the context's command text, as the window's tick does.
void SendWaveCommand(std::string command) {
    App().mciCommand = std::move(command);
    SendMciCommand(App().mciCommand);
}

// With nothing open both commands fail, and the failure is ignored. The alias must be free before
// the next open can use it.
void CloseWave() {
    SendWaveCommand("stop zentwave");
    SendWaveCommand("close zentwave");
}

void OpenAndPlayWave(bool loop) {
    Playback().waveLoop = loop;
    CloseWave();
    // The quotes keep a path with spaces together as one MCI argument.
    SendWaveCommand("open \"" + MciWave().fileName + "\" type waveaudio alias zentwave");
    SendWaveCommand("play zentwave");
}

bool Skipped(const std::string& fileName) {
    const SoundSettings& prefs = SoundPrefs();
    return fileName.empty() || !prefs.soundOn || (Interpreter().skipMode && !prefs.waveDemoMode);
}

}  // namespace

MciWaveRecord& MciWave() {
    static MciWaveRecord record;
    return record;
}

void SendMciCommand(std::string_view command) { platform::MciSendString(command); }

void WavePlay(const std::string& fileName, bool loop) {
    // Comes before the skip test, so a skipped or empty name still ends the previous wave.
    WaveStopAndClean();
    if (Skipped(fileName)) return;
    MediaFile file = PrepareMediaFile(fileName, {"wav"}, kConvertedWave);
    if (file.status != MediaFileStatus::Ready) return;
    MciWaveRecord& record = MciWave();
    record.fileName = file.path;
    record.temporary = file.temporary;
    record.scriptName = fileName;
    OpenAndPlayWave(loop);
}

// Leaves the record and its temporary file in place; WaveStopAndClean is the one that discards
// them.
int WaveStop() {
    Playback().waveLoop = false;
    CloseWave();
    return 1;
}

void WaveStopAndClean() {
    WaveStop();
    // The player has closed the file by now, so it can be deleted.
    RemoveTemporary(MciWave().temporary);
    MciWave().scriptName.clear();
    Voices().waveVoicePlaying = false;
}

// A player that does not answer (nothing open) plays nothing.
int WavePlaying() {
    std::string mode;
    // Modes other than "stopped", such as "paused", count as playing.
    return platform::MciSendString("status zentwave mode", &mode) == 0 && mode != "stopped" ? 1 : 0;
}

int WaveOncePlaying() { return Playback().waveLoop ? 0 : WavePlaying(); }

}  // namespace zent
