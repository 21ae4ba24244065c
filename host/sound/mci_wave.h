#pragma once
#include <string>

#include "host/sound/sound_services.h"

namespace zent {

// One WAV file at a time on the wave player under the alias "zentwave" (`wave`, `waveloop`,
// the v<name> voice form, menu sounds without the sound device). The window's 30 ms tick
// restarts a looping wave it finds stopped; the loop word is Playback().waveLoop.
// WavePlay, WaveStop, WaveStopAndClean, WavePlaying and SendMciCommand are declared with the
// other sound services.

struct MciWaveRecord {
    std::string fileName;   // what the next open plays
    std::string scriptName; // the name as the script gave it
    std::string temporary;  // expanded or converted for it, deleted at the next stop
};

MciWaveRecord& MciWave();

// 1 while a wave plays once; 0 when it loops, has stopped, or the player cannot tell.
int WaveOncePlaying();

}  // namespace zent
