#pragma once
#include <cstdint>
#include <memory>
#include <mutex>

#include "audio/audio_readers.h"
#include "platform/sound/sound_device.h"
#include "platform/system/clock_task.h"

namespace zentrel {

// The sound device: the mixer the host plays through, shared by the whole process.
class CDirectSound {
public:
    // Opens the process's mixer when the host has not opened it yet.
    bool Create();
    void Release() { device_ = nullptr; }
    platform::SoundDevice* Device() const { return device_; }

private:
    platform::SoundDevice* device_ = nullptr;
};

// Plug-in volume -10000..0 (linear amplitude) to hundredths of a decibel, and back.
int32_t RawFromVolume(int32_t volume);
int32_t VolumeFromRaw(int32_t raw);
// Plug-in pan -10000..10000 (linear amplitude of the quieter side) to hundredths of a decibel.
int32_t RawFromPan(int32_t pan);
int32_t PanFromRaw(int32_t raw);

// One playing sound.
class CSoundBuffer {
public:
    virtual ~CSoundBuffer() = default;
    virtual bool Play(bool rewind, bool loop) = 0;
    virtual bool Stop() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool SetRawVolume(int32_t hundredthsDb) = 0;
    virtual bool GetRawVolume(int32_t* out) = 0;
    virtual bool SetRawPan(int32_t hundredthsDb) = 0;
    virtual bool GetRawPan(int32_t* out) = 0;

    bool SetVolume(int32_t volume) { return SetRawVolume(RawFromVolume(volume)); }
    bool GetVolume(int32_t* out);
    bool SetPan(int32_t pan) { return SetRawPan(RawFromPan(pan)); }
    bool GetPan(int32_t* out);
};

// A whole sound held in one mixer buffer.
class CStaticSoundBuffer final : public CSoundBuffer {
public:
    ~CStaticSoundBuffer() override;
    bool Create(CDirectSound& device, CAudio_WaveReader& reader);
    // Mono 16-bit silence of `seconds`.
    bool CreateSilent(CDirectSound& device, int seconds);

    bool Play(bool rewind, bool loop) override;
    bool Stop() override;
    bool IsPlaying() override { return buffer_ && buffer_->IsPlaying(); }
    bool SetRawVolume(int32_t v) override;
    bool GetRawVolume(int32_t* out) override;
    bool SetRawPan(int32_t v) override;
    bool GetRawPan(int32_t* out) override;

private:
    std::shared_ptr<platform::SoundBuffer> buffer_;
};

// A long sound fed to a mixer stream segment by segment by a refill worker of its own,
// following the reader's loop points.
class CStreamSoundBuffer final : public CSoundBuffer {
public:
    static constexpr uint32_t kSegments = 16;
    ~CStreamSoundBuffer() override;
    bool Create(CDirectSound& device, CAudio_WaveReader& reader);

    bool Play(bool rewind, bool loop) override;
    bool Stop() override;
    bool IsPlaying() override;
    bool SetRawVolume(int32_t v) override;
    bool GetRawVolume(int32_t* out) override;
    bool SetRawPan(int32_t v) override;
    bool GetRawPan(int32_t* out) override;

private:
    uint32_t RingBytes() const { return kSegments * segmentBytes_; }
    // Appends up to one segment; 0 when no data is left to give.
    uint32_t RefillSegment();
    void TopUp();

    std::recursive_mutex lock_;
    CAudio_WaveReader* reader_ = nullptr;
    std::shared_ptr<platform::SoundStream> stream_;
    std::unique_ptr<platform::ClockTask> refill_;
    WaveFormat format_;
    uint32_t segmentBytes_ = 0;
    uint64_t readPosition_ = 0;
    uint64_t loopStart_ = 0, loopEnd_ = 0, totalLength_ = 0;
    bool looping_ = false;
    bool finished_ = false;
};

// Segment size for a format: 3/16 of a second, rounded up to whole blocks.
uint32_t StreamSegmentBytes(const WaveFormat& format);

}  // namespace zentrel
