#include "layer/shell/streaming_loader.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "layer/effects/kernels/kernel_conventions.h"
#include "layer/shell/lua_arguments.h"
#include "layer/shell/lua_glue.h"
#include "layer/shell/memory_sprites.h"
#include "layer/shell/message_command.h"
#include "layer/shell/morrow_exports.h"
#include "layer/shell/plugin_bindings.h"
#include "platform/system/clock.h"
#include "platform/system/clock_task.h"
#include "platform/system/program_exit.h"

namespace zent::morrow {
namespace {

// An idle worker looks at its queue this often; after a request it takes the next at once.
constexpr uint32_t kWorkerPeriodMs = 16;

// A step the worker handed to the main thread could not run: the process is ending.
struct StepAbandoned {};

// Runs on the main thread, during its sleeps and message pumping, the step the worker waits for.
void RunPendingStep();

struct StreamState {
    // The request queue: one kind per request, and one argument record per load kind in the
    // same order. One lock guards both and is never held while a request is handled.
    std::mutex queueLock;
    std::deque<std::string> kinds;
    std::deque<StreamRequest> arguments;

    std::atomic<bool> stop{false};
    // Paced by the engine's clock: its own thread with the real clock, the thread that moves
    // the clock (the main thread) under the virtual one.
    std::unique_ptr<platform::ClockTask> worker;

    // The one step the worker waits for the main thread to run, and whether a request is being
    // handled (the batch's end waits for it).
    std::mutex stepLock;
    std::condition_variable stepChanged;
    std::function<void()> pendingStep;
    bool stepFinished = false;
    std::exception_ptr stepFailure;
    bool handling = false;
    std::thread::id handler;  // the thread that handles the request in hand
    bool abandoned = false;

    // A game that never ends its batch leaves the worker running at exit; it must not be left
    // waiting for a main thread that has gone.
    ~StreamState() {
        platform::RemoveMainThreadService(RunPendingStep);
        if (!worker) return;
        stop = true;
        {
            std::lock_guard<std::mutex> hold(stepLock);
            abandoned = true;
        }
        stepChanged.notify_all();
        worker.reset();
    }
};

StreamState& StreamRecord() {
    static StreamState record;
    return record;
}

bool IsLoadKind(const std::string& kind) { return kind == kStreamLoadKind || kind == kStreamLoadMemoryKind; }

// Worker side: runs the step at once on the main thread, else hands it over and waits until
// the main thread has run it during its sleeps or message pumping.
void RunOnMainThread(const std::function<void()>& step) {
    if (platform::IsMainThread()) return step();
    StreamState& s = StreamRecord();
    std::unique_lock<std::mutex> hold(s.stepLock);
    s.pendingStep = step;
    s.stepFinished = false;
    s.stepFailure = nullptr;
    s.stepChanged.notify_all();
    platform::WakeMainThread();
    s.stepChanged.wait(hold, [&] { return s.stepFinished || s.abandoned; });
    if (!s.stepFinished) throw StepAbandoned{};
    if (s.stepFailure) std::rethrow_exception(std::exchange(s.stepFailure, nullptr));
}

void FinishPendingStep(StreamState& s, std::exception_ptr failure) {
    {
        std::lock_guard<std::mutex> hold(s.stepLock);
        s.stepFinished = true;
        s.stepFailure = failure;
    }
    s.stepChanged.notify_all();
}

// Main-thread side. The step is taken out before it runs, so Lua text inside it that polls
// the worker again cannot run it a second time. The program's end goes on unwinding the main
// thread; the worker only learns that its step was abandoned.
void RunPendingStep() {
    StreamState& s = StreamRecord();
    std::function<void()> step;
    {
        std::lock_guard<std::mutex> hold(s.stepLock);
        if (!s.pendingStep) return;
        step = std::exchange(s.pendingStep, nullptr);
    }
    try {
        step();
    } catch (const platform::ProgramExit&) {
        FinishPendingStep(s, std::make_exception_ptr(StepAbandoned{}));
        throw;
    } catch (...) {
        FinishPendingStep(s, std::current_exception());  // rethrown on the worker, which owns the request
        return;
    }
    FinishPendingStep(s, nullptr);
}

struct TakenRequest {
    std::string kind;
    StreamRequest request;
};

void SetHandling(StreamState& s, bool handling) {
    {
        std::lock_guard<std::mutex> hold(s.stepLock);
        s.handling = handling;
        s.handler = std::this_thread::get_id();
    }
    s.stepChanged.notify_all();
}

// The request is marked as in hand under the queue's lock, where the batch's end sets the
// stop flag: the end either finds it in hand and waits for it, or the worker takes nothing.
std::optional<TakenRequest> TakeNextRequest(StreamState& s) {
    std::lock_guard<std::mutex> hold(s.queueLock);
    if (s.stop.load() || s.kinds.empty()) return std::nullopt;
    TakenRequest taken{std::move(s.kinds.front()), {}};
    s.kinds.pop_front();
    if (IsLoadKind(taken.kind) && !s.arguments.empty()) {
        taken.request = std::move(s.arguments.front());
        s.arguments.pop_front();
    }
    SetHandling(s, true);
    return taken;
}

bool QueueIsEmpty(StreamState& s) {
    std::lock_guard<std::mutex> hold(s.queueLock);
    return s.kinds.empty();
}

void LoadIntoHostSprite(const StreamRequest& request) {
    // The name travels in a level-8 long bracket; one that closes the bracket itself would
    // smuggle Lua code into the text, so it is not loaded.
    if (request.fileName.find("]========]") != std::string::npos) return;
    const std::string text = "ZTSpLoad(" + std::to_string(request.sprite) + ",[========[" + request.fileName +
                             "]========]);";
    RunOnMainThread([&text] { RunLuaNow(text); });
}

void StoreStreamedSprite(int32_t sprite, const DibInfo& dib, int32_t cells, std::vector<uint8_t> pixels) {
    MemorySprite& entry = MemorySprites()["sp" + std::to_string(sprite)];
    entry.cellWidth = (dib.width / 2) / cells;
    entry.height = dib.height;
    entry.cellCount = cells;
    entry.x = 0;
    entry.y = 0;
    entry.alpha = 255;
    entry.hasMask = true;
    entry.stride = kernels::Stride24(dib.width);
    entry.pixels = std::move(pixels);
}

void LoadIntoMemorySprite(const StreamRequest& request) {
    // A cell count below 1 would divide by zero; it reads as one cell.
    const int32_t cells = std::max(request.cellCount, 1);
    DibInfo dib{};
    RunOnMainThread([&] { Bindings().allocDIB(&dib, request.fileName.c_str()); });
    // An image that did not load, is not 24-bit, or is too narrow for one pixel per cell leaves
    // the entry as it was.
    const bool usable = dib.bits != nullptr && dib.paletteColours == 0 && dib.height >= 1 && dib.width / 2 / cells >= 1;
    std::vector<uint8_t> pixels;
    if (usable) pixels = PairCellsWithMasks(static_cast<const uint8_t*>(dib.bits), dib.width, dib.height, cells);
    RunOnMainThread([&] {
        if (usable) StoreStreamedSprite(request.sprite, dib, cells, std::move(pixels));
        if (dib.bits != nullptr) Bindings().freeDIB(&dib);
    });
}

void RunQueuedCommand(const std::string& command) {
    RunOnMainThread([&command] {
        int returnValue = 0;
        RunMessage(command.c_str(), &returnValue);
    });
}

void HandleRequest(const TakenRequest& taken) {
    if (taken.kind == kStreamLoadKind) {
        LoadIntoHostSprite(taken.request);
    } else if (taken.kind == kStreamLoadMemoryKind) {
        LoadIntoMemorySprite(taken.request);
    } else {
        RunQueuedCommand(taken.kind);
    }
}

// One turn of the worker: handles the next request, if any.
uint32_t StreamWorkerStep() {
    StreamState& s = StreamRecord();
    const std::optional<TakenRequest> next = TakeNextRequest(s);
    if (!next) return kWorkerPeriodMs;
    try {
        HandleRequest(*next);
    } catch (const platform::ProgramExit&) {
        SetHandling(s, false);
        throw;
    } catch (...) {
        // Message reports its own errors; what is left (an allocation failure, the process
        // ending) costs this one request, and the batch goes on.
    }
    if (!s.stop.load() && QueueIsEmpty(s)) SetStreamWorking(false);
    SetHandling(s, false);
    return 0;
}

// Runs the steps the worker still hands over until the request it handles is done; the stop
// flag keeps it from taking another. A batch ended from inside one of its own requests (under
// the virtual clock requests run on this thread) has nothing to wait for: that request
// finishes after the end.
void WaitForRequestInHand(StreamState& s) {
    for (;;) {
        RunPendingStep();
        std::unique_lock<std::mutex> hold(s.stepLock);
        s.stepChanged.wait(hold, [&] { return !s.handling || static_cast<bool>(s.pendingStep); });
        if (!s.handling || s.handler == std::this_thread::get_id()) return;
    }
}

}  // namespace

std::vector<uint8_t> PairCellsWithMasks(const uint8_t* bits, int32_t width, int32_t height, int32_t cells) {
    const std::size_t stride = static_cast<std::size_t>(kernels::Stride24(width));
    std::vector<uint8_t> paired(stride * static_cast<std::size_t>(height) + 1, 0);
    if (cells == 1) {
        std::memcpy(paired.data(), bits, stride * static_cast<std::size_t>(height));
        return paired;
    }
    const std::size_t cellBytes = static_cast<std::size_t>((width / 2) / cells) * 3;
    const std::size_t maskStart = static_cast<std::size_t>(width / 2) * 3;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* from = bits + static_cast<std::size_t>(y) * stride;
        uint8_t* to = paired.data() + static_cast<std::size_t>(y) * stride;
        for (int32_t c = 0; c < cells; ++c) {
            const std::size_t cell = static_cast<std::size_t>(c);
            std::memcpy(to + 2 * cell * cellBytes, from + cell * cellBytes, cellBytes);
            std::memcpy(to + (2 * cell + 1) * cellBytes, from + maskStart + cell * cellBytes, cellBytes);
        }
    }
    return paired;
}

void StartStreaming(std::optional<bool> working) {
    StreamState& s = StreamRecord();
    if (!s.worker) {
        platform::AddMainThreadService(RunPendingStep);
        try {
            s.worker = std::make_unique<platform::ClockTask>(StreamWorkerStep);
        } catch (const std::system_error&) {
            // No thread now: the next call tries again.
        }
    }
    if (working) SetStreamWorking(*working);
}

void QueueStreamLoad(const std::string& kind, StreamRequest request) {
    StreamState& s = StreamRecord();
    {
        std::lock_guard<std::mutex> hold(s.queueLock);
        s.arguments.push_back(std::move(request));
        s.kinds.push_back(kind);
    }
}

void QueueStreamCommand(std::string command) {
    StreamState& s = StreamRecord();
    {
        std::lock_guard<std::mutex> hold(s.queueLock);
        s.kinds.push_back(std::move(command));
    }
}

bool PollStreamWorking() {
    RunPendingStep();
    return IsStreamWorking();
}

void EndStreaming() {
    StreamState& s = StreamRecord();
    if (!s.worker) return;
    {
        std::lock_guard<std::mutex> hold(s.queueLock);
        s.stop = true;
    }
    WaitForRequestInHand(s);
    s.worker.reset();
    s.stop = false;
    {
        std::lock_guard<std::mutex> hold(s.queueLock);
        s.kinds.clear();
        s.arguments.clear();
    }
    SetStreamWorking(false);
    RunDeferredLua();
}

bool StreamWorkerRunning() { return StreamRecord().worker != nullptr; }

}  // namespace zent::morrow

using namespace zent::morrow;

extern "C" int ZTZTmorrow_stream(LuaStateHandle L) {
    if (!EnsureInitialized()) return 0;
    std::optional<bool> working;
    if (Bindings().getTop(L) >= 1) working = Bindings().toInteger(L, 1) == 1;
    StartStreaming(working);
    return 0;
}

extern "C" int ZTZTmorrow_stream_spload(LuaStateHandle L) {
    if (!EnsureInitialized()) return 0;
    QueueStreamLoad(kStreamLoadKind, {Bindings().toInteger(L, 1), TextArgument(L, 2), 1});
    return 0;
}

extern "C" int ZTZTmorrow_stream_spload_b(LuaStateHandle L) {
    if (!EnsureInitialized()) return 0;
    const int32_t cells = Bindings().getTop(L) > 2 ? Bindings().toInteger(L, 3) : 1;
    QueueStreamLoad(kStreamLoadMemoryKind, {Bindings().toInteger(L, 1), TextArgument(L, 2), cells});
    return 0;
}

extern "C" int ZTZTmorrow_stream_isworking(LuaStateHandle L) {
    if (!EnsureInitialized()) return 0;
    Bindings().pushBoolean(L, PollStreamWorking() ? 1 : 0);
    return 1;
}

extern "C" int ZTZTmorrow_stream_end(LuaStateHandle) {
    if (!EnsureInitialized()) return 0;
    EndStreaming();
    return 0;
}
