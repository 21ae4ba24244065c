/*
 * Implements the two kinds of voice the mixer plays: a buffer held whole in memory, and a ring
 * that its owner keeps filling. Callers make them through the Make functions and steer them with
 * controls that take the mixer's lock; MixInto takes no lock itself and relies on its caller
 * holding it. Both kinds step through source frames with a 32-bit fraction, so a new rate needs
 * only a new step. A voice that runs out sets its end event and returns false from MixInto. The
 * lock is a plain mutex, so code under MixInto must not call the locking controls.
 */
#include <algorithm>

#include "platform/sound/mixer.h"
#include "platform/sound/mixer_math.h"

namespace platform {

// A frame that passes is at most 4 bytes (two channels of 16 bits), which the size limit in the
// Make functions relies on.
bool IsPlayableFormat(const PcmFormat& f) {
    return (f.channels == 1 || f.channels == 2) && (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
           f.sampleRate >= kMinSampleRate && f.sampleRate <= kMaxSampleRate;
}

namespace {

constexpr uint64_t kFractionMask = 0xFFFFFFFFull;

// The controls every voice shares; `Interface` is SoundBuffer or SoundStream. Every field
// is guarded by the mixer's lock.
template <class Interface>
class VoiceBase : public Interface, public MixedVoice {
public:
    VoiceBase(std::shared_ptr<MixerCore> core, const PcmFormat& format)
        : core_(std::move(core)), format_(format), step_(ResampleStep(format.sampleRate)) {}

    PcmFormat Format() const override { return format_; }
    void Play(bool loop) override {
        auto lock = core_->Lock();
        // The position is left alone, so a stopped buffer goes on from where it was; on a voice
        // already playing this changes the looping.
        loop_ = loop;
        playing_ = true;
        core_->Start(this);
    }
    void Stop() override {
        auto lock = core_->Lock();
        // An idle voice returns here, so its end event is not set a second time. A stop of a
        // playing voice does set it, as a natural end does.
        if (!playing_) return;
        core_->Remove(this);
        Ended();
    }
    bool IsPlaying() const override {
        auto lock = core_->Lock();
        return playing_;
    }
    void SetVolume(int32_t hundredthsDb) override {
        auto lock = core_->Lock();
        volume_ = std::clamp(hundredthsDb, kSilentVolume, kFullVolume);
        // Volume and pan share one pair of gains, so a change of either works out both again.
        gain_ = GainsForVolumeAndPan(volume_, pan_);
    }
    int32_t Volume() const override {
        auto lock = core_->Lock();
        return volume_;
    }
    void SetPan(int32_t hundredthsDb) override {
        auto lock = core_->Lock();
        pan_ = std::clamp(hundredthsDb, kPanLeft, kPanRight);
        gain_ = GainsForVolumeAndPan(volume_, pan_);
    }
    int32_t Pan() const override {
        auto lock = core_->Lock();
        return pan_;
    }
    void SetFrequency(uint32_t hz) override {
        auto lock = core_->Lock();
        // Zero brings back the format's own rate. The position is kept, so the pitch changes in
        // the middle of the sound.
        frequency_ = hz == 0 ? format_.sampleRate : std::clamp(hz, kMinSampleRate, kMaxSampleRate);
        step_ = ResampleStep(frequency_);
    }
    uint32_t Frequency() const override {
        auto lock = core_->Lock();
        return frequency_;
    }
    void SetEndEvent(std::shared_ptr<SoundEvent> event) override {
        auto lock = core_->Lock();
        endEvent_ = std::move(event);
    }

protected:
    // Each final class calls this first in its destructor: the mixer may be reading the
    // voice's samples until it is off the playing list. The lock is handed back for what the
    // class must undo in the same step.
    std::unique_lock<std::mutex> Detach() {
        auto lock = core_->Lock();
        core_->Remove(this);
        return lock;
    }
    // Leaves the playing list alone: Stop has already removed the voice, and MixInto reports the
    // end by returning false. The caller must hold the lock.
    void Ended() {
        playing_ = false;
        if (endEvent_) endEvent_->Set();
    }

    std::shared_ptr<MixerCore> core_;
    PcmFormat format_;
    // Initialised from format_, so it must stay declared after it.
    uint32_t frequency_ = format_.sampleRate;
    uint64_t step_;
    int32_t volume_ = kFullVolume;
    int32_t pan_ = 0;
    StereoGain gain_;
    bool playing_ = false;
    bool loop_ = false;
    std::shared_ptr<SoundEvent> endEvent_;
};

class MemoryBuffer final : public VoiceBase<SoundBuffer> {
public:
    // 8-bit samples are unsigned with their middle at 0x80, so a fresh buffer is silent in either
    // width. Bytes must hold at least one whole frame, as MakeSoundBuffer sees to.
    MemoryBuffer(std::shared_ptr<MixerCore> core, const PcmFormat& format, uint32_t bytes)
        : VoiceBase(std::move(core), format), data_(bytes, format.bitsPerSample == 8 ? 0x80 : 0),
          frames_(bytes / format.BlockBytes()) {}
    ~MemoryBuffer() override {
        // Held until Unlink is done, so no mixing pass can follow a link to this buffer while it
        // goes.
        auto lock = Detach();
        Unlink();
    }

    uint32_t Size() const override { return static_cast<uint32_t>(data_.size()); }
    bool Write(uint32_t offset, std::span<const uint8_t> bytes) override {
        auto lock = core_->Lock();
        if (offset >= data_.size() || bytes.size() > data_.size()) return false;
        // A write past the end wraps to the start: 4 bytes at offset 8 of a 10-byte buffer go to
        // 8, 9, 0 and 1.
        size_t first = std::min(bytes.size(), data_.size() - offset);
        std::copy_n(bytes.begin(), first, data_.begin() + offset);
        std::copy(bytes.begin() + first, bytes.end(), data_.begin());
        return true;
    }
    uint32_t Position() const override {
        auto lock = core_->Lock();
        return static_cast<uint32_t>((position_ >> 32) * format_.BlockBytes());
    }
    void SetPosition(uint32_t offset) override {
        auto lock = core_->Lock();
        // An offset past the end lands on the last frame; frames_ is at least 1, so the
        // subtraction cannot wrap.
        uint64_t frame = std::min<uint64_t>(offset / format_.BlockBytes(), frames_ - 1);
        position_ = frame << 32;
        // Must follow each move of the position: a stale mark could let mixing run past the end of
        // data_.
        nextMark_ = NextMarkAfter(frame);
    }
    void SetLoopStart(uint32_t offset) override {
        auto lock = core_->Lock();
        const uint64_t frame = offset / format_.BlockBytes();
        // Kept below frames_, since PassMarks divides by the length of the looped stretch.
        loopStart_ = frame < frames_ ? frame : 0;
    }
    void SetFollower(const std::shared_ptr<SoundBuffer>& next) override {
        auto lock = core_->Lock();
        // Comes before the checks, so that passing null, or a buffer that cannot follow, simply
        // ends the old link.
        DropFollower();
        auto* buffer = dynamic_cast<MemoryBuffer*>(next.get());
        if (!buffer || buffer == this || buffer->core_ != core_) return;
        // A buffer has one leader at a time; taking it over makes the former leader forget it.
        if (buffer->leader_) buffer->leader_->DropFollower();
        buffer->leader_ = this;
        follower_ = buffer;
    }
    void SetNotifications(std::vector<Notification> notifications) override {
        auto lock = core_->Lock();
        marks_.clear();
        for (Notification& n : notifications) {
            uint64_t frame = n.offset / format_.BlockBytes();
            // Offset 0 is reached only by wrapping, the same moment as the end.
            marks_.push_back({frame == 0 || frame > frames_ ? frames_ : frame, std::move(n.event)});
        }
        // PassMarks and NextMarkAfter need the order by frame; the stable sort keeps events at one
        // frame in the order given.
        std::stable_sort(marks_.begin(), marks_.end(), [](const Mark& a, const Mark& b) { return a.frame < b.frame; });
        nextMark_ = NextMarkAfter(position_ >> 32);
    }

    bool MixInto(int32_t* acc, size_t frames) override {
        for (size_t i = 0; i < frames; ++i) {
            uint64_t index = position_ >> 32;
            Frame16 f =
                Interpolate(FrameAt(index), FrameAfter(index), static_cast<uint32_t>(position_ & kFractionMask));
            Accumulate(acc + 2 * i, f, gain_);
            position_ += step_;
            // One comparison per frame covers marks and end alike, as nextMark_ is never beyond
            // frames_.
            if ((position_ >> 32) >= nextMark_ && !PassMarks(index)) {
                // Frame i is already mixed, so the follower begins at the next one: if the end
                // comes at i = 9 of 100, it gets the remaining 90.
                HandOver(acc + 2 * (i + 1), frames - i - 1);
                return false;
            }
        }
        return true;
    }

private:
    struct Mark {
        uint64_t frame;  // 1..frames_: raised when play reaches it
        std::shared_ptr<SoundEvent> event;
    };

    // What plays after frame `index`: the next, the loop's start, or the first of the buffer
    // that follows, as within one sound; the last frame itself when nothing does.
    Frame16 FrameAfter(uint64_t index) const {
        if (index + 1 < frames_) return FrameAt(index + 1);
        if (loop_) return FrameAt(loopStart_);
        // The follower's own position is used, since HandOver starts it there and not at its first
        // frame.
        if (follower_ && !follower_->playing_) return follower_->FrameAt(follower_->position_ >> 32);
        return FrameAt(index);
    }
    Frame16 FrameAt(uint64_t frame) const { return ReadFrame(&data_[frame * format_.BlockBytes()], format_); }

    // The first point at or after which the mixer must stop and look: a mark or the end.
    uint64_t NextMarkAfter(uint64_t frame) const {
        // Strictly after, so a mark already reached is not waited for again.
        for (const Mark& m : marks_)
            if (m.frame > frame) return m.frame;
        return frames_;
    }

    // Play moved on from `from`: raises the marks passed, wraps or ends. False once ended.
    bool PassMarks(uint64_t from) {
        uint64_t to = position_ >> 32;
        // The old frame is excluded and the new one included, so successive steps raise a mark
        // once; a fast step may pass several.
        for (const Mark& m : marks_)
            if (m.frame > from && m.frame <= to && m.event) m.event->Set();
        if (to < frames_) {
            nextMark_ = NextMarkAfter(to);
            return true;
        }
        if (!loop_) {
            // Rewound, so that the next Play starts from the top.
            position_ = 0;
            nextMark_ = NextMarkAfter(0);
            Ended();
            return false;
        }
        // The overshoot is folded into the looped stretch, even when a step is longer than it:
        // with 100 frames, a loop start of 40 and play at 165, it lands on 40 + 65 % 60 = 45.
        const uint64_t landed = loopStart_ + (to - frames_) % (frames_ - loopStart_);
        // The fraction is kept, so the wrap does not shift the pitch or timing.
        position_ = landed << 32 | (position_ & kFractionMask);
        // Marks between the loop start and where a fast rate landed after the wrap.
        for (const Mark& m : marks_)
            if (m.frame > loopStart_ && m.frame <= landed && m.event) m.event->Set();
        nextMark_ = NextMarkAfter(landed);
        return true;
    }

    // The follower takes the rest of the pass from the frame after this buffer's last one.
    void HandOver(int32_t* acc, size_t frames) {
        MemoryBuffer* next = follower_;
        // A follower already playing is left as it is, as it has its own place in the mix.
        if (!next || next->playing_) return;
        // Set directly, because Play would take the lock that this pass already runs under.
        next->loop_ = true;
        next->playing_ = true;
        // It fills the rest of this pass first and then joins the playing list for the passes to
        // come.
        if (next->MixInto(acc, frames)) core_->Start(next);
    }

    void DropFollower() {
        if (follower_) follower_->leader_ = nullptr;
        follower_ = nullptr;
    }

    // Each buffer of a link forgets the other as it goes, so neither reaches a released one.
    void Unlink() {
        DropFollower();
        // The leader's DropFollower also clears leader_ here, so both ends of the link are cut.
        if (leader_) leader_->DropFollower();
    }

    std::vector<uint8_t> data_;
    uint64_t frames_;
    uint64_t position_ = 0;  // 32.32 source frames
    uint64_t loopStart_ = 0;  // below frames_
    // Takes its value from frames_, which must stay declared before it.
    uint64_t nextMark_ = frames_;
    std::vector<Mark> marks_;
    MemoryBuffer* follower_ = nullptr;  // starts looping where this buffer ends
    MemoryBuffer* leader_ = nullptr;    // the buffer this one follows
};

class RingStream final : public VoiceBase<SoundStream> {
public:
    RingStream(std::shared_ptr<MixerCore> core, const PcmFormat& format, uint32_t bytes)
        : VoiceBase(std::move(core), format), ring_(bytes), frames_(bytes / format.BlockBytes()) {}
    // The returned lock is let go at once: off the playing list, the ring has no other voice
    // pointing to it.
    ~RingStream() override { Detach(); }

    uint32_t Capacity() const override { return static_cast<uint32_t>(ring_.size()); }
    uint32_t Queued() const override {
        auto lock = core_->Lock();
        return static_cast<uint32_t>(queued_ * format_.BlockBytes());
    }
    uint32_t Append(std::span<const uint8_t> bytes) override {
        auto lock = core_->Lock();
        const uint32_t block = format_.BlockBytes();
        // Takes only the whole frames that fit; the caller learns from the returned byte count how
        // much is left to offer again.
        uint64_t count = std::min<uint64_t>(bytes.size() / block, frames_ - queued_);
        uint64_t at = (read_ + queued_) % frames_;
        for (uint64_t copied = 0; copied < count;) {
            // The copy splits where the ring ends: with 8 frames, read_ at 6 and 1 queued, 3 new
            // frames go to 7, then to 0 and 1.
            uint64_t run = std::min(count - copied, frames_ - at);
            std::copy_n(bytes.begin() + copied * block, run * block, ring_.begin() + at * block);
            copied += run;
            at = (at + run) % frames_;
        }
        queued_ += count;
        return static_cast<uint32_t>(count * block);
    }
    void Finish() override {
        auto lock = core_->Lock();
        // Frames still queued play out first; MixInto ends the voice once it finds the ring empty.
        finished_ = true;
    }
    void Restart() override {
        auto lock = core_->Lock();
        // read_ can stay where it is, as an empty ring may begin at any frame. A playing stream
        // goes on playing, silent until more is appended.
        queued_ = 0;
        finished_ = false;
        played_ = 0;
        fraction_ = 0;
    }
    uint64_t PlayedBytes() const override {
        auto lock = core_->Lock();
        return played_ * format_.BlockBytes();
    }
    void SetLowWater(uint32_t bytes, std::shared_ptr<SoundEvent> event) override {
        auto lock = core_->Lock();
        lowWaterFrames_ = bytes / format_.BlockBytes();
        lowWaterEvent_ = std::move(event);
    }

    bool MixInto(int32_t* acc, size_t frames) override {
        const uint32_t block = format_.BlockBytes();
        uint64_t playedBefore = played_;
        bool alive = true;
        for (size_t i = 0; i < frames; ++i) {
            if (queued_ == 0) {
                alive = !finished_;  // dry but not finished: silence until the owner catches up
                break;
            }
            // The last queued frame is blended with itself, because the ring frame after it holds
            // old data.
            uint64_t next = queued_ >= 2 ? (read_ + 1) % frames_ : read_;
            Frame16 f = Interpolate(ReadFrame(&ring_[read_ * block], format_), ReadFrame(&ring_[next * block], format_),
                                    static_cast<uint32_t>(fraction_));
            Accumulate(acc + 2 * i, f, gain_);
            fraction_ += step_;
            // Held to what is queued, so a fast rate stops at the empty ring: a step of 2 with 1
            // frame queued advances by 1, and the excess is dropped.
            uint64_t advance = std::min(fraction_ >> 32, queued_);
            fraction_ &= kFractionMask;
            read_ = (read_ + advance) % frames_;
            queued_ -= advance;
            played_ += advance;
        }
        // Tested once per pass and only if something played, so a dry stream does not keep setting
        // the event.
        if (played_ != playedBefore && queued_ <= lowWaterFrames_ && lowWaterEvent_) lowWaterEvent_->Set();
        if (!alive) Ended();
        return alive;
    }

private:
    std::vector<uint8_t> ring_;
    uint64_t frames_;
    uint64_t read_ = 0;    // ring frame playing now
    uint64_t queued_ = 0;  // frames from read_ on not yet played
    uint64_t fraction_ = 0;
    uint64_t played_ = 0;
    bool finished_ = false;
    uint64_t lowWaterFrames_ = 0;
    std::shared_ptr<SoundEvent> lowWaterEvent_;
};

uint32_t WholeBlocks(const PcmFormat& format, uint32_t bytes) {
    uint32_t block = format.BlockBytes();
    // Rounds up to whole frames, 10 bytes at 4 per frame becoming 12, and adds in 64 bits so that
    // the sum cannot wrap.
    return static_cast<uint32_t>((uint64_t{bytes} + block - 1) / block * block);
}

}  // namespace

std::shared_ptr<SoundBuffer> MakeSoundBuffer(std::shared_ptr<MixerCore> core, const PcmFormat& format,
                                             uint32_t bytes) {
    // The upper limit leaves room for rounding up within 32 bits, and refusing zero means at least
    // one frame.
    if (!IsPlayableFormat(format) || bytes == 0 || bytes > 0xFFFFFFFFu - 4) return nullptr;
    return std::make_shared<MemoryBuffer>(std::move(core), format, WholeBlocks(format, bytes));
}

std::shared_ptr<SoundStream> MakeSoundStream(std::shared_ptr<MixerCore> core, const PcmFormat& format,
                                             uint32_t capacityBytes) {
    // A ring needs at least one frame too, as its positions are taken modulo the frame count.
    if (!IsPlayableFormat(format) || capacityBytes == 0 || capacityBytes > 0xFFFFFFFFu - 4) return nullptr;
    return std::make_shared<RingStream>(std::move(core), format, WholeBlocks(format, capacityBytes));
}

}  // namespace platform
