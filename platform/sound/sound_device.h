#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Everything the engine and its plug-ins play goes through one software mixer into a
// 44100 Hz 16-bit stereo output. All calls below may come from any thread.

constexpr uint32_t kMixRate = 44100;
constexpr int32_t kSilentVolume = -10000;  // hundredths of a decibel; this and below is silence
constexpr int32_t kFullVolume = 0;
constexpr int32_t kPanLeft = -10000;  // hundredths of a decibel taken off the other side
constexpr int32_t kPanRight = 10000;

struct PcmFormat {
    uint16_t channels = 2;        // 1 or 2
    uint32_t sampleRate = kMixRate;
    uint16_t bitsPerSample = 16;  // 8 (unsigned) or 16 (signed little-endian)

    uint32_t BlockBytes() const { return uint32_t{channels} * (bitsPerSample / 8u); }
    uint32_t BytesPerSecond() const { return BlockBytes() * sampleRate; }
    bool operator==(const PcmFormat&) const = default;
};

// Rates outside this range are refused: they come from files, and a rate of 0 would stall.
constexpr uint32_t kMinSampleRate = 100;
constexpr uint32_t kMaxSampleRate = 200000;
bool IsPlayableFormat(const PcmFormat& format);

// A signal the mixer raises for a buffer's owner: at a play position, at the end of play, or
// when a stream runs low. Owners look at it from their own clock-driven steps rather than
// blocking on it, so a run under the virtual clock never waits in real time. Auto-reset events
// clear as one look finds them set; manual ones stay set.
class SoundEvent {
public:
    explicit SoundEvent(bool autoReset = true);
    ~SoundEvent();
    SoundEvent(const SoundEvent&) = delete;
    SoundEvent& operator=(const SoundEvent&) = delete;

    void Set();
    void Reset();
    // Whether the event is set; an auto-reset event is cleared by finding it so.
    bool Take();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// What every playing sound has: start, stop, level, side and speed.
class SoundVoice {
public:
    virtual ~SoundVoice() = default;
    virtual PcmFormat Format() const = 0;
    // Plays from the current position; `loop` repeats a buffer from its start (streams ignore it).
    virtual void Play(bool loop) = 0;
    // Stops where it is: a later Play resumes there. Raises the end event if it was playing.
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
    // Hundredths of a decibel, -10000 (silence) .. 0; values outside are clamped.
    virtual void SetVolume(int32_t hundredthsDb) = 0;
    virtual int32_t Volume() const = 0;
    // Hundredths of a decibel taken off the right side (negative) or left side (positive).
    virtual void SetPan(int32_t hundredthsDb) = 0;
    virtual int32_t Pan() const = 0;
    // Playback rate in Hz; 0 goes back to the format's own rate.
    virtual void SetFrequency(uint32_t hz) = 0;
    virtual uint32_t Frequency() const = 0;
    // Raised every time the voice stops: at the end of its data or by Stop.
    virtual void SetEndEvent(std::shared_ptr<SoundEvent> event) = 0;
};

// A sound held whole in memory (the engine's channels, short effects, music parts).
// Releasing the last reference stops it.
class SoundBuffer : public SoundVoice {
public:
    virtual uint32_t Size() const = 0;  // bytes, a whole number of blocks
    // Copies `bytes` in at `offset`, wrapping at the end like a ring; false when the range
    // does not fit in the buffer at all.
    virtual bool Write(uint32_t offset, std::span<const uint8_t> bytes) = 0;
    // Byte offset of the next block to play; SetPosition rounds down to a block and clamps.
    virtual uint32_t Position() const = 0;
    virtual void SetPosition(uint32_t offset) = 0;
    // Where a looping buffer goes on from at its end, rounded down to a block: a music's loop
    // point. 0 (the start) until set; an offset past the end loops the whole buffer.
    virtual void SetLoopStart(uint32_t offset) = 0;
    // Once this buffer has played to its end without looping, `next` starts looping at the very
    // next frame of the mix, as if the two were one sound: a music's intro going over into its
    // loop part without a gap, whatever the clock of whoever watches the intro. This buffer's
    // end is still raised. The link lasts until either buffer is released or another is set;
    // nothing, or a buffer of another device, leaves the end as it is.
    virtual void SetFollower(const std::shared_ptr<SoundBuffer>& next) = 0;
    // Events raised when play passes each offset (replaces earlier ones).
    struct Notification {
        uint32_t offset;
        std::shared_ptr<SoundEvent> event;
    };
    virtual void SetNotifications(std::vector<Notification> notifications) = 0;
};

// A sound fed by its owner while it plays (long music): the owner's thread appends PCM as
// room frees up, woken by the low-water event. Running dry plays silence until more comes;
// once Finish was called, running dry ends the stream (end event, not playing).
class SoundStream : public SoundVoice {
public:
    virtual uint32_t Capacity() const = 0;
    virtual uint32_t Queued() const = 0;  // bytes appended and not yet played
    // Appends whole blocks while room lasts; returns the bytes taken.
    virtual uint32_t Append(std::span<const uint8_t> bytes) = 0;
    // No more data will come (until Restart).
    virtual void Finish() = 0;
    // Drops what is queued, forgets Finish and the played count; keeps playing state.
    virtual void Restart() = 0;
    virtual uint64_t PlayedBytes() const = 0;  // source bytes played since the last Restart
    // Raised each time the queue drops to `bytes` or below while playing.
    virtual void SetLowWater(uint32_t bytes, std::shared_ptr<SoundEvent> event) = 0;
};

struct SoundOutputOptions {
    bool headless = false;    // no audio hardware: the mixer follows the engine's clock
    std::string captureFile;  // when set, everything mixed is written there as a WAV file
};

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    // Sizes are rounded up to whole blocks (zero-filled). Nothing when the format is not
    // playable or the size is 0.
    virtual std::shared_ptr<SoundBuffer> CreateBuffer(const PcmFormat& format, uint32_t bytes) = 0;
    virtual std::shared_ptr<SoundStream> CreateStream(const PcmFormat& format, uint32_t capacityBytes) = 0;
    // Headless: mixes everything due up to the clock's present. Real output: nothing to do.
    virtual void CatchUp() = 0;
    // Frames mixed since the device opened.
    virtual uint64_t MixedFrames() const = 0;
};

// The one device of the process, shared with plug-ins (they receive this pointer).
// Set the options before the first open; the capture file is made here (nothing, or why it
// cannot be) and finished by CloseSoundDevice.
std::optional<std::string> SetSoundOutputOptions(const SoundOutputOptions& options);
// Opens the device on first use; later calls return it. Without audio hardware the mixer
// follows the clock instead, so playing sounds still end and raise their events.
SoundDevice* OpenSoundDevice();
SoundDevice* CurrentSoundDevice();  // nothing until opened
void CloseSoundDevice();
// Puts the capture file in place now, for an end that leaves the device as it is and no exit
// handlers run: the capture holds the run up to here, and the device plays on without it.
void FinishSoundCapture();

}  // namespace platform
