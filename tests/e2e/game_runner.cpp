/*
 * Builds throwaway game folders and runs the real engine binary on them through a shell command
 * line. A test fills a GameFolder, then RunEngineWithInput stores the input lines there and hands
 * over to RunEngine, which composes the command, waits for it and reads the captured output back.
 * The folder is the shared state: scripts, input, shots, stdout, stderr and, unless the options
 * name another, the lock folder all live in it, so results must be read before the GameFolder is
 * destroyed.
 */
#include "tests/e2e/game_runner.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/system/codepage.h"

namespace e2e {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The shell reads everything between single quotes literally, so only a quote itself needs care:
// it closes the string, adds an escaped quote and reopens it. it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct ShellRun {
    // Stays -1 when the shell could not be started; WIFEXITED is false for that value, so
    // RunEngine then reports exit code -1.
    int status = -1;
    long peakResidentKb = 0;
};

// As std::system, also reading the largest resident size the shell and what it ran reached.
ShellRun RunShell(const std::string& command) {
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    ShellRun run;
    if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return run;
    struct rusage usage {};
    // A signal may interrupt the wait before the child ends, so EINTR tries again. wait4 gives the
    // usage of this child and the descendants it waited for, not of earlier runs.
    while (::wait4(pid, &run.status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.peakResidentKb = usage.ru_maxrss;
    return run;
}

}  // namespace

GameFolder::GameFolder() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zent-e2e-XXXXXX";
    path_ = ::mkdtemp(pattern);
}

GameFolder::~GameFolder() {
    if (!std::getenv("ZENT_KEEP_E2E")) std::filesystem::remove_all(path_);
}

void GameFolder::WriteScript(const std::string& name, const std::string& utf8Text) const {
    WriteBytes(name, platform::Utf8ToCp932(utf8Text));
}

void GameFolder::WriteBytes(const std::string& name, const std::string& bytes) const {
    std::filesystem::path full = std::filesystem::path(path_) / name;
    std::filesystem::create_directories(full.parent_path());
    // The unnamed stream closes at the end of the statement, so the bytes are flushed before an
    // engine run can start.
    std::ofstream(full, std::ios::binary) << bytes;
}

void GameFolder::WriteInput(const std::string& lines) const { WriteBytes(".input", lines); }

std::string GameFolder::ReadBytes(const std::string& name) const { return ReadFile(path_ + "/" + name); }

bool GameFolder::Exists(const std::string& name) const { return std::filesystem::exists(path_ + "/" + name); }

RunResult RunEngine(const GameFolder& game, const RunOptions& options) {
    std::string lockFolder = options.lockFolder.empty() ? game.Path() + "/.run" : options.lockFolder;
    std::filesystem::create_directories(lockFolder);
    std::string outPath = game.Path() + "/.stdout";
    std::string errPath = game.Path() + "/.stderr";
    // The software renderer by default: the GL driver a virtual display offers is loaded and
    // unloaded with thread-local data that the leak checker of sanitized runs trips over at exit.
    // No sound card either, unless the test names the sound driver itself.
    const bool namesSoundDriver = std::any_of(options.environment.begin(), options.environment.end(),
                                              [](const auto& variable) { return variable.first == "SDL_AUDIODRIVER"; });
    // The display's settings lead the line, so that they reach the engine through the kill timer
    // and the launcher as well.
    std::string displaySettings;
    std::string display;
    if (options.realWindow) {
        displaySettings = std::string(namesSoundDriver ? "" : "SDL_AUDIODRIVER=dummy ") +
                          "SDL_RENDER_DRIVER=" + options.renderDriver + " ";
        if (!options.xDisplay.empty()) displaySettings += "DISPLAY=" + options.xDisplay + " ";
        else display = "xvfb-run -a ";
        // SDL reads a virtual display's DPI only from the core protocol's screen size.
        if (options.displayDpi > 0) {
            displaySettings += "SDL_VIDEO_X11_XRANDR=0 ";
            // xvfb-run's -s takes all server arguments as one word, hence the quoting: 144 gives
            // -s '-screen 0 1920x1080x24 -dpi 144'.
            display += "-s " + ShellQuote("-screen 0 1920x1080x24 -dpi " + std::to_string(options.displayDpi)) + " ";
        }
    }
    std::string command = "XDG_RUNTIME_DIR=" + ShellQuote(lockFolder) + " " + displaySettings;
    // These follow the defaults because the last assignment of a name wins, so a test can even
    // replace XDG_RUNTIME_DIR. Only the value is quoted: a quoted name would no longer be an
    // assignment.
    for (const auto& [name, value] : options.environment) command += name + "=" + ShellQuote(value) + " ";
    if (options.killAfterSeconds) command += "timeout -s KILL " + std::to_string(options.killAfterSeconds) + " ";
    // Left unquoted, as it is shell text of several words.
    if (!options.launcher.empty()) command += options.launcher + " ";
    command += display + ShellQuote(ZENT_BINARY) + (options.realWindow || !options.headless ? "" : " --headless") +
               (options.virtualClock ? " --virtual-clock" : "") + " --time-limit " +
               std::to_string(options.timeLimitMs) + " --shots " + ShellQuote(game.Path());
    if (options.withInput) command += " --input " + ShellQuote(game.Path() + "/.input");
    for (const std::string& arg : options.extraArgs) command += " " + ShellQuote(arg);
    command += " " + ShellQuote(game.Path()) + " >" + ShellQuote(outPath) + " 2>" + ShellQuote(errPath);
    const ShellRun shell = RunShell(command);
    RunResult result;
    result.exitCode = WIFEXITED(shell.status) ? WEXITSTATUS(shell.status) : -1;
    result.peakResidentKb = shell.peakResidentKb;
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

size_t FirstDifference(const std::string& a, const std::string& b) {
    if (a == b) return std::string::npos;
    const size_t common = std::min(a.size(), b.size());
    // Stopping at the shorter length keeps the comparison inside both strings: "abc" and "abd"
    // give 2, "abc" and "abcd" give 3.
    return static_cast<size_t>(std::mismatch(a.begin(), a.begin() + static_cast<ptrdiff_t>(common), b.begin()).first -
                               a.begin());
}

// The label carries the file name, so one script can wait for several different files. The lines
// overwrite %1.
std::string WaitForFileLines(const std::string& name) {
    return "*wait_" + name + "\nfileexist %1,\"" + name + "\"\nif %1==0 wait 20:goto *wait_" + name + "\n";
}

bool XvfbAvailable() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

int EndedProcess() {
    const pid_t pid = ::fork();
    // _exit skips the exit handlers and stream buffers copied from the test process, which would
    // otherwise run or flush twice.
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// For example, "docs/a.csv" with pid "42" gives "docs/.a.csv.zent-42.part".
std::string WriteFileOfRun(const std::string& name, const std::string& pid) {
    const size_t leaf = name.rfind('/') + 1;  // 0 when there is no folder
    return name.substr(0, leaf) + "." + name.substr(leaf) + ".zent-" + pid + ".part";
}

RunResult RunEngineWithInput(const GameFolder& game, const std::string& inputLines, RunOptions options) {
    // The input lines alone decide this, whatever the caller set; an .input left by an earlier run
    // is not passed on when they are empty.
    options.withInput = !inputLines.empty();
    if (options.withInput) game.WriteInput(inputLines);
    return RunEngine(game, options);
}

}  // namespace e2e
