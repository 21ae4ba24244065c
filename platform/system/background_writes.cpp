/*
 * Queues whole files for a single thread, which hands them one at a time to WriteFileAtomic.
 * Callers and thread share one BackgroundWriter under its lock. One condition variable serves both
 * directions: it tells the thread of work or the program's end, and tells waiting callers of
 * finished writes.
 */
#include "platform/system/background_writes.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/system/files.h"

namespace platform {
namespace {

struct FileWrite {
    std::string name;
    std::string bytes;
};

struct BackgroundWriter {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<FileWrite> waiting;
    std::vector<std::string> failed;
    bool writing = false;
    bool stopping = false;
    std::thread thread;  // started with the first write

    ~BackgroundWriter() {
        {
            std::lock_guard guard(lock);
            stopping = true;
        }
        changed.notify_all();
        // The thread uses this object's members, so it must have ended before they are destroyed.
        if (thread.joinable()) thread.join();
    }
};

BackgroundWriter& Writer() {
    static BackgroundWriter writer;
    return writer;
}

// Runs until the program ends, and ends only once nothing waits.
void WriteInTurn(BackgroundWriter& w) {
    std::unique_lock guard(w.lock);
    for (;;) {
        w.changed.wait(guard, [&] { return !w.waiting.empty() || w.stopping; });
        if (w.waiting.empty()) return;
        FileWrite next = std::move(w.waiting.front());
        w.waiting.pop_front();
        // Set under the same lock as the removal, so that a waiter never takes an empty queue for
        // finished work.
        w.writing = true;
        // Callers can queue more files while the disk is busy.
        guard.unlock();
        const bool written = WriteFileAtomic(next.name, next.bytes);
        guard.lock();
        if (!written) w.failed.push_back(std::move(next.name));
        w.writing = false;
        w.changed.notify_all();
    }
}

}  // namespace

void WriteFileLater(std::string name, std::string bytes) {
    BackgroundWriter& w = Writer();
    {
        std::lock_guard guard(w.lock);
        auto same = std::find_if(w.waiting.begin(), w.waiting.end(), [&](const FileWrite& write) { return write.name == name; });
        // The newer bytes take the older request's place: A, B, then A again writes the new A
        // before B. A write already under way has left the queue, so a newer one is queued behind
        // it.
        if (same != w.waiting.end()) same->bytes = std::move(bytes);
        else w.waiting.push_back({std::move(name), std::move(bytes)});
        if (!w.thread.joinable()) w.thread = std::thread(WriteInTurn, std::ref(w));
    }
    w.changed.notify_all();
}

void WaitForFileWrites() {
    BackgroundWriter& w = Writer();
    std::unique_lock guard(w.lock);
    w.changed.wait(guard, [&] { return w.waiting.empty() && !w.writing; });
}

std::vector<std::string> TakeFailedFileWrites() {
    BackgroundWriter& w = Writer();
    std::lock_guard guard(w.lock);
    return std::exchange(w.failed, {});
}

bool FileWritesPending() {
    BackgroundWriter& w = Writer();
    std::lock_guard guard(w.lock);
    return !w.waiting.empty() || w.writing;
}

}  // namespace platform
