#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace zent {

// The host's application record, reached by every subsystem through App().
struct AppContext {
    int showCommand = 1;
    std::string commandLine;
    bool menuAttached = true;
    bool mainWindowCreated = false;
    int mciBusy = 0;
    std::string mciCommand;                 // MCI command text being built
    std::array<int, 5> windowProcWords{};   // the window procedure's own words
    int fullScreen = 0;
    int windowProcMarker = -1;              // reset to -1 at every start-up pass
    std::string windowProcTextA;            // emptied at every start-up pass
    std::string windowProcTextB;
};

AppContext& App();

// Screen size of the game (first script line) and the standing-image positions derived from it.
struct ScreenGeometry {
    int width = 640;
    int height = 480;
    int quarter = 160;
    int half = 320;
    int threeQuarters = 480;
};

ScreenGeometry& Screen();
void DeriveScreenConstants();

}  // namespace zent
