/*
 * Plays a sound that is already decoded in full from a single mixer buffer, translating between
 * the milliseconds of the device interface and the buffer's byte offsets. Opening a wave file
 * reads it, decodes it and copies the samples into a new buffer, which the device then drives. A
 * failed open returns null and leaves the reason in `error`.
 */
#include "platform/media/pcm_device.h"

#include <algorithm>
#include <new>

namespace platform {
namespace {

class PcmDevice final : public MciDevice {
public:
    // Closing the device releases the buffer, which stops it.
    explicit PcmDevice(std::shared_ptr<SoundBuffer> voice) : voice_(std::move(voice)) {}

    // Without `fromMs`, play goes on from the buffer's present position.
    uint32_t Play(std::optional<uint32_t> fromMs) override {
        if (fromMs) Seek(*fromMs);
        voice_->Play(false);
        return 0;
    }
    void Stop() override { voice_->Stop(); }
    // A seek leaves the device stopped at the new place, as the players expect before a play.
    void Seek(uint32_t ms) override {
        voice_->Stop();
        voice_->SetPosition(BytesAt(std::min(ms, LengthMs())));
    }
    bool IsPlaying() const override { return voice_->IsPlaying(); }
    uint32_t LengthMs() const override { return MsAt(voice_->Size()); }
    uint32_t PositionMs() const override { return MsAt(voice_->Position()); }

private:
    uint32_t BlockBytes() const { return voice_->Format().BlockBytes(); }
    // Widened to 64 bits because bytes times 1000 soon passes 32. At 44100 Hz with 4-byte blocks,
    // 176400 bytes are 44100 blocks, or 1000 ms.
    uint32_t MsAt(uint32_t bytes) const {
        return static_cast<uint32_t>(uint64_t{bytes} / BlockBytes() * 1000 / voice_->Format().sampleRate);
    }
    // Multiplying by the block size last keeps the offset on a block boundary: 1 ms at 44100 Hz is
    // 44 blocks, so 176 bytes. Both conversions round down, so MsAt gives 0 for those 176.
    uint32_t BytesAt(uint32_t ms) const {
        return static_cast<uint32_t>(uint64_t{ms} * voice_->Format().sampleRate / 1000 * BlockBytes());
    }

    std::shared_ptr<SoundBuffer> voice_;
};

}  // namespace

uint32_t MciReadError(RiffFault fault) {
    switch (fault) {
    case RiffFault::Missing: return mcierr::kFileNotFound;
    case RiffFault::OutOfMemory: return mcierr::kOutOfMemory;
    default: return mcierr::kInvalidFile;
    }
}

std::unique_ptr<MciDevice> MakePcmDevice(const DecodedSound& sound, uint32_t& error) {
    SoundDevice* device = OpenSoundDevice();
    // The buffer's size is 32-bit, so a larger sound is refused before the cast could cut it. An
    // empty or oversized sound is reported as a bad file even when there is no sound device.
    const bool fits = !sound.pcm.empty() && sound.pcm.size() <= UINT32_MAX;
    std::shared_ptr<SoundBuffer> buffer =
        device && fits ? device->CreateBuffer(sound.format, static_cast<uint32_t>(sound.pcm.size())) : nullptr;
    if (!buffer) {
        error = fits ? mcierr::kHardware : mcierr::kInvalidFile;
        return nullptr;
    }
    buffer->Write(0, sound.pcm);
    buffer->SetPosition(0);
    return std::make_unique<PcmDevice>(std::move(buffer));
}

std::unique_ptr<MciDevice> OpenWaveAudioDevice(const std::string& element, uint32_t& error) {
    const RiffRead file = ReadRiffOrOtherFile(element, kLargestSoundFile);
    if (file.fault != RiffFault::None) {
        error = MciReadError(file.fault);
        return nullptr;
    }
    // A sound that fits no memory left is a file that cannot be played, not the end of the game.
    try {
        // The try also covers MakePcmDevice, so running out of memory while the buffer is made
        // gives the same error as during decoding.
        const DecodeResult decoded =
            DecodeSoundFile({reinterpret_cast<const uint8_t*>(file.bytes.data()), file.bytes.size()});
        if (decoded.sound) return MakePcmDevice(*decoded.sound, error);
        error = mcierr::kInvalidFile;
    } catch (const std::bad_alloc&) {
        error = mcierr::kOutOfMemory;
    }
    return nullptr;
}

}  // namespace platform
