/*
 * Plays one MIDI file at a time on the MCI sequencer, with its device id, name and temporary file
 * in the shared MidiState. MidiPlay stops the old file, prepares and opens the new one, and starts
 * it through MidiRestart, which also serves to repeat a looping file.
 */
#include "host/sound/midi.h"

#include "host/sound/media_files.h"
#include "platform/media/mci.h"

namespace zent {
namespace {

constexpr const char* kConvertedMidi = "Zenttmp.mid";

bool Send(const std::string& command, std::string* reply = nullptr) {
    return platform::MciSendString(command, reply) == 0;
}

// The sequencer counts in milliseconds, which the restart's seek relies on.
bool OpenSequencer(const std::string& path) {
    std::string id;
    if (!Send("open \"" + path + "\" type sequencer alias zentmidi", &id)) return false;
    // MCI answers an open with the device id as text. It is stored before the time format is set,
    // so MidiStop still closes the device if that fails.
    Midi().deviceId = static_cast<uint32_t>(std::stoul(id));
    return Send("set zentmidi time format milliseconds");
}

}  // namespace

MidiState& Midi() {
    static MidiState state;
    return state;
}

int MidiStop() {
    MidiState& midi = Midi();
    // With no device open the commands are skipped, but the cleanup below still runs.
    if (midi.deviceId != 0 && !(Send("stop zentmidi") && Send("close zentmidi"))) return 0;
    RemoveTemporary(midi.temporary);
    midi.deviceId = 0;
    midi.currentName.clear();
    return 1;
}

int MidiPlay(const std::string& fileName, bool loop) {
    MidiStop();
    Playback().midiLoop = false;
    if (fileName.empty()) return 1;
    MidiState& midi = Midi();
    midi.currentName = fileName;
    MediaFile file = PrepareMediaFile(fileName, {"mid"}, kConvertedMidi);
    if (file.status == MediaFileStatus::Skipped) return 1;
    if (file.status == MediaFileStatus::NoExpandEntry) return 0;
    // Recorded before the open, so that the next stop deletes the file even if the sequencer
    // refuses it.
    midi.temporary = file.temporary;
    if (!OpenSequencer(file.path)) return 0;
    Playback().midiLoop = loop;
    MidiRestart();
    return 1;
}

void MidiRestart() {
    // A sequencer that has played out stands at the end, so it must go back before it can play
    // again.
    if (Send("seek zentmidi to start")) Send("play zentmidi notify");
}

bool MidiStopped() {
    std::string mode;
    // False when nothing is open, so there is no closed sequencer to restart.
    return Midi().deviceId != 0 && Send("status zentmidi mode", &mode) && mode == "stopped";
}

}  // namespace zent
