/*
 * Holds the one set of sound preferences, created on first use.
 */
#include "host/sound/sound_settings.h"

namespace zent {

SoundSettings& SoundPrefs() {
    static SoundSettings settings;
    return settings;
}

}  // namespace zent
