#pragma once

namespace platform {

// SIGTERM and SIGINT (kill, Ctrl+C, the session ending) ask the engine to end the way the
// destroyed window ends it. The handler only records the request; the message pump and the
// interpreter loop take it up. A second signal while the first is being served ends the
// process at once, with the system's default action.
void InstallEndSignals();
// True once, for the first request that came in.
bool TakeEndSignal();

}  // namespace platform
