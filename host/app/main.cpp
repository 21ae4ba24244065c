// The engine's entry: one running copy, the game folder, the automation flags, the window.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "host/app/engine_hooks_install.h"
#include "host/app/startup.h"
#include "host/bridge/lua_bridge.h"
#include "host/core/dispatch/dll_cache.h"
#include "host/core/engine/app_context.h"
#include "host/core/engine/engine_hooks.h"
#include "host/core/engine/fatal_error.h"
#include "platform/automation/scripted_input.h"
#include "platform/sound/sound_device.h"
#include "platform/system/background_writes.h"
#include "platform/system/clock.h"
#include "platform/system/end_signals.h"
#include "platform/system/files.h"
#include "platform/system/instance_lock.h"
#include "platform/system/process.h"
#include "platform/system/program_exit.h"
#include "platform/system/random.h"
#include "platform/system/sjis_text.h"
#include "platform/widgets/message_box_dialog.h"
#include "platform/window/message_box.h"
#include "platform/window/window.h"

namespace {

constexpr const char* kInstanceLockName = "RurevIrez2";
constexpr int kUsageExitCode = 2;
// The game could not start: another copy runs, the one-copy check cannot be made, no display.
constexpr int kStartFailedExitCode = 4;
// The end from the watch thread waits at most this long for a step that waits on something
// the held main thread owns; then the system ends the process (SIGALRM).
constexpr unsigned kWatchEndSeconds = 60;

struct Options {
    std::string gameFolder = ".";
    bool headless = false;
    bool virtualClock = false;
    std::string inputFile;
    std::string shotFolder = ".";
    std::optional<uint32_t> timeLimit;
    std::string audioOut;
};

const char kUsage[] =
    "usage: zent [options] [GAME_DIR]\n"
    "Runs the game in GAME_DIR (default: the current folder).\n"
    "  --headless         no visible window; message boxes go to stderr\n"
    "  --virtual-clock    time moves only when the engine waits (repeatable runs)\n"
    "  --input FILE       timed player input: <ms> click X Y | rclick | move X Y |\n"
    "                     wheel up|down | key NAME [HOLD_MS] | shot NAME | answer yes|no|ok|cancel |\n"
    "                     type TEXT | menu ID | set ID VALUE\n"
    "  --shots DIR        where shot lines write NAME.png (default: the current folder)\n"
    "  --audio-out FILE   write everything the sound mixer plays to FILE as WAV\n"
    "  --time-limit MS    end with exit code 3 once the engine's clock passes MS\n"
    "  --help, --version\n";

[[noreturn]] void UsageError(const std::string& text) {
    std::fprintf(stderr, "zent: %s\n%s", text.c_str(), kUsage);
    std::exit(kUsageExitCode);
}

std::string ValueOf(int argc, char** argv, int& i) {
    if (i + 1 >= argc) UsageError(std::string(argv[i]) + " needs a value");
    return argv[++i];
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    bool folderGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (arg == "--version") {
            std::printf("zent %s\n", ZENT_VERSION);
            std::exit(0);
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--virtual-clock") {
            o.virtualClock = true;
        } else if (arg == "--input") {
            o.inputFile = ValueOf(argc, argv, i);
        } else if (arg == "--shots") {
            o.shotFolder = ValueOf(argc, argv, i);
        } else if (arg == "--audio-out") {
            o.audioOut = ValueOf(argc, argv, i);
        } else if (arg == "--time-limit") {
            std::string value = ValueOf(argc, argv, i);
            char* end = nullptr;
            unsigned long ms = std::strtoul(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || ms > 0xFFFFFFFFul) UsageError("bad --time-limit: " + value);
            o.timeLimit = static_cast<uint32_t>(ms);
        } else if (!arg.empty() && arg[0] == '-') {
            UsageError("unknown option " + arg);
        } else if (folderGiven) {
            UsageError("more than one game folder");
        } else {
            o.gameFolder = arg;
            folderGiven = true;
        }
    }
    return o;
}

// Output folders are made as they are named, like the shot folder.
void MakeFolder(const std::filesystem::path& folder, const std::string& what) {
    std::error_code error;
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    if (error) UsageError("cannot make the " + what + " " + folder.string() + ": " + error.message());
}

void ApplyAutomation(const Options& o) {
    MakeFolder(o.shotFolder, "shot folder");
    platform::UseVirtualClock(o.virtualClock);
    platform::SetTimeLimit(o.timeLimit);
    platform::SetShotFolder(o.shotFolder);
    if (!o.inputFile.empty())
        if (std::optional<std::string> error = platform::LoadScriptedInput(o.inputFile)) UsageError(*error);
}

// The capture file is the engine's own: a run that never starts (another copy runs, the command
// line is wrong) leaves the one at its name as it was.
void OpenSoundOutput(const Options& o) {
    if (!o.audioOut.empty()) MakeFolder(std::filesystem::path(o.audioOut).parent_path(), "folder of the audio file");
    if (std::optional<std::string> error = platform::SetSoundOutputOptions({o.headless, o.audioOut}))
        UsageError(*error);
}

// The shot folder is named relative to where zent was started, not to the game folder.
std::string AbsoluteFrom(const std::string& start, const std::string& path) {
    return path.empty() || path[0] == '/' ? path : start + "/" + path;
}

void ShowStartupError(const std::string& text) {
    platform::ShowMessageBox(text, zent::SJ("起動エラー"), platform::MessageBoxButtons::Ok,
                             platform::MessageBoxIcon::Error);
}

int RunGame(const Options& o) {
    const platform::InstanceLockResult lock = platform::AcquireInstanceLock(kInstanceLockName);
    if (lock == platform::InstanceLockResult::NoSafeFolder) {
        // Running on would leave the one-copy check to whoever planted the folder's name.
        ShowStartupError(zent::Format(zent::SJ("一時フォルダ%sが他のユーザーのものなので、同時に二つ実行していないか"
                                               "確かめられません。XDG_RUNTIME_DIRを設定してください。").c_str(),
                                      platform::TempFolder().c_str()));
        return kStartFailedExitCode;
    }
    if (lock == platform::InstanceLockResult::OtherCopyRuns) {
        // A running copy that watches for us comes to the front instead of this one starting.
        if (platform::CallRunningCopy()) return 0;
        ShowStartupError(zent::SJ("同時に二つ実行しないでください"));
        return kStartFailedExitCode;
    }
    platform::SeedRandom(platform::TickCount());
    if (!platform::EnterGameFolder(o.gameFolder)) UsageError("not a folder: " + o.gameFolder);
    OpenSoundOutput(o);
    platform::TempFolder();
    platform::AddAccelerator(platform::vk::Return, true, zent::menu_command::ToggleFullScreen);
    const zent::ScreenGeometry& screen = zent::Screen();
    platform::DrawMessageBoxesOverTheWindow();
    platform::CreateMainWindow(screen.width, screen.height, zent::MainWndProc);
    zent::App().mainWindowCreated = true;
    zent::RunEngine();
}

// Whatever way the game ended, the files a long wait handed over reach the disk, and nothing of
// the run stays behind.
void FinishProcess() {
    platform::WaitForFileWrites();
    platform::ReleaseInstanceLock();
    platform::RemoveOwnTemporaryFiles();
}

// The main thread is held inside Lua, where the end request never reached it: Lua touches
// nothing of the engine's, so the persistent files are written from here. The steps that call
// Lua or stop what the main thread may be using do not run. The commands Lua started go first:
// the main thread may be blocked on one of them, and nothing else ends them.
[[noreturn]] void EndFromWatch(int exitCode) {
    ::alarm(kWatchEndSeconds);
    zent::EndLuaCommands();
    zent::RunEndStepAlone(zent::EndStep::SaveGlobals);
    platform::FinishSoundCapture();  // no exit handler runs after _Exit
    FinishProcess();
    std::_Exit(exitCode);
}

}  // namespace

int main(int argc, char** argv) {
    platform::IgnoreBrokenPipes();
    zent::InstallEngineHooks();
    Options options = ParseOptions(argc, argv);
    char* start = ::getcwd(nullptr, 0);
    std::string startFolder = start ? start : ".";
    std::free(start);
    options.shotFolder = AbsoluteFrom(startFolder, options.shotFolder);
    options.inputFile = AbsoluteFrom(startFolder, options.inputFile);
    options.audioOut = AbsoluteFrom(startFolder, options.audioOut);
    ApplyAutomation(options);
    if (!platform::InitDisplay(options.headless)) {
        std::fprintf(stderr, "zent: cannot open the display (%s); try --headless\n", platform::DisplayNamed().c_str());
        return kStartFailedExitCode;
    }
    platform::DetachStandardInput();
    platform::InstallEndSignals();
    platform::WatchForStalledEnd({zent::HoldLuaIfStalled, EndFromWatch});
    int code = 0;
    try {
        code = RunGame(options);
    } catch (const platform::ProgramExit& end) {
        code = end.code;
    }
    FinishProcess();
    zent::ForgetLuaHold();
    zent::FreeDllCache();
    return code;
}
