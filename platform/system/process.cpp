/*
 * Starts other programs and reports their end to the window layer on the caller's thread. Launch
 * spawns the program, records it when an exit message is wanted, and gives it a detached thread
 * that waits for it. That thread only marks the record as ended and wakes a waiter; the message
 * itself is posted later, from SleepWatchingStartedPrograms, so exit messages come only while the
 * engine keeps calling it. The records and the post function are shared between these threads
 * under one mutex.
 */
#include "platform/system/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/child_signals.h"
#include "platform/system/clock.h"
#include "platform/system/codepage.h"
#include "platform/system/files.h"

extern char** environ;

namespace platform {
namespace {

struct WatchedProgram {
    pid_t pid;
    uint32_t exitMessage;
    // Set by the reaper thread; the record stays in the list until PostEndedProgramMessages
    // collects it.
    bool ended = false;
};

struct ProcessState {
    std::mutex lock;
    std::condition_variable programEnded;
    std::vector<WatchedProgram> watched;  // guarded by lock
    ExitMessagePost post = nullptr;       // guarded by lock
};

// Reaper threads of programs that outlive the engine may still reach this record while the
// program exits, so it is never destroyed.
ProcessState& Processes() {
    static ProcessState* state = new ProcessState;
    return *state;
}

// Words split at blanks outside double quotes; the quotes themselves are dropped. Neither
// byte can be the trail byte of a two-byte character.
std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> words;
    std::string current;
    bool quoted = false;
    bool inWord = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            // A quote starts a word even with nothing inside, so "" passes an empty argument.
            // Quotes may also open mid-word: a" b"c is the single word a bc.
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) words.push_back(current);
            current.clear();
            inWord = false;
        } else {
            current += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(current);
    return words;
}

std::optional<std::string> FindRegularFile(std::string_view cp932Name) {
    std::optional<std::string> path = FindPath(cp932Name);
    struct stat st;
    if (!path || ::stat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return path;
}

void ReapWhenEnded(pid_t pid) {
    int status = 0;
    // A signal can interrupt the wait before the program has ended, so only EINTR tries again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ProcessState& p = Processes();
    std::lock_guard guard(p.lock);
    // A program started without an exit message has no record here; its thread serves only to reap
    // it, so that no zombie stays behind.
    for (WatchedProgram& w : p.watched)
        if (w.pid == pid) w.ended = true;
    p.programEnded.notify_all();
}

std::optional<pid_t> Spawn(const std::vector<std::string>& args, bool searchPath) {
    std::vector<char*> argv;
    // The pointers lead into `args`, which must stay unchanged until the spawn returns. The cast
    // is needed for the argv type; the spawn does not write to the strings.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Closes descriptors from 3 up in the child, leaving it only standard input, output and error.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    StartWithDefaultSignals(attributes);
    pid_t pid = 0;
    int result = searchPath ? ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ)
                            : ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The spawn functions return the error number itself rather than setting errno.
    if (result != 0) return std::nullopt;
    return pid;
}

bool Launch(const std::vector<std::string>& args, bool searchPath, uint32_t exitMessage) {
    std::optional<pid_t> pid = Spawn(args, searchPath);
    if (!pid) return false;
    // The record goes in before the reaper thread starts; otherwise a program that ends at once
    // could be reaped before it is listed, and its message would never be posted.
    if (exitMessage != 0) {
        std::lock_guard guard(Processes().lock);
        Processes().watched.push_back({*pid, exitMessage});
    }
    std::thread(ReapWhenEnded, *pid).detach();
    return true;
}

void PostEndedProgramMessages() {
    std::vector<uint32_t> messages;
    ExitMessagePost post = nullptr;
    {
        ProcessState& p = Processes();
        std::lock_guard guard(p.lock);
        for (const WatchedProgram& w : p.watched)
            if (w.ended) messages.push_back(w.exitMessage);
        std::erase_if(p.watched, [](const WatchedProgram& w) { return w.ended; });
        post = p.post;
    }
    // Posting happens after the lock is released, so a post that calls back into this code, to
    // start another program for instance, does not deadlock on the mutex.
    if (post)
        for (uint32_t id : messages) post(id);
}

void WaitForAProgramEnd(uint32_t ms) {
    ProcessState& p = Processes();
    std::unique_lock guard(p.lock);
    // Returns at once when nothing is watched or an ended program still awaits its message;
    // otherwise the first watched program to end cuts the wait short.
    p.programEnded.wait_for(guard, std::chrono::milliseconds(ms), [&] {
        return p.watched.empty() || std::any_of(p.watched.begin(), p.watched.end(),
                                                [](const WatchedProgram& w) { return w.ended; });
    });
}

}  // namespace

bool StartProgram(std::string_view cp932CommandLine, uint32_t exitMessage) {
    std::vector<std::string> words = SplitCommandLine(cp932CommandLine);
    if (words.empty()) return false;
    std::vector<std::string> args;
    for (const std::string& word : words) args.push_back(Cp932ToUtf8(word));
    std::optional<std::string> program = FindRegularFile(words[0]);
    // A word with a slash names a definite place, so when no regular file is there the start fails
    // instead of falling back to the search path.
    if (!program && words[0].find_first_of("/\\") != std::string::npos) return false;
    if (program) args[0] = *program;
    return Launch(args, !program, exitMessage);
}

bool OpenWithDefaultProgram(std::string_view cp932Target) {
    std::optional<std::string> file = FindRegularFile(cp932Target);
    // An executable file is started directly, without arguments or an exit message. Anything else
    // goes to xdg-open: a found file or folder by its on-disk path, other text, such as a web
    // address, converted to UTF-8 as it stands.
    if (file && ::access(file->c_str(), X_OK) == 0) return Launch({*file}, false, 0);
    std::optional<std::string> path = FindPath(cp932Target);
    return Launch({"xdg-open", path.value_or(Cp932ToUtf8(cp932Target))}, true, 0);
}

void SleepWatchingStartedPrograms(uint32_t ms) {
    // The real wait comes before SleepMs, and costs nothing when no program is watched.
    if (IsVirtualClock()) WaitForAProgramEnd(ms);
    SleepMs(ms);
    PostEndedProgramMessages();
}

void SetExitMessagePost(ExitMessagePost post) {
    ProcessState& p = Processes();
    std::lock_guard guard(p.lock);
    p.post = post;
}

void DetachStandardInput() {
    const int empty = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (empty < 0) return;
    // open gives the lowest free number, so 0 means standard input was closed. Close-on-exec must
    // then be cleared by hand for started programs to inherit it; in the other case dup2 makes a
    // copy without that flag.
    if (empty == STDIN_FILENO) {
        ::fcntl(empty, F_SETFD, 0);  // standard input was closed: the device takes its place
        return;
    }
    ::dup2(empty, STDIN_FILENO);
    ::close(empty);
}

}  // namespace platform
