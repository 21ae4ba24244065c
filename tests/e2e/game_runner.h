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
    long peakResidentKb = 0;  // the largest resident size the run reached
};

struct RunOptions {
    std::vector<std::string> extraArgs{};
    unsigned timeLimitMs = 60000;
    bool withInput = false;
    std::string lockFolder{};  // empty: a private one inside the game folder
    std::vector<std::pair<std::string, std::string>> environment{};  // set for the run
    bool virtualClock = true;  // off only where two copies must meet in real time
    bool realWindow = false;   // a visible window on a virtual X display (xvfb-run) instead of headless
    // With realWindow: the X display to run on (a server the test started), instead of a new
    // one from xvfb-run.
    std::string xDisplay{};
    bool headless = true;     // false without realWindow: started as a player starts it, on the display it finds
    // Real seconds after which the run is killed (exit code 137), for a run that could hang
    // where the engine's own clock never moves; 0 for none.
    unsigned killAfterSeconds = 0;
    // A shell command line put before the engine's; it must end by running its arguments in
    // its own process (`exec "$@"`), so the engine keeps its process id.
    std::string launcher{};
    // With a real window: the renderer SDL is asked for, and the dots per inch the virtual
    // display reports (0 leaves it its default).
    std::string renderDriver = "software";
    int displayDpi = 0;
};

// Where two files' bytes first differ (also where the shorter one ends); npos when they are
// equal. A message can name the place without printing files of thousands of bytes.
size_t FirstDifference(const std::string& a, const std::string& b);

// Whether runs with a real window can be made here.
bool XvfbAvailable();

// The id of a process that has ended, as a killed run's names it in the files it left.
int EndedProcess();
// The name of the temporary file a run with process id `pid` writes `name` (a path in the game
// folder) through before it takes the name: hidden, beside it, ".<leaf>.zent-<pid>.part".
std::string WriteFileOfRun(const std::string& name, const std::string& pid);

// Script lines that go on only once the test has put the file NAME into the game's folder.
std::string WaitForFileLines(const std::string& name);

RunResult RunEngine(const GameFolder& game, const RunOptions& options = {});
// Gives the run these input lines (none when empty) and runs it.
RunResult RunEngineWithInput(const GameFolder& game, const std::string& inputLines, RunOptions options = {});

}  // namespace e2e
