#pragma once
#include <signal.h>
#include <spawn.h>

namespace platform {

// A started program begins with every signal at its default action and none blocked, whatever
// the engine ignores or blocks for itself. `moreFlags` are further POSIX_SPAWN_ flags to set.
// Inline: the outside libraries start programs too, and link none of this layer.
inline void StartWithDefaultSignals(posix_spawnattr_t& attributes, short moreFlags = 0) {
    sigset_t noSignals;
    sigset_t allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &allSignals);
    posix_spawnattr_setflags(&attributes,
                             static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | moreFlags));
}

}  // namespace platform
