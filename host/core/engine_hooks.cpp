#include "host/core/engine_hooks.h"

namespace zent {

namespace detail {
// Constant-initialised: the higher layers install themselves from static initialisers, which
// may run before any other initialiser of this file.
constinit EngineHooks gEngineHooks;
}  // namespace detail

}  // namespace zent
