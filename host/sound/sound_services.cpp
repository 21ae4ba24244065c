#include "host/sound/sound_services.h"

#include "host/sound/cd_audio.h"
#include "host/sound/movies.h"
#include "host/sound/mp3_music.h"
#include "host/sound/ogg_player.h"
#include "host/sound/sound_settings.h"

namespace zent {

// The looped music and CD audio always stop; `all` also takes the channels, music files and movies.
void StopAllSound(bool all) {
    LoopBgmStop();
    Playback().cdLoop = false;
    Playback().mp3Loop = false;
    CdStopWithFade();
    if (!all) return;
    for (int channel = 0; channel < kSoundChannelCount; ++channel) {
        if (OggPlayerOwns(channel)) SoundChannelStop(channel);
        else if (Channels().loop[static_cast<size_t>(channel)]) DSoundStopChannel(channel);
    }
    Mp3Stop();
    StopMovies();
}

MusicState& Music() {
    static MusicState state;
    return state;
}

VoiceState& Voices() {
    static VoiceState state;
    return state;
}

PlaybackState& Playback() {
    static PlaybackState state;
    return state;
}

}  // namespace zent
