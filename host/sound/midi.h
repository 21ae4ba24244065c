#pragma once
#include <cstdint>
#include <string>

#include "host/sound/sound_services.h"

namespace zent {

// One MIDI file at a time on the sequencer (`play`, `playonce` with a file name). The
// window's 30 ms tick restarts a looping MIDI it finds stopped (MidiStopped, MidiRestart,
// declared with the other sound services); the loop word is Playback().midiLoop.

struct MidiState {
    uint32_t deviceId = 0;  // 0: no sequencer open
    std::string currentName;
    std::string temporary;  // expanded or converted for it, deleted at the next stop
};

MidiState& Midi();

// Stops the current MIDI and plays `fileName` from its start. 1 when done (or nothing to do),
// 0 when the sequencer refused the file.
int MidiPlay(const std::string& fileName, bool loop);
// 0 when the sequencer would not stop or close; the state is then left as it was.
int MidiStop();

}  // namespace zent
