// Every benchmark program measures the engine wired as the program wires it at start-up.
#include <benchmark/benchmark.h>

#include "host/app/engine_hooks_install.h"

int main(int argc, char** argv) {
    zent::InstallEngineHooks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
