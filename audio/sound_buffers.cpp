/*
 * Converts between the plug-in's volume and pan scales and the mixer's hundredths of a decibel,
 * and implements the buffer that holds a whole sound. Creating one decodes the reader's data into
 * memory and copies it to a mixer buffer, after which the reader is no longer used. CDirectSound
 * must have its device before that. Until a create call succeeds, the static buffer's playback,
 * volume and pan calls do nothing and return false.
 */
#include "audio/sound_buffers.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <vector>

#include "platform/sound/sound_decoders.h"

namespace zentrel {
namespace {

constexpr int32_t kSilent = -10000;
constexpr int32_t kFullScale = 10000;
// The plug-in's volume scale is linear in amplitude: 5000 x log10, not the 2000 of decibels.
constexpr double kScaleFactor = 5000.0;

// Half amplitude gives 5000 x -0.30103 = -1505.15, floored to -1506. The clamp comes before the
// cast because log10(0) is minus infinity, which no int32_t can hold; it takes effect for
// fractions below 0.01.
int32_t AttenuationFromFraction(double fraction) {
    const auto raw = static_cast<int32_t>(std::max(std::floor(kScaleFactor * std::log10(fraction)), double{kSilent}));
    return raw;
}

double FractionFromAttenuation(int32_t raw) { return std::pow(10.0, raw / kScaleFactor); }

platform::PcmFormat ToPcm(const WaveFormat& f) { return {f.channels, f.sampleRate, f.bitsPerSample}; }

// The sound's PCM up to the length the reader gives, in memory that grows as it decodes: a
// file that claims more than it holds costs what it holds. Nothing when it decodes to nothing
// or to more than any sound.
std::optional<std::vector<uint8_t>> ReadWhole(CAudio_WaveReader& reader, uint64_t claimedBytes) {
    // Slices are cut down to whole blocks, so that a read does not ask for part of a frame.
    // `block` must not be 0; Create checks that first.
    constexpr uint32_t kSlice = 1 << 16;
    const uint32_t block = reader.GetFormat().blockAlign;
    std::vector<uint8_t> pcm;
    while (pcm.size() < claimedBytes) {
        const size_t at = pcm.size();
        // Reached only while more data is still claimed, so a sound that hits the bound is refused
        // rather than cut short.
        if (at >= platform::kMaxDecodedBytes) return std::nullopt;
        const auto slice = static_cast<uint32_t>(std::min<uint64_t>(kSlice / block * block, claimedBytes - at));
        pcm.resize(at + slice);
        uint32_t got = 0;
        // A failed read counts as the end of the data: what was decoded before it is kept.
        if (!reader.Read(pcm.data() + at, slice, &got)) got = 0;
        pcm.resize(at + got);
        if (got == 0) break;
    }
    if (pcm.empty()) return std::nullopt;
    return pcm;
}

}  // namespace

int32_t RawFromVolume(int32_t volume) {
    if (volume <= kSilent) return kSilent;
    if (volume >= 0) return 0;
    return AttenuationFromFraction((volume + 10000.0) / kFullScale);
}

// Both directions round down, so a round trip can drift lower: -5000 becomes -1506, which reads
// back as -5002.
int32_t VolumeFromRaw(int32_t raw) {
    if (raw <= kSilent) return kSilent;
    if (raw >= 0) return 0;
    return static_cast<int32_t>(std::floor((FractionFromAttenuation(raw) - 1.0) * kFullScale));
}

// The sign picks the side and the size says how far the other side is lowered: 5000 leaves it half
// its amplitude and gives 1506, -5000 gives -1506.
int32_t RawFromPan(int32_t pan) {
    if (pan == 0) return 0;
    if (pan >= kFullScale) return kFullScale;
    if (pan <= -kFullScale) return -kFullScale;
    if (pan < 0) return AttenuationFromFraction((pan + 10000.0) / kFullScale);
    return -AttenuationFromFraction((10000.0 - pan) / kFullScale);
}

int32_t PanFromRaw(int32_t raw) {
    if (raw == 0) return 0;
    if (raw <= -kFullScale) return -kFullScale;
    if (raw >= kFullScale) return kFullScale;
    if (raw < 0) return static_cast<int32_t>(std::floor((FractionFromAttenuation(raw) - 1.0) * kFullScale));
    // The floor is taken after the sign is turned, so the two sides round differently: 1506 reads
    // back as 5001, but -1506 as -5002.
    return static_cast<int32_t>(std::floor((FractionFromAttenuation(-raw) - 1.0) * -kFullScale));
}

bool CDirectSound::Create() {
    device_ = platform::CurrentSoundDevice();
    if (!device_) device_ = platform::OpenSoundDevice();
    return device_ != nullptr;
}

// On failure *out keeps its old value, so a caller should set a default first, as Snapshot does
// with 0.
bool CSoundBuffer::GetVolume(int32_t* out) {
    int32_t raw = 0;
    if (!GetRawVolume(&raw)) return false;
    *out = VolumeFromRaw(raw);
    return true;
}

bool CSoundBuffer::GetPan(int32_t* out) {
    int32_t raw = 0;
    if (!GetRawPan(&raw)) return false;
    *out = PanFromRaw(raw);
    return true;
}

// --- Static buffers -------------------------------------------------------------------------

CStaticSoundBuffer::~CStaticSoundBuffer() {
    // The buffer is held by a shared pointer, so dropping this reference need not end the
    // playback; the stop does.
    if (buffer_) buffer_->Stop();
}

bool CStaticSoundBuffer::Create(CDirectSound& device, CAudio_WaveReader& reader) {
    if (!device.Device()) return false;
    const WaveFormat format = reader.GetFormat();
    if (format.blockAlign == 0) return false;
    // A sound that fits no memory left is one that does not load, not the end of the game.
    try {
        // Widened before the multiplication: 2^30 frames of 4 bytes would wrap to 0 in 32 bits.
        const uint64_t claimedBytes = uint64_t{reader.GetLength()} * format.blockAlign;
        // Sound held in the file is as long as it says: one past the bound is refused unread.
        if (reader.LengthIsHeld() && claimedBytes > platform::kMaxDecodedBytes) return false;
        const std::optional<std::vector<uint8_t>> pcm = ReadWhole(reader, claimedBytes);
        if (!pcm) return false;
        // Sized by what was decoded, not by what was claimed, so a short file leaves no unwritten
        // tail.
        auto buffer = device.Device()->CreateBuffer(ToPcm(format), static_cast<uint32_t>(pcm->size()));
        if (!buffer || !buffer->Write(0, *pcm)) return false;
        // Assigned only once the data is written, so a failed Create leaves the previous buffer in
        // place.
        buffer_ = std::move(buffer);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CStaticSoundBuffer::CreateSilent(CDirectSound& device, int seconds) {
    // Refusing negative values here matters because the cast below would turn them into huge
    // lengths.
    if (!device.Device() || seconds <= 0) return false;
    const platform::PcmFormat mono{1, platform::kMixRate, 16};
    buffer_ = device.Device()->CreateBuffer(mono, static_cast<uint32_t>(seconds) * mono.BytesPerSecond());
    return buffer_ != nullptr;
}

bool CStaticSoundBuffer::Play(bool rewind, bool loop) {
    if (!buffer_) return false;
    buffer_->Stop();
    // Without `rewind` the position is not set here, so a stopped sound can go on from where the
    // mixer left it.
    if (rewind) buffer_->SetPosition(0);
    buffer_->Play(loop);
    return true;
}

bool CStaticSoundBuffer::Stop() {
    if (buffer_) buffer_->Stop();
    return buffer_ != nullptr;
}

bool CStaticSoundBuffer::SetRawVolume(int32_t v) {
    if (buffer_) buffer_->SetVolume(v);
    return buffer_ != nullptr;
}

bool CStaticSoundBuffer::GetRawVolume(int32_t* out) {
    if (buffer_) *out = buffer_->Volume();
    return buffer_ != nullptr;
}

bool CStaticSoundBuffer::SetRawPan(int32_t v) {
    if (buffer_) buffer_->SetPan(v);
    return buffer_ != nullptr;
}

bool CStaticSoundBuffer::GetRawPan(int32_t* out) {
    if (buffer_) *out = buffer_->Pan();
    return buffer_ != nullptr;
}

}  // namespace zentrel
