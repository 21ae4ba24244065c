#pragma once

namespace zent {

// Wires every layer's hooks into the layers below it, bottom layer first. The program, and any
// test program that runs the engine, calls it once at start-up before anything else runs.
void InstallEngineHooks();

}  // namespace zent
