#include "platform/media/pcm_device.h"

#include <algorithm>

#include "platform/media/midi_renderer.h"
#include "platform/system/files.h"

namespace platform {
namespace {

class PcmDevice final : public MciDevice {
public:
    // Closing the device releases the buffer, which stops it.
    explicit PcmDevice(std::shared_ptr<SoundBuffer> buffer) : buffer_(std::move(buffer)) {}

    uint32_t Play(std::optional<uint32_t> fromMs) override {
        if (fromMs) Seek(*fromMs);
        buffer_->Play(false);
        return 0;
    }
    void Stop() override { buffer_->Stop(); }
    // A seek leaves the device stopped at the new place, as the players expect before a play.
    void Seek(uint32_t ms) override {
        buffer_->Stop();
        buffer_->SetPosition(BytesAt(std::min(ms, LengthMs())));
    }
    bool IsPlaying() const override { return buffer_->IsPlaying(); }
    uint32_t LengthMs() const override { return MsAt(buffer_->Size()); }
    uint32_t PositionMs() const override { return MsAt(buffer_->Position()); }

private:
    uint32_t BlockBytes() const { return buffer_->Format().BlockBytes(); }
    uint32_t MsAt(uint32_t bytes) const {
        return static_cast<uint32_t>(uint64_t{bytes} / BlockBytes() * 1000 / buffer_->Format().sampleRate);
    }
    uint32_t BytesAt(uint32_t ms) const {
        return static_cast<uint32_t>(uint64_t{ms} * buffer_->Format().sampleRate / 1000 * BlockBytes());
    }

    std::shared_ptr<SoundBuffer> buffer_;
};

using Decoder = DecodeResult (*)(std::span<const uint8_t> file);

std::unique_ptr<MciDevice> OpenDecoded(const std::string& element, Decoder decode, uint32_t& error) {
    const std::optional<std::string> bytes = ReadWholeFile(element);
    if (!bytes) {
        error = mcierr::kFileNotFound;
        return nullptr;
    }
    const DecodeResult decoded = decode({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()});
    if (!decoded.sound) {
        error = mcierr::kInvalidFile;
        return nullptr;
    }
    return MakePcmDevice(*decoded.sound, error);
}

}  // namespace

std::unique_ptr<MciDevice> MakePcmDevice(const DecodedSound& sound, uint32_t& error) {
    SoundDevice* device = OpenSoundDevice();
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
    return OpenDecoded(element, DecodeSoundFile, error);
}

std::unique_ptr<MciDevice> OpenSequencerDevice(const std::string& element, uint32_t& error) {
    return OpenDecoded(element, RenderMidiFile, error);
}

}  // namespace platform
