#pragma once
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// A game folder made by a test in its own temporary folder, and one run of the real engine
// on it (headless, virtual clock, its own single-instance lock folder).
class GameFolder {
public:
    GameFolder();
    ~GameFolder();
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    const std::string& Path() const { return path_; }
    // Writes a script given in UTF-8 as code page 932 bytes.
    void WriteScript(const std::string& name, const std::string& utf8Text) const;
    void WriteBytes(const std::string& name, const std::string& bytes) const;
    void WriteInput(const std::string& lines) const;
    std::string ReadBytes(const std::string& name) const;
    bool Exists(const std::string& name) const;

private:
    std::string path_;
};

struct RunResult {
    int exitCode = -1;
    std::string out;  // stdout
    std::string err;  // stderr (message boxes land here as "caption: text")
};

struct RunOptions {
    std::vector<std::string> extraArgs{};
    unsigned timeLimitMs = 60000;
    bool withInput = false;
    std::string lockFolder{};  // empty: a private one inside the game folder
    std::vector<std::pair<std::string, std::string>> environment{};  // set for the run
    bool virtualClock = true;  // off only where two copies must meet in real time
    bool realWindow = false;   // a visible window on a virtual X display (xvfb-run) instead of headless
    // With a real window: the renderer SDL is asked for, and the dots per inch the virtual
    // display reports (0 leaves it its default).
    std::string renderDriver = "software";
    int displayDpi = 0;
};

// Whether runs with a real window can be made here.
bool XvfbAvailable();

RunResult RunEngine(const GameFolder& game, const RunOptions& options = {});
// Gives the run these input lines (none when empty) and runs it.
RunResult RunEngineWithInput(const GameFolder& game, const std::string& inputLines, RunOptions options = {});

}  // namespace e2e
