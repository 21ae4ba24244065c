// Words that match no keyword may name a voice file: v<name>, dv<name>, mv<name>.
#include <string>
#include <string_view>

#include "host/commands/commands_hooks.h"
#include "host/core/engine/engine_hooks.h"
#include "host/core/engine/fatal_error.h"
#include "host/sound/dwave.h"
#include "host/sound/sound_channels.h"
#include "host/sound/sound_services.h"
#include "host/sound/sound_settings.h"

namespace zent {
namespace {

// Only the word is folded to lower case, so the prefix must be given in lower case. A word shorter
// than the prefix does not match.
bool StartsWithIgnoringCase(std::string_view word, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i) {
        if (i >= word.size()) return false;
        char c = word[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != prefix[i]) return false;
    }
    return true;
}

// DispatchCommand comes here last, through the fallbackWord hook. Only the prefix ignores case and
// is cut off: "V01a" plays voice\01a.wav, "mv7" plays voice\7.mp3.
bool PlayVoiceWord(std::string_view word) {
    if (StartsWithIgnoringCase(word, "v")) {
        WavePlay(Format("voice\\%s.wav", std::string(word.substr(1)).c_str()), false);
        Voices().waveVoicePlaying = true;
    } else if (StartsWithIgnoringCase(word, "dv") && !SoundPrefs().dvVoiceFormOff) {
        DWavePlay(kVoiceChannel, Format("voice\\%s.wav", std::string(word.substr(2)).c_str()), false);
    } else if (StartsWithIgnoringCase(word, "mv")) {
        PlayVoiceAsMusic(Format("voice\\%s.mp3", std::string(word.substr(2)).c_str()));
        Voices().mp3VoicePlaying = true;
    } else {
        // False makes DispatchCommand raise the unknown command error, which a dv word also meets
        // while dvVoiceFormOff is set.
        return false;
    }
    // True says only that the form matched; no result of the playback is looked at.
    return true;
}

}  // namespace

void InstallCommandsHooks() { Hooks().fallbackWord = PlayVoiceWord; }

}  // namespace zent
