#include "outside/ztogg2/ogg_channels.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/sound/sound_decoders.h"
#include "platform/sound/sound_device.h"
#include "platform/system/clock.h"
#include "platform/system/clock_task.h"

namespace ztogg {
namespace {

constexpr uint32_t kWorkerPeriodMs = 16;
// What each stream keeps written ahead: far more than one worker period.
constexpr uint32_t kAheadMs = 500;
constexpr uint32_t kChunkMs = 50;

struct ChannelFade {
    uint32_t start = 0;
    uint32_t ms = 0;
    int32_t from = 0, to = 0;
    bool closeWhenDone = false;
};

struct Channel {
    std::unique_ptr<platform::PcmReader> reader;
    std::shared_ptr<platform::SoundStream> stream;
    bool looping = false;
    uint64_t loopFrame = 0;
    // A loop part shorter than a chunk, kept decoded once it has been read: going back to it
    // for each pass would cost a seek for every few frames it gives. `loopPhase` is where in
    // it the next chunk goes on.
    std::vector<uint8_t> loopPart;
    size_t loopPhase = 0;
    bool finished = false;
    std::optional<ChannelFade> fade;
};

struct Player {
    std::mutex lock;
    platform::SoundDevice* device = nullptr;
    std::array<std::unique_ptr<Channel>, kChannelCount> channels;
    std::unique_ptr<platform::ClockTask> worker;
};

Player& ThePlayer() {
    static Player player;
    return player;
}

bool ValidChannel(int channel) { return channel >= 0 && channel < kChannelCount; }

Channel* Find(Player& p, int channel) {
    return ValidChannel(channel) ? p.channels[static_cast<size_t>(channel)].get() : nullptr;
}

uint32_t BytesForMs(const platform::PcmFormat& format, uint32_t ms) {
    return static_cast<uint32_t>(uint64_t{format.sampleRate} * ms / 1000) * format.BlockBytes();
}

// Fills the chunk with passes of the kept loop part.
size_t RepeatLoopPart(Channel& c, std::span<uint8_t> chunk) {
    const std::vector<uint8_t>& part = c.loopPart;
    for (size_t filled = 0; filled < chunk.size();) {
        const size_t n = std::min(part.size() - c.loopPhase, chunk.size() - filled);
        std::memcpy(chunk.data() + filled, part.data() + c.loopPhase, n);
        filled += n;
        c.loopPhase = (c.loopPhase + n) % part.size();
    }
    return chunk.size();
}

// Goes back to the loop point and reads on from there; a loop part that ends within the chunk
// is kept. Nothing read: the loop yields nothing, and would spin.
size_t ReadFromLoopPoint(Channel& c, std::span<uint8_t> chunk) {
    if (!c.reader->SeekFrame(c.loopFrame)) return 0;
    const size_t got = c.reader->Read(chunk);
    if (got > 0 && got < chunk.size()) {
        c.loopPart.assign(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
        c.loopPhase = 0;
    }
    return got;
}

size_t ReadOn(Channel& c, std::span<uint8_t> chunk) {
    if (!c.loopPart.empty()) return RepeatLoopPart(c, chunk);
    const size_t got = c.reader->Read(chunk);
    if (got > 0 || !c.looping) return got;
    return ReadFromLoopPoint(c, chunk);
}

// Writes ahead until the stream holds enough; at the end a looping channel goes back to its
// loop point, any other one finishes (the stream then ends once played out).
void TopUp(Channel& c) {
    const platform::PcmFormat format = c.reader->Format();
    std::vector<uint8_t> chunk(BytesForMs(format, kChunkMs));
    const uint32_t ahead = BytesForMs(format, kAheadMs);
    while (!c.finished && c.stream->Queued() < ahead) {
        const size_t got = ReadOn(c, chunk);
        if (got > 0) {
            c.stream->Append({chunk.data(), got});
            continue;
        }
        c.stream->Finish();
        c.finished = true;
    }
}

void CloseChannel(Player& p, int channel) {
    std::unique_ptr<Channel>& slot = p.channels[static_cast<size_t>(channel)];
    if (slot && slot->stream) slot->stream->Stop();
    slot.reset();
}

// True once the fade has reached its end (the channel may then be gone).
bool AdvanceFade(Player& p, int channel, uint32_t now) {
    Channel& c = *p.channels[static_cast<size_t>(channel)];
    const ChannelFade& fade = *c.fade;
    const uint32_t elapsed = now - fade.start;
    if (elapsed < fade.ms) {
        c.stream->SetVolume(fade.from + static_cast<int32_t>(int64_t{fade.to - fade.from} * elapsed / fade.ms));
        return false;
    }
    c.stream->SetVolume(fade.to);
    const bool close = fade.closeWhenDone;
    c.fade.reset();
    if (close) CloseChannel(p, channel);
    return true;
}

uint32_t WorkerStep() {
    Player& p = ThePlayer();
    std::lock_guard guard(p.lock);
    const uint32_t now = platform::TickCount();
    for (int channel = 0; channel < kChannelCount; ++channel) {
        Channel* c = Find(p, channel);
        if (!c) continue;
        if (c->fade && AdvanceFade(p, channel, now)) c = Find(p, channel);
        if (c && c->stream->IsPlaying()) TopUp(*c);
    }
    return kWorkerPeriodMs;
}

// The frame a loop point stands for; a point outside the sound (past its end, negative, not a
// number) loops the whole, and is never made an integer.
uint64_t LoopFrame(double seconds, const platform::PcmFormat& format, uint64_t lengthFrames) {
    const double frame = seconds * format.sampleRate;
    return frame > 0 && frame < static_cast<double>(lengthFrames) ? static_cast<uint64_t>(frame) : 0;
}

bool StartChannel(int channel, bool loop, double loopPointSeconds) {
    Player& p = ThePlayer();
    std::lock_guard guard(p.lock);
    Channel* c = Find(p, channel);
    if (!c || !c->reader->SeekFrame(0)) return false;
    c->stream->Stop();
    c->stream->Restart();
    c->looping = loop;
    c->loopFrame = LoopFrame(loopPointSeconds, c->reader->Format(), c->reader->LengthFrames());
    c->loopPart.clear();
    c->finished = false;
    TopUp(*c);
    c->stream->Play(false);
    return true;
}

}  // namespace

bool Initialize() {
    Player& p = ThePlayer();
    std::lock_guard guard(p.lock);
    if (!p.device) p.device = platform::OpenSoundDevice();
    if (!p.worker) p.worker = std::make_unique<platform::ClockTask>(WorkerStep, kWorkerPeriodMs);
    return p.device != nullptr;
}

void Finalize() {
    Player& p = ThePlayer();
    std::unique_ptr<platform::ClockTask> worker;
    {
        std::lock_guard guard(p.lock);
        for (int channel = 0; channel < kChannelCount; ++channel) CloseChannel(p, channel);
        worker = std::move(p.worker);
    }
    worker.reset();  // outside the lock: its step takes it
}

bool Open(int channel, const char* path, int offset, int size) {
    Player& p = ThePlayer();
    if (!ValidChannel(channel) || !path || !p.device || offset < 0 || size < 0) return false;
    // Music is read as it plays, never whole; a file larger than any sound is damaged.
    std::string error;
    auto c = std::make_unique<Channel>();
    c->reader =
        platform::OpenOggStream(platform::OpenFileStream(path, static_cast<uint64_t>(offset),
                                                         static_cast<uint64_t>(size), platform::kLargestSoundFile),
                                &error);
    if (!c->reader) return false;
    const platform::PcmFormat format = c->reader->Format();
    c->stream = p.device->CreateStream(format, 2 * BytesForMs(format, kAheadMs));
    if (!c->stream) return false;
    std::lock_guard guard(p.lock);
    CloseChannel(p, channel);
    p.channels[static_cast<size_t>(channel)] = std::move(c);
    return true;
}

bool Close(int channel) {
    Player& p = ThePlayer();
    std::lock_guard guard(p.lock);
    if (!Find(p, channel)) return false;
    CloseChannel(p, channel);
    return true;
}

bool Play(int channel, bool loop) { return StartChannel(channel, loop, 0.0); }

bool PlayLooped(int channel, double loopPointSeconds) { return StartChannel(channel, true, loopPointSeconds); }

bool IsPlaying(int channel) {
    Player& p = ThePlayer();
    std::lock_guard guard(p.lock);
    const Channel* c = Find(p, channel);
    return c && c->stream->IsPlaying();
}

bool SetVolume(int channel, int level) {
    Player& p = ThePlayer();
    std::lock_guard guard(p.lock);
    Channel* c = Find(p, channel);
    if (!c) return false;
    c->fade.reset();
    c->stream->SetVolume(level);
    return true;
}

bool Fade(int channel, int start, int end, int ms, bool closeWhenDone) {
    Player& p = ThePlayer();
    std::lock_guard guard(p.lock);
    Channel* c = Find(p, channel);
    if (!c) return false;
    const int32_t from = std::clamp(start, platform::kSilentVolume, platform::kFullVolume);
    const int32_t to = std::clamp(end, platform::kSilentVolume, platform::kFullVolume);
    c->stream->SetVolume(from);
    c->fade = ChannelFade{platform::TickCount(), static_cast<uint32_t>(std::max(ms, 0)), from, to, closeWhenDone};
    if (ms <= 0) AdvanceFade(p, channel, platform::TickCount());
    else if (p.worker) p.worker->Wake();
    return true;
}

}  // namespace ztogg
