/*
 * Decodes whole sound files into device buffers, plays them by channel number and finds out when
 * they end. A load picks the decoder by file name, then ties the new buffer to the channel's end
 * event and stored attenuation. Play clears that event and marks the channel as playing; the poll
 * that takes the event releases the buffer. The functions here hold the sound lock while they use
 * the table, and call each other under it, which a plain mutex would not allow.
 */
#include "host/sound/sound_channels.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "host/core/engine/fatal_error.h"
#include "host/sound/music_thread.h"
#include "host/sound/ogg_player.h"
#include "host/sound/sound_settings.h"
#include "host/sound/wave_file.h"
#include "platform/system/files.h"
#include "platform/system/riff_file.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

// A negative channel would turn into a huge index here, so the public functions test
// IsSoundChannel before they get this far.
size_t Index(int channel) { return static_cast<size_t>(channel); }

platform::DecodeResult Refused(std::string error) { return {std::nullopt, std::move(error)}; }

platform::DecodeResult DecodeWave(std::string_view bytes) {
    std::optional<WaveFile> wave = ParseWaveFile(bytes);
    if (!wave) return Refused("no fmt or data chunk");
    return platform::DecodeWaveData(wave->format, wave->data);
}

// The outside decoder reads the file itself. The buffer holds what it decodes to however short:
// silence after a short sound would play in every pass of a loop and before a loop part.
platform::DecodeResult DecodeOggThroughDecoder(std::string_view fileName) {
    if (!OggDecoderBound()) FatalScriptError(SJ("エラー"), SJ("oggdec.dllがありません。"));
    const std::optional<std::string> path = platform::FindPath(fileName);
    const OggLibraries& libs = OggLibs();
    int channels = 0, rate = 0, pcmBytes = 0;
    if (!path || !libs.decoderOpen(path->c_str(), &channels, &rate, &pcmBytes)) return Refused("the decoder refused it");
    // Clamping comes before the unsigned casts: a rate of -1 becomes 0 for the format test, where
    // a bare cast would give 4294967295.
    const platform::PcmFormat format{static_cast<uint16_t>(std::clamp(channels, 0, 2)),
                                     static_cast<uint32_t>(std::max(rate, 0)), 16};
    if (!platform::IsPlayableFormat(format) || pcmBytes <= 0 ||
        static_cast<uint64_t>(pcmBytes) > platform::kMaxDecodedBytes) {
        // The decoder is open by now, so this early return has to close it too.
        libs.decoderClose();
        return Refused("the decoder gave no playable format");
    }
    std::vector<uint8_t> pcm(static_cast<size_t>(pcmBytes));
    libs.decoderDecode(pcm.data(), static_cast<int>(pcm.size()));
    libs.decoderClose();
    return {platform::DecodedSound{format, std::move(pcm)}, {}};
}

platform::DecodeResult DecodeChannelFile(std::string_view fileName) {
    if (ChannelReadsThroughOggDecoder(fileName)) return DecodeOggThroughDecoder(fileName);
    const platform::RiffRead file = platform::ReadRiffFile(fileName, platform::kLargestSoundFile);
    if (file.fault != platform::RiffFault::None) return Refused("cannot read, or not a wave file");
    return DecodeWave(file.bytes);
}

// Leaves the `playing` flag to the caller. The explicit Stop matters because the buffer is shared:
// dropping this reference alone would not silence one that another owner still holds.
void ReleaseChannel(SoundChannelTable& table, int channel) {
    std::shared_ptr<platform::SoundBuffer>& buffer = table.buffer[Index(channel)];
    if (!buffer) return;
    buffer->Stop();
    buffer.reset();
}

std::shared_ptr<platform::SoundBuffer> FilledBuffer(SoundChannelTable& table, const platform::DecodedSound& sound) {
    // The device takes a 32-bit size, so longer PCM is refused here instead of being cut by the
    // cast below.
    if (sound.pcm.empty() || sound.pcm.size() > UINT32_MAX) return nullptr;
    std::shared_ptr<platform::SoundBuffer> buffer =
        table.device->CreateBuffer(sound.format, static_cast<uint32_t>(sound.pcm.size()));
    if (!buffer) return nullptr;
    buffer->Write(0, sound.pcm);
    buffer->SetPosition(0);
    return buffer;
}

// A sound that fits no memory left is a load that failed, not the end of the game.
std::shared_ptr<platform::SoundBuffer> LoadedBuffer(SoundChannelTable& table, std::string_view fileName) {
    try {
        const platform::DecodeResult decoded = DecodeChannelFile(fileName);
        // The decoder's error text ends here; callers only learn that there is no buffer.
        return decoded.sound ? FilledBuffer(table, *decoded.sound) : nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// What a voice or an effect plays at; the music pair keeps the attenuation it was given.
std::optional<int32_t> SettingForChannel(int channel) {
    const VolumeSettings& volumes = SoundPrefs().volumes;
    // The voice test must come first, as channel 0 also passes the effect test. Channel 10 gets
    // the effect setting, 198 gets nothing.
    if (channel == kVoiceChannel) return volumes.voice;
    if (channel <= kLastEffectChannel) return volumes.soundEffects;
    return std::nullopt;
}

}  // namespace

SoundChannelTable::SoundChannelTable() {
    // The events belong to the table and outlast the sounds, so play and poll can use them without
    // a null test, even on a channel that was never loaded.
    for (std::shared_ptr<platform::SoundEvent>& event : endEvent) event = std::make_shared<platform::SoundEvent>(true);
}

SoundChannelTable& Channels() {
    static SoundChannelTable table;
    return table;
}

std::recursive_mutex& SoundLock() {
    static std::recursive_mutex lock;
    return lock;
}

bool IsSoundChannel(int channel) { return channel >= 0 && channel < kSoundChannelCount; }

// Letter case counts here: "x.OGG" is read as a wave file.
bool ChannelReadsThroughOggDecoder(std::string_view fileName) { return fileName.ends_with("ogg"); }

int DSoundInit() {
    std::lock_guard guard(SoundLock());
    SoundChannelTable& table = Channels();
    if (table.initialised) return 1;
    BindOggLibraries();
    table.device = platform::OpenSoundDevice();
    if (!table.device) return 0;
    table.initialised = true;
    // A newly opened device starts with full volume on all channels; attenuations stored before
    // that are not carried over.
    table.attenuation.fill(0);
    return 1;
}

int DSoundLoadChannel(std::string_view fileName, int channel) {
    if (!IsSoundChannel(channel) || !DSoundInit()) return 0;
    std::lock_guard guard(SoundLock());
    SoundChannelTable& table = Channels();
    // The old sound goes before the new file is read, so a failed load leaves the channel empty
    // and idle, not playing its former sound.
    table.playing[Index(channel)] = false;
    ReleaseChannel(table, channel);
    std::shared_ptr<platform::SoundBuffer> buffer = LoadedBuffer(table, fileName);
    if (!buffer) return 0;
    buffer->SetEndEvent(table.endEvent[Index(channel)]);
    // Picks up an attenuation that was set while the channel was empty.
    buffer->SetVolume(AttenuationToLevel(table.attenuation[Index(channel)]));
    table.buffer[Index(channel)] = std::move(buffer);
    return 1;
}

void DSoundSetChannelVolume(int32_t attenuation, int channel) {
    if (!IsSoundChannel(channel)) return;
    std::lock_guard guard(SoundLock());
    SoundChannelTable& table = Channels();
    table.attenuation[Index(channel)] = attenuation;
    if (table.buffer[Index(channel)]) table.buffer[Index(channel)]->SetVolume(AttenuationToLevel(attenuation));
}

int32_t ChannelAttenuation(int channel) {
    if (!IsSoundChannel(channel)) return 0;
    std::lock_guard guard(SoundLock());
    return Channels().attenuation[Index(channel)];
}

void DSoundPlayChannel(int channel, bool loop) {
    if (!IsSoundChannel(channel)) return;
    std::lock_guard guard(SoundLock());
    SoundChannelTable& table = Channels();
    // An end left over from an earlier run would make the next poll stop the new one at once, so
    // it is cleared before the sound starts.
    table.endEvent[Index(channel)]->Reset();
    table.loop[Index(channel)] = loop;
    // This overwrites a volume given to the single channel: with effects at 20, channel 5 plays at
    // 20 whatever was stored for it before.
    if (std::optional<int32_t> setting = SettingForChannel(channel)) DSoundSetChannelVolume(*setting, channel);
    // A channel without a sound would never report an end, and a wait for it would never end.
    const std::shared_ptr<platform::SoundBuffer>& buffer = table.buffer[Index(channel)];
    table.playing[Index(channel)] = buffer != nullptr;
    if (buffer) buffer->Play(loop);
}

void DSoundStopChannel(int channel) {
    if (!IsSoundChannel(channel)) return;
    std::lock_guard guard(SoundLock());
    SoundChannelTable& table = Channels();
    table.playing[Index(channel)] = false;
    ReleaseChannel(table, channel);
}

// Links the buffers held at this moment, not the channel numbers. Load both first, and chain again
// after a new load into either one.
void DSoundChainChannels(int channel, int next) {
    if (!IsSoundChannel(channel) || !IsSoundChannel(next)) return;
    std::lock_guard guard(SoundLock());
    SoundChannelTable& table = Channels();
    if (table.buffer[Index(channel)]) table.buffer[Index(channel)]->SetFollower(table.buffer[Index(next)]);
}

// Looks at the flags only, not at the end event, so it stays true after the sound has run out
// until a poll or a stop clears `playing`.
bool ChannelPlaysOnce(int channel) {
    if (!IsSoundChannel(channel)) return false;
    std::lock_guard guard(SoundLock());
    const SoundChannelTable& table = Channels();
    return table.initialised && table.playing[Index(channel)] && !table.loop[Index(channel)];
}

int DSoundPollChannelEnd(int channel) {
    std::lock_guard guard(SoundLock());
    // This also covers the range test, and a true answer means the device was opened, so the
    // pointer below can be used.
    if (!ChannelPlaysOnce(channel)) return 0;
    SoundChannelTable& table = Channels();
    // Without audio hardware the mixer only moves when asked; bring it up to the clock first.
    table.device->CatchUp();
    // Taking the event clears it, so the stop must follow under the same lock. Polls give 1 until
    // the end, then 0, and stay at 0 because the channel is now idle.
    if (!table.endEvent[Index(channel)]->Take()) return 1;
    DSoundStopChannel(channel);
    return 0;
}

void DSoundShutdown() {
    // Comes before the lock is taken: the sound thread uses the same lock, and waiting for it
    // while holding that lock could block both.
    StopSoundThread();
    std::lock_guard guard(SoundLock());
    SoundChannelTable& table = Channels();
    if (!table.initialised) return;
    for (int channel = 0; channel < kSoundChannelCount; ++channel) DSoundStopChannel(channel);
    // The newer Ogg player mixes on the same device and closes it itself.
    if (OggLibs().player == OggPlayerKind::Newer) return;
    platform::CloseSoundDevice();
    table.device = nullptr;
    table.initialised = false;
}

}  // namespace zent
