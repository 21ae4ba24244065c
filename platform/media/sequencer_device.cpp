#include "platform/media/sequencer_device.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/media/midi_renderer.h"
#include "platform/media/pcm_device.h"
#include "platform/system/clock.h"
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
// A seek renders its way to the place; the end signal and the time limit are heard meanwhile.
constexpr uint64_t kSeekPiecesBetweenLooks = 1024;

// The renderers share the sound font and with it one lock: every device's state is guarded by it.
std::mutex& RenderLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// One play of the song from a place in it: its own renderer and the stream it fills.
struct Pass {
    std::unique_ptr<MidiRenderer> renderer;
    std::shared_ptr<SoundStream> stream;
    uint64_t startBytes = 0;  // where in the song the stream's first byte lies
    std::vector<uint8_t> piece;

    uint64_t PositionBytes() const { return startBytes + stream->PlayedBytes(); }
    // Past the song's last event, while its dying notes may still sound.
    bool Over() const {
        const std::optional<uint64_t> end = renderer->EndBytes();
        return end && PositionBytes() >= *end;
    }

    // Writes ahead until the stream holds enough; once the song has rung out the stream ends
    // where its sound does.
    void TopUp() {
        while (!renderer->Done() && stream->Queued() < kAheadBytes) {
            piece.clear();
            renderer->RenderPiece(piece);
            stream->Append(piece);
        }
        if (renderer->Done()) stream->Finish();
    }

    // Renders the song up to `bytes` (or its end, if that comes first) without a sound; the
    // stream begins there.
    void SkipTo(uint64_t bytes) {
        for (uint64_t pieces = 1; renderer->RenderedBytes() < std::min(bytes, EndOr(bytes)); ++pieces) {
            piece.clear();
            renderer->RenderPiece(piece);
            if (pieces % kSeekPiecesBetweenLooks == 0) EndIfAskedDuringLongWork();
        }
        const uint64_t target = std::min(bytes, EndOr(bytes));
        const uint64_t kept = std::min<uint64_t>(renderer->RenderedBytes() - target, piece.size());
        startBytes = renderer->RenderedBytes() - kept;
        stream->Append({piece.data() + piece.size() - kept, static_cast<size_t>(kept)});
    }

    uint64_t EndOr(uint64_t bytes) const { return renderer->EndBytes().value_or(bytes); }
};

// A song is rendered as it plays: a worker on the engine's clock keeps half a second written
// ahead. A seek or a restart starts a new pass; a pass that is over but still rings keeps
// sounding beside the new one until its notes have died away (or the next restart).
class SequencerDevice final : public MciDevice {
public:
    SequencerDevice(std::vector<uint8_t> file, std::unique_ptr<Pass> first)
        : file_(std::move(file)),
          eventsLengthMs_(MidiEventsLengthMs(file_).value_or(kLongestMidiSongMs)),
          current_(std::move(first)),
          worker_(std::make_unique<ClockTask>([this] { return TopUpAll(); }, kWorkerPeriodMs)) {}
    // The worker stops before the passes go; its step takes the lock.
    ~SequencerDevice() override {
        worker_.reset();
        std::lock_guard lock(RenderLock());
        current_.reset();
        ringing_.reset();
    }

    uint32_t Play(std::optional<uint32_t> fromMs) override {
        if (fromMs) Seek(*fromMs);
        std::lock_guard lock(RenderLock());
        current_->TopUp();
        current_->stream->Play(false);
        return 0;
    }
    void Stop() override {
        std::lock_guard lock(RenderLock());
        current_->stream->Stop();
        if (ringing_) ringing_->stream->Stop();
    }
    // A seek leaves the device stopped at the new place, as the players expect before a play.
    void Seek(uint32_t ms) override {
        std::lock_guard lock(RenderLock());
        std::unique_ptr<Pass> pass = NewPass(file_);
        if (pass) pass->SkipTo(BytesAt(ms));
        if (!pass) current_->stream->Stop();  // no memory for a new pass: the old one stays, stopped
        else if (InTail()) ringing_ = std::exchange(current_, std::move(pass));
        else current_ = std::move(pass);
    }
    bool IsPlaying() const override {
        std::lock_guard lock(RenderLock());
        return current_->stream->IsPlaying() && !current_->Over();
    }
    // Where the rendered events end, once the last of them has been rendered (half a second
    // before it plays); until then the time of the last event read from the file.
    uint32_t LengthMs() const override {
        std::lock_guard lock(RenderLock());
        return MsAt(current_->EndOr(BytesAt(eventsLengthMs_)));
    }
    uint32_t PositionMs() const override {
        std::lock_guard lock(RenderLock());
        const uint64_t position = current_->PositionBytes();
        return MsAt(std::min(position, current_->EndOr(position)));
    }

    // A pass of `file` from its start; nothing when it cannot be made.
    static std::unique_ptr<Pass> NewPass(std::span<const uint8_t> file) {
        std::string error;
        auto pass = std::make_unique<Pass>();
        pass->renderer = MidiRenderer::Open(file, error);
        SoundDevice* device = OpenSoundDevice();
        if (pass->renderer && device) pass->stream = device->CreateStream(kMidiFormat, kStreamBytes);
        return pass->renderer && pass->stream ? std::move(pass) : nullptr;
    }

private:
    bool InTail() const { return current_->stream->IsPlaying() && current_->Over(); }
    static uint32_t MsAt(uint64_t bytes) {
        return static_cast<uint32_t>(
            std::min<uint64_t>(bytes / kMidiFormat.BlockBytes() * 1000 / kMixRate, UINT32_MAX));
    }
    static uint64_t BytesAt(uint32_t ms) { return uint64_t{ms} * kMixRate / 1000 * kMidiFormat.BlockBytes(); }

    uint32_t TopUpAll() {
        std::lock_guard lock(RenderLock());
        for (Pass* pass : {current_.get(), ringing_.get()})
            if (pass && pass->stream->IsPlaying()) pass->TopUp();
        return kWorkerPeriodMs;
    }

    std::vector<uint8_t> file_;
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
    std::vector<uint8_t> bytes(file.bytes.begin(), file.bytes.end());
    std::unique_ptr<Pass> first;
    {
        std::lock_guard lock(RenderLock());
        first = SequencerDevice::NewPass(bytes);
    }
    if (!first) {
        error = OpenSoundDevice() ? mcierr::kInvalidFile : mcierr::kHardware;
        return nullptr;
    }
    return std::make_unique<SequencerDevice>(std::move(bytes), std::move(first));
}

}  // namespace platform
