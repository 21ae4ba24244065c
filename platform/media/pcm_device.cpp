#include "platform/media/pcm_device.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/media/midi_renderer.h"
#include "platform/system/riff_file.h"

namespace platform {
namespace {

// A device whose sound may ring on past its end (a MIDI file's release tail) keeps two voices
// of it: the sound is over, and may start again, at its end, while the tail dies away on the
// other voice.
class PcmDevice final : public MciDevice {
public:
    // Closing the device releases the buffers, which stops them.
    PcmDevice(std::vector<std::shared_ptr<SoundBuffer>> voices, uint32_t endBytes)
        : voices_(std::move(voices)), endBytes_(endBytes) {}

    uint32_t Play(std::optional<uint32_t> fromMs) override {
        if (fromMs) Seek(*fromMs);
        Current().Play(false);
        return 0;
    }
    void Stop() override {
        for (const auto& voice : voices_) voice->Stop();
    }
    // A seek leaves the device stopped at the new place, as the players expect before a play.
    void Seek(uint32_t ms) override {
        if (InTail()) current_ = (current_ + 1) % voices_.size();
        Current().Stop();
        Current().SetPosition(BytesAt(std::min(ms, LengthMs())));
    }
    bool IsPlaying() const override { return Current().IsPlaying() && !InTail(); }
    uint32_t LengthMs() const override { return MsAt(endBytes_); }
    uint32_t PositionMs() const override { return MsAt(std::min(Current().Position(), endBytes_)); }

private:
    SoundBuffer& Current() const { return *voices_[current_]; }
    bool InTail() const { return Current().IsPlaying() && Current().Position() >= endBytes_; }
    uint32_t BlockBytes() const { return Current().Format().BlockBytes(); }
    uint32_t MsAt(uint32_t bytes) const {
        return static_cast<uint32_t>(uint64_t{bytes} / BlockBytes() * 1000 / Current().Format().sampleRate);
    }
    uint32_t BytesAt(uint32_t ms) const {
        return static_cast<uint32_t>(uint64_t{ms} * Current().Format().sampleRate / 1000 * BlockBytes());
    }

    std::vector<std::shared_ptr<SoundBuffer>> voices_;
    size_t current_ = 0;
    uint32_t endBytes_;
};

// What a device reads: its decoder and the largest file it takes.
struct FileKind {
    DecodeResult (*decode)(std::span<const uint8_t> file);
    uint64_t largestFile;
};
constexpr FileKind kSoundFile{DecodeSoundFile, kLargestSoundFile};
constexpr FileKind kMidiFile{RenderMidiFile, kLargestMidiFile};

uint32_t ReadError(RiffFault fault) {
    switch (fault) {
    case RiffFault::Missing: return mcierr::kFileNotFound;
    case RiffFault::OutOfMemory: return mcierr::kOutOfMemory;
    default: return mcierr::kInvalidFile;
    }
}

std::unique_ptr<MciDevice> OpenDecoded(const std::string& element, const FileKind& kind, uint32_t& error) {
    const RiffRead file = ReadRiffOrOtherFile(element, kind.largestFile);
    if (file.fault != RiffFault::None) {
        error = ReadError(file.fault);
        return nullptr;
    }
    // A sound that fits no memory left is a file that cannot be played, not the end of the game.
    try {
        const DecodeResult decoded = kind.decode({reinterpret_cast<const uint8_t*>(file.bytes.data()), file.bytes.size()});
        if (decoded.sound) return MakePcmDevice(*decoded.sound, error);
        error = mcierr::kInvalidFile;
    } catch (const std::bad_alloc&) {
        error = mcierr::kOutOfMemory;
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<MciDevice> MakePcmDevice(const DecodedSound& sound, uint32_t& error) {
    SoundDevice* device = OpenSoundDevice();
    const bool fits = !sound.pcm.empty() && sound.pcm.size() <= UINT32_MAX;
    const size_t endBytes = sound.endBytes == 0 ? sound.pcm.size() : std::min(sound.endBytes, sound.pcm.size());
    const size_t voiceCount = endBytes < sound.pcm.size() ? 2 : 1;
    std::vector<std::shared_ptr<SoundBuffer>> voices;
    for (size_t i = 0; i < voiceCount && device && fits; ++i) {
        std::shared_ptr<SoundBuffer> buffer = device->CreateBuffer(sound.format, static_cast<uint32_t>(sound.pcm.size()));
        if (!buffer) break;
        buffer->Write(0, sound.pcm);
        buffer->SetPosition(0);
        voices.push_back(std::move(buffer));
    }
    if (voices.size() != voiceCount) {
        error = fits ? mcierr::kHardware : mcierr::kInvalidFile;
        return nullptr;
    }
    return std::make_unique<PcmDevice>(std::move(voices), static_cast<uint32_t>(endBytes));
}

std::unique_ptr<MciDevice> OpenWaveAudioDevice(const std::string& element, uint32_t& error) {
    return OpenDecoded(element, kSoundFile, error);
}

std::unique_ptr<MciDevice> OpenSequencerDevice(const std::string& element, uint32_t& error) {
    return OpenDecoded(element, kMidiFile, error);
}

}  // namespace platform
