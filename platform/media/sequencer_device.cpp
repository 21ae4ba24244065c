#include "platform/media/sequencer_device.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/media/midi_renderer.h"
#include "platform/media/pcm_device.h"
#include "platform/system/clock_task.h"
#include "platform/system/riff_file.h"

namespace platform {
namespace {

// The worker tops each stream up this often, to this much sound ahead of play: far more than
// one period, so a song under the virtual clock never runs dry.
constexpr uint32_t kWorkerPeriodMs = 16;
constexpr uint32_t kAheadMs = 500;
constexpr uint32_t kAheadBytes = kAheadMs * kMixRate / 1000 * 4;
// Room for what is ahead and the largest piece the renderer gives at once.
constexpr uint32_t kStreamBytes = 2 * kAheadBytes;
// One step of the worker renders at most about this much (a third of a second: a seek that
// near is made in one step), or this many events, however dense the song: under the virtual
// clock it runs on the main thread, which hears the end signal and the time limit between
// steps. A step that stopped short comes again at once.
constexpr uint64_t kStepBytes = 16384 * 4;
constexpr uint32_t kStepEvents = kMostMidiEventsABlock;
constexpr uint32_t kBusyRestMs = 1;

// The renderers share the sound font and with it one lock: every device's state is guarded by
// it. The main thread takes it only for a moment; the worker holds it for a step, and ends
// its step after the piece it is rendering when the main thread waits.
struct RenderGate {
    std::mutex mutex;
    std::atomic<int> mainWaits{0};
};

RenderGate& Gate() {
    static RenderGate* gate = new RenderGate;
    return *gate;
}

// Raised while the main thread waits for the lock or for the worker to stop: a step under way
// ends after the piece it is rendering.
class MainWaits {
public:
    MainWaits() { ++Gate().mainWaits; }
    ~MainWaits() { --Gate().mainWaits; }
    MainWaits(const MainWaits&) = delete;
    MainWaits& operator=(const MainWaits&) = delete;
};

// The main thread's turn at the lock, within one piece of the worker's.
class MainTurn {
    MainWaits waits_;
    std::lock_guard<std::mutex> lock_{Gate().mutex};
};

// What one step of the worker may still render.
struct StepBudget {
    uint64_t bytes = kStepBytes;
    uint32_t events = kStepEvents;

    bool Left() const { return bytes > 0 && events > 0 && Gate().mainWaits == 0; }
    void Spend(uint64_t pieceBytes, uint32_t pieceEvents) {
        bytes -= std::min(bytes, pieceBytes);
        events -= std::min(events, pieceEvents);
    }
};

// One play of the song from a place in it: its own renderer and the stream it fills. A pass
// made by a seek first renders its way to the place without a sound.
struct Pass {
    std::unique_ptr<MidiRenderer> renderer;
    std::shared_ptr<SoundStream> stream;
    uint64_t startBytes = 0;  // where in the song the stream's first byte lies
    std::optional<uint64_t> skipTo;
    std::vector<uint8_t> piece;

    uint64_t PositionBytes() const { return startBytes + stream->PlayedBytes(); }
    // Past the song's last event, while its dying notes may still sound.
    bool Over() const {
        const std::optional<uint64_t> end = renderer->EndBytes();
        return end && PositionBytes() >= *end;
    }

    // Writes ahead until the stream holds enough or the step's budget is spent; once the song
    // has rung out the stream ends where its sound does. True when it stopped for the budget.
    bool TopUp(StepBudget& budget) {
        if (skipTo && !SkipTo(*skipTo, budget)) return true;
        while (!renderer->Done() && stream->Queued() < kAheadBytes) {
            if (!budget.Left()) return true;
            RenderPiece(budget);
            stream->Append(piece);
        }
        if (renderer->Done()) stream->Finish();
        return false;
    }

    // Renders the song up to `bytes` (or its end, if that comes first) without a sound; the
    // stream begins there. False while the place is not reached yet.
    bool SkipTo(uint64_t bytes, StepBudget& budget) {
        while (renderer->RenderedBytes() < std::min(bytes, EndOr(bytes))) {
            if (!budget.Left()) return false;
            RenderPiece(budget);
        }
        const uint64_t target = std::min(bytes, EndOr(bytes));
        const uint64_t kept = std::min<uint64_t>(renderer->RenderedBytes() - target, piece.size());
        startBytes = renderer->RenderedBytes() - kept;
        stream->Append({piece.data() + piece.size() - kept, static_cast<size_t>(kept)});
        skipTo.reset();
        return true;
    }

    void RenderPiece(StepBudget& budget) {
        piece.clear();
        const uint32_t events = renderer->RenderPiece(piece);
        budget.Spend(piece.size(), events);
    }

    uint64_t EndOr(uint64_t bytes) const { return renderer->EndBytes().value_or(bytes); }
};

// A song is rendered as it plays, never on the main thread's call: a worker on the engine's
// clock keeps half a second written ahead. A seek or a restart starts a new pass; a pass that
// is over but still rings keeps sounding beside the new one until its notes have died away (or
// the next restart).
class SequencerDevice final : public MciDevice {
public:
    explicit SequencerDevice(std::vector<uint8_t> file)
        : file_(std::move(file)), eventsLengthMs_(MidiEventsLengthMs(file_).value_or(kLongestMidiSongMs)) {}
    // The worker stops before the passes go; its step takes the lock.
    ~SequencerDevice() override {
        {
            MainWaits waits;
            worker_.reset();
        }
        MainTurn turn;
        current_.reset();
        ringing_.reset();
    }

    // Nothing when the file cannot be played. The passes read the device's own copy of it.
    static std::unique_ptr<SequencerDevice> Open(std::vector<uint8_t> file) {
        auto device = std::make_unique<SequencerDevice>(std::move(file));
        {
            MainTurn turn;
            device->current_ = device->NewPass();
        }
        if (!device->current_) return nullptr;
        device->worker_ =
            std::make_unique<ClockTask>([device = device.get()] { return device->TopUpAll(); }, kWorkerPeriodMs);
        return device;
    }

    // The worker fills the stream at once: under the virtual clock before the clock moves on.
    uint32_t Play(std::optional<uint32_t> fromMs) override {
        if (fromMs) Seek(*fromMs);
        {
            MainTurn turn;
            current_->stream->Play(false);
        }
        worker_->Wake();
        return 0;
    }
    void Stop() override {
        MainTurn turn;
        current_->stream->Stop();
        if (ringing_) ringing_->stream->Stop();
    }
    // A seek leaves the device stopped at the new place, as the players expect before a play.
    void Seek(uint32_t ms) override {
        MainTurn turn;
        std::unique_ptr<Pass> pass = NewPass();
        if (pass) pass->startBytes = BytesAt(ms);
        if (pass && ms > 0) pass->skipTo = BytesAt(ms);
        if (!pass) current_->stream->Stop();  // no memory for a new pass: the old one stays, stopped
        else if (InTail()) ringing_ = std::exchange(current_, std::move(pass));
        else current_ = std::move(pass);
    }
    bool IsPlaying() const override {
        MainTurn turn;
        return current_->stream->IsPlaying() && !current_->Over();
    }
    // Where the rendered events end, once the last of them has been rendered (half a second
    // before it plays); until then the time of the last event read from the file.
    uint32_t LengthMs() const override {
        MainTurn turn;
        return MsAt(current_->EndOr(BytesAt(eventsLengthMs_)));
    }
    uint32_t PositionMs() const override {
        MainTurn turn;
        const uint64_t position = current_->PositionBytes();
        return MsAt(std::min(position, current_->EndOr(position)));
    }

private:
    // A pass of the song from its start; nothing when it cannot be made.
    std::unique_ptr<Pass> NewPass() const {
        std::string error;
        auto pass = std::make_unique<Pass>();
        pass->renderer = MidiRenderer::Open(file_, error);
        SoundDevice* device = OpenSoundDevice();
        if (pass->renderer && device) pass->stream = device->CreateStream(kMidiFormat, kStreamBytes);
        return pass->renderer && pass->stream ? std::move(pass) : nullptr;
    }
    bool InTail() const { return current_->stream->IsPlaying() && current_->Over(); }
    static uint32_t MsAt(uint64_t bytes) {
        return static_cast<uint32_t>(
            std::min<uint64_t>(bytes / kMidiFormat.BlockBytes() * 1000 / kMixRate, UINT32_MAX));
    }
    static uint64_t BytesAt(uint32_t ms) { return uint64_t{ms} * kMixRate / 1000 * kMidiFormat.BlockBytes(); }

    uint32_t TopUpAll() {
        std::lock_guard lock(Gate().mutex);
        StepBudget budget;
        bool busy = false;
        for (Pass* pass : {current_.get(), ringing_.get()})
            if (pass && pass->stream->IsPlaying()) busy = pass->TopUp(budget) || busy;
        return busy ? kBusyRestMs : kWorkerPeriodMs;
    }

    const std::vector<uint8_t> file_;
    uint32_t eventsLengthMs_;
    std::unique_ptr<Pass> current_;
    std::unique_ptr<Pass> ringing_;  // an earlier pass whose notes die away
    std::unique_ptr<ClockTask> worker_;
};

}  // namespace

std::unique_ptr<MciDevice> OpenSequencerDevice(const std::string& element, uint32_t& error) {
    RiffRead file = ReadRiffOrOtherFile(element, kLargestMidiFile);
    if (file.fault != RiffFault::None) {
        error = MciReadError(file.fault);
        return nullptr;
    }
    std::unique_ptr<MciDevice> device = SequencerDevice::Open({file.bytes.begin(), file.bytes.end()});
    if (!device) error = OpenSoundDevice() ? mcierr::kInvalidFile : mcierr::kHardware;
    return device;
}

}  // namespace platform
