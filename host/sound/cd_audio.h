#pragma once
#include <cstdint>
#include <memory>

#include "platform/sound/sound_device.h"

namespace zent {

// CD audio: the tracks of the "disc" are files of the game folder (platform/media/cd_tracks.h)
// played one at a time. The CD volume is a mixer control of its own, 0..65535, which fades
// lower and scripts read and set; it does not follow the engine's other volumes. Every
// operation does nothing while CD audio is switched off in the window menu.

constexpr int32_t kCdMixerFull = 65535;

struct CdState {
    bool deviceOpen = false;
    int trackCount = 0;
    bool playing = false;     // a play was issued and not stopped
    bool openFailed = false;  // the last open found no tracks
    bool mixerProbed = false;
    int32_t mixerVolume = kCdMixerFull;
    int32_t restoreVolume = -1;  // `setcdrestorevol`; -1: none
    // The track last loaded, kept after it stops so that a looping track starts again at once.
    int32_t loadedTrack = 0;
    std::shared_ptr<platform::SoundBuffer> track;
    bool noticePending = false;  // the play's completion notice is owed to the main window
};

CdState& Cd();

// Opens the "disc": counts its tracks. Sets `openFailed` when there are none.
void CdOpen();
// Plays one track to its end; a track past the last plays the last. A disc of exactly one
// track plays nothing (its one track holds data on a mixed disc).
void CdPlayTrack(int32_t track);
// Stops the current track with the CD fade when a fade time is set; marks no track.
int CdStopWithFade();
// Lowers the CD mixer volume in 99 steps over the fade time, stops, waits a second and puts
// the mixer back where it was.
void CdFadeOut();

int32_t CdGetMixerVolume();
// Negative values become 0, values past the control's range its top.
void CdSetMixerVolume(int32_t value);

}  // namespace zent
