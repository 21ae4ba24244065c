/*
 * Keeps the named sounds and plays, fades and frees them. Load picks a reader for the file, builds
 * a static or streamed buffer on it and stores both in the SoundEntry under the name. Timed
 * commands only write a ramp into the entry and put it in a work list; RunWorkerPass, called by
 * the worker, walks the lists, moves volume and pan and erases sounds that are done. The lists
 * hold plain pointers into sounds_, so an entry must leave them before it is destroyed. Commands
 * and worker share all this under lock_.
 */
#include "audio/resource_manager.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "platform/system/clock.h"

namespace zentrel {
namespace {

constexpr int32_t kSilentLevel = -10000;
constexpr int32_t kVolumeScale = 10000;
constexpr int32_t kPanLimit = 10000;
constexpr uint32_t kWorkerPeriodMs = 16;
// With nothing to do the worker rests until new work wakes it; the long rest is only a bound.
constexpr uint32_t kWorkerIdleMs = 1000;

uint32_t Now() { return platform::TickCount(); }

// Whether a ramp begun at `start` and lasting `duration` ms lies behind `now`.
bool RampOver(uint32_t start, uint32_t duration, uint32_t now) {
    // The signed difference stays right when the tick count wraps: start 0xFFFFFFF0 with 32 ms
    // ends at 0x10, and at 0xFFFFFFF8 the difference is -24, so the ramp still runs.
    return duration == 0 || static_cast<int32_t>(now - (start + duration)) > 0;
}

int32_t Interpolate(int32_t from, int32_t to, uint32_t start, uint32_t duration, uint32_t now) {
    // The duration must not be 0; callers ask RampOver first, which counts such a ramp as over.
    // From -10000 to -2000, 500 ms into 2000 ms gives -8000.
    const double elapsed = static_cast<uint32_t>(now - start);
    return static_cast<int32_t>(from + (to - from) * elapsed / static_cast<double>(duration));
}

// A second node for the same entry would break the worker's loops: erasing the entry removes all
// its nodes, perhaps the one the loop's iterator stands on.
void AddOnce(std::list<SoundEntry*>& list, SoundEntry* entry) {
    if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
}

// Script times below 1 ms mean "at once": a negative one would otherwise be a fade of weeks.
uint32_t FadeMs(int ms) { return ms > 0 ? static_cast<uint32_t>(ms) : 0; }

int32_t CurrentVolume(CSoundBuffer& buffer) {
    int32_t volume = 0;
    buffer.GetVolume(&volume);
    return volume;
}

int32_t CurrentPan(CSoundBuffer& buffer) {
    int32_t pan = 0;
    buffer.GetPan(&pan);
    return pan;
}

std::unique_ptr<CAudio_WaveReader> ReaderForMagic(const char magic[4], uint32_t got) {
    // A source of fewer than 4 bytes gives a shorter view, which matches neither mark and goes to
    // the compressed reader.
    const std::string_view head(magic, got);
    if (head == "OggS") return MakeOggReader();
    if (head == "RIFF") return MakePlainWavReader();
    return MakeCompressedReader();
}

// The reader the first bytes suggest, else the first of all three that takes the source.
std::unique_ptr<CAudio_WaveReader> OpenReader(const SourcePtr& source) {
    char magic[4] = {};
    const uint32_t got = source->Read(magic, sizeof magic);
    // Steps back by what was really read, so the reader starts at the first byte.
    source->Seek(-static_cast<int64_t>(got), true);
    std::unique_ptr<CAudio_WaveReader> reader = ReaderForMagic(magic, got);
    if (reader->Open(source)) return reader;
    for (auto make : {MakeOggReader, MakePlainWavReader, MakeCompressedReader}) {
        // A reader that refused the source may have moved it, so each try starts again from the
        // beginning.
        if (!source->Seek(0, false)) return nullptr;
        reader = make();
        if (reader->Open(source)) return reader;
    }
    return nullptr;
}

std::unique_ptr<CSoundBuffer> MakeBuffer(CDirectSound& device, CAudio_WaveReader& reader, int mode) {
    // Automatic must be settled before this call: a mode other than these two gives null.
    if (mode == kLoadStatic) {
        auto buffer = std::make_unique<CStaticSoundBuffer>();
        if (buffer->Create(device, reader)) return buffer;
    } else if (mode == kLoadStreamed) {
        auto buffer = std::make_unique<CStreamSoundBuffer>();
        if (buffer->Create(device, reader)) return buffer;
    }
    return nullptr;
}

}  // namespace

CResourceManager::~CResourceManager() {
    // The worker goes first because its pass uses the lists and sounds cleared next. The buffers
    // were created on the device, so it is released last.
    worker_.reset();
    CResourceManager::ResetAll();
    keepAlive_.reset();
    device_.Release();
}

bool CResourceManager::Initialize() {
    if (initialized_) return false;
    initialized_ = true;
    device_.Create();
    // The task's return value is its next pause: short while a list has entries, long when all are
    // empty.
    worker_ = std::make_unique<platform::ClockTask>(
        [this] { return RunWorkerPass() ? kWorkerIdleMs : kWorkerPeriodMs; }, kWorkerIdleMs);
    keepAlive_ = std::make_unique<CStaticSoundBuffer>();
    if (keepAlive_->CreateSilent(device_, 1)) keepAlive_->Play(true, true);
    return true;
}

// Also sees sounds that Find hides, so a generated name cannot meet one that is still fading out
// to be freed.
bool CResourceManager::Exists(const std::string& name) {
    std::lock_guard guard(lock_);
    return sounds_.contains(name);
}

SoundEntry* CResourceManager::Find(const std::string& name, bool forCommand) {
    const auto found = sounds_.find(name);
    if (found == sounds_.end()) return nullptr;
    SoundEntry* entry = found->second.get();
    // A sound fading out to be freed counts as gone for every caller. One that frees itself at its
    // end is hidden only from commands that would change it; IsPlaying, GetLength and LoopingOf
    // still see it. The caller must hold lock_.
    if (entry->fadeState == FadeState::FadeOutFree || (forCommand && entry->freeOnEnd)) return nullptr;
    return entry;
}

void CResourceManager::Unlist(SoundEntry& entry) {
    volumeFades_.remove(&entry), panFades_.remove(&entry), freeOnEnd_.remove(&entry);
}

void CResourceManager::Erase(const std::string& name) {
    const auto found = sounds_.find(name);
    if (found == sounds_.end()) return;
    Unlist(*found->second);
    // Erases by iterator and does not read the name afterwards, because the worker passes the
    // entry's own name, which dies here.
    sounds_.erase(found);
}

SoundEntry& CResourceManager::EntryForLoad(const std::string& name) {
    std::unique_ptr<SoundEntry>& slot = sounds_[name];
    // Loading over a taken name reuses its entry; unlisting keeps the old sound's ramps off the
    // new buffer. The caller must fill the entry or erase it, since other methods use its buffer
    // without a check.
    if (slot) Unlist(*slot);
    else slot = std::make_unique<SoundEntry>();
    slot->name = name;
    return *slot;
}

bool CResourceManager::OpenSoundEntry(SoundEntry& entry, const std::string& file, uint32_t offset, uint32_t size, int mode) {
    entry.looping = entry.freeOnEnd = entry.fadedOut = false;
    entry.fadeState = FadeState::None;
    // The buffer was created on the reader, so it goes before the reader.
    entry.buffer.reset();
    entry.reader.reset();
    auto source = std::make_shared<CFileAdapter>();
    if (!source->Open(file, offset, size)) return false;
    std::unique_ptr<CAudio_WaveReader> reader = OpenReader(source);
    if (!reader) return false;
    // Exactly 132300 frames, 3 seconds at 44100 Hz, is still static; one frame more is streamed.
    if (mode == kLoadAutomatic) mode = reader->IsLong() ? kLoadStreamed : kLoadStatic;
    std::unique_ptr<CSoundBuffer> buffer = MakeBuffer(device_, *reader, mode);
    if (!buffer) return false;
    // Moving the pointer leaves the reader object where it is, so the buffer made from it stays
    // valid.
    entry.reader = std::move(reader);
    entry.buffer = std::move(buffer);
    entry.streamed = mode == kLoadStreamed;
    return true;
}

bool CResourceManager::Load(const std::string& name, const std::string& file, int mode) {
    std::lock_guard guard(lock_);
    SoundEntry& entry = EntryForLoad(name);
    if (!OpenSoundEntry(entry, file, 0, 0, mode)) {
        // A failed load also removes the sound that held this name before.
        Erase(name);
        return false;
    }
    entry.fileName = file;
    return true;
}

bool CResourceManager::Free(const std::string& name, int ms) {
    std::lock_guard guard(lock_);
    SoundEntry* entry = Find(name, true);
    if (!entry) return false;
    if (FadeMs(ms) == 0) {
        Erase(name);
        return true;
    }
    // Stop sets the ramp and marks it FadeOutStop, so the state must be changed after it to make
    // the ramp end in an erase. Stop takes lock_ again on the same thread, which needs a recursive
    // lock.
    Stop(name, ms);
    entry->fadeState = FadeState::FadeOutFree;
    return true;
}

void CResourceManager::BeginFadeIn(SoundEntry& entry, int ms) {
    entry.fadeDuration = FadeMs(ms);
    entry.fadeStart = Now();
    entry.fadeFrom = kSilentLevel;
    if (entry.fadeState == FadeState::None) {
        // After a finished fade-out the buffer stands at silence: fading in to that is no fade.
        entry.savedVolume = entry.fadeTo = entry.fadedOut ? entry.savedVolume : CurrentVolume(*entry.buffer);
        entry.fadedOut = false;
        AddOnce(volumeFades_, &entry);
        ResumeWorker();
    } else {
        // A ramp is already running, so the current level is only a point on the way; savedVolume
        // holds the real goal. The entry is already listed, as is any whose state is not None.
        entry.fadeTo = entry.savedVolume;
    }
    entry.fadeState = FadeState::FadeIn;
    // Silenced here because StartPlay starts the buffer next, before the worker's first step.
    entry.buffer->SetVolume(kSilentLevel);
}

bool CResourceManager::StartPlay(const std::string& name, int ms, bool loop, bool freeOnEnd) {
    std::lock_guard guard(lock_);
    SoundEntry* entry = Find(name, true);
    if (!entry) return false;
    if (FadeMs(ms) != 0) BeginFadeIn(*entry, ms);
    entry->freeOnEnd = freeOnEnd;
    if (freeOnEnd) {
        AddOnce(freeOnEnd_, entry);
        ResumeWorker();
    } else {
        freeOnEnd_.remove(entry);
    }
    entry->looping = loop;
    // The lock is held from the listing above to here, so the worker cannot find the sound listed
    // but not yet playing and free it.
    return entry->buffer->Play(true, loop);
}

bool CResourceManager::Play(const std::string& name, int ms) { return StartPlay(name, ms, false, false); }
bool CResourceManager::PlayFree(const std::string& name, int ms) { return StartPlay(name, ms, false, true); }
bool CResourceManager::PlayLoop(const std::string& name, int ms) { return StartPlay(name, ms, true, false); }

bool CResourceManager::IsPlaying(const std::string& name) {
    std::lock_guard guard(lock_);
    SoundEntry* entry = Find(name, false);
    return entry && entry->buffer->IsPlaying();
}

bool CResourceManager::Stop(const std::string& name, int ms) {
    std::lock_guard guard(lock_);
    SoundEntry* entry = Find(name, true);
    if (!entry) return false;
    if (FadeMs(ms) == 0) {
        entry->buffer->Stop();
        return true;
    }
    entry->fadeDuration = FadeMs(ms);
    entry->fadeStart = Now();
    entry->fadeTo = kSilentLevel;
    entry->fadeFrom = CurrentVolume(*entry->buffer);
    if (entry->fadeState == FadeState::None) {
        // Remembers the level to come back to: stopping from -2000 ramps down to -10000, and the
        // next fade-in rises to -2000 again. If the sound already stands faded out, the older
        // saved level is kept.
        entry->savedVolume = entry->fadedOut ? entry->savedVolume : entry->fadeFrom;
        entry->fadedOut = false;
        AddOnce(volumeFades_, entry);
        ResumeWorker();
    }
    entry->fadeState = FadeState::FadeOutStop;
    entry->freeOnEnd = false;
    freeOnEnd_.remove(entry);
    return true;
}

bool CResourceManager::SetPan(const std::string& name, int pan, int ms) {
    std::lock_guard guard(lock_);
    SoundEntry* entry = Find(name, true);
    if (!entry) return false;
    pan = std::clamp(pan, -kPanLimit, kPanLimit);
    if (FadeMs(ms) == 0) {
        // A ramp left in the list would overwrite the new pan on the next pass.
        panFades_.remove(entry);
        entry->buffer->SetPan(pan);
        return true;
    }
    entry->panFrom = CurrentPan(*entry->buffer);
    entry->panTo = pan;
    entry->panDuration = FadeMs(ms);
    entry->panStart = Now();
    AddOnce(panFades_, entry);
    ResumeWorker();
    return true;
}

bool CResourceManager::SetVolume(const std::string& name, int volume, int ms) {
    std::lock_guard guard(lock_);
    SoundEntry* entry = Find(name, true);
    if (!entry) return false;
    // Script volume 8000 becomes -2000, 0 becomes -10000, and 12000 is held to 10000 and becomes
    // 0.
    const int32_t target = std::clamp(volume, 0, kVolumeScale) - kVolumeScale;
    entry->fadedOut = false;
    switch (entry->fadeState) {
    case FadeState::None:
        if (FadeMs(ms) == 0) {
            entry->buffer->SetVolume(target);
            return true;
        }
        [[fallthrough]];
    case FadeState::FadeIn:
    case FadeState::Ramp:
        // A time of 0 during a running fade gives a ramp of no length, which the next worker pass
        // ends at the target.
        entry->fadeDuration = FadeMs(ms);
        entry->fadeStart = Now();
        entry->fadeState = FadeState::Ramp;
        entry->fadeFrom = CurrentVolume(*entry->buffer);
        // Saved as well, so a fade in or out that cuts into this ramp still knows the volume asked
        // for.
        entry->fadeTo = entry->savedVolume = target;
        AddOnce(volumeFades_, entry);
        ResumeWorker();
        return true;
    case FadeState::FadeOutStop:
    case FadeState::FadeOutFree:
        // The fade-out runs on; the next fade-in returns to this volume.
        entry->savedVolume = target;
        return true;
    }
    return true;
}

int CResourceManager::GetLength(const std::string& name) {
    std::lock_guard guard(lock_);
    SoundEntry* entry = Find(name, false);
    const uint32_t rate = entry ? entry->reader->GetFormat().sampleRate : 0;
    // Whole seconds, rounded down: 132299 frames at 44100 Hz give 2. An unknown name has rate 0
    // and gives 0 without dividing.
    return rate == 0 ? 0 : static_cast<int>(entry->reader->GetLength() / rate);
}

bool CResourceManager::ResetAll() {
    std::lock_guard guard(lock_);
    // The lists go before the entries they point to.
    volumeFades_.clear(), panFades_.clear(), freeOnEnd_.clear();
    sounds_.clear();
    return true;
}

void CResourceManager::MakeUniqueName(std::string& name) {
    std::random_device random;
    do {
        uint8_t id[16];
        for (uint8_t& byte : id) byte = static_cast<uint8_t>(random());
        id[6] = static_cast<uint8_t>((id[6] & 0x0F) | 0x40);  // a version 4 (random) UUID
        id[8] = static_cast<uint8_t>((id[8] & 0x3F) | 0x80);
        name = "z-";
        char hex[3];
        for (uint8_t byte : id) {
            std::snprintf(hex, sizeof hex, "%02x", byte);
            name += hex;
        }
    } while (Exists(name));
}

std::optional<bool> CResourceManager::LoopingOf(const std::string& name) {
    std::lock_guard guard(lock_);
    const SoundEntry* entry = Find(name, false);
    // Keeps an unknown name apart from a sound that does not loop.
    if (!entry) return std::nullopt;
    return entry->looping;
}

// --- The worker ------------------------------------------------------------------------------

void CResourceManager::FinishVolumeFade(SoundEntry& entry, FadeState state) {
    // The entry is destroyed by this, so nothing may touch it afterwards.
    if (state == FadeState::FadeOutFree) return Erase(entry.name);
    if (state == FadeState::FadeOutStop) {
        // Tells the next fade-in to take savedVolume, since the buffer's own level is now silence.
        entry.fadedOut = true;
        entry.buffer->SetVolume(kSilentLevel);
        entry.buffer->Stop();
        return;
    }
    // Sets the exact goal, because the last step before the end usually falls short of it.
    entry.buffer->SetVolume(entry.fadeTo);
}

void CResourceManager::AdvanceVolumeFades(uint32_t now) {
    for (auto it = volumeFades_.begin(); it != volumeFades_.end();) {
        SoundEntry& entry = **it;
        if (!RampOver(entry.fadeStart, entry.fadeDuration, now)) {
            entry.buffer->SetVolume(Interpolate(entry.fadeFrom, entry.fadeTo, entry.fadeStart, entry.fadeDuration, now));
            ++it;
            continue;
        }
        // The node must go before FinishVolumeFade: that may erase the entry and with it all its
        // nodes, while the iterator already stands on the next one.
        it = volumeFades_.erase(it);
        const FadeState state = entry.fadeState;
        entry.fadeState = FadeState::None;
        entry.fadeDuration = 0;
        FinishVolumeFade(entry, state);
    }
}

void CResourceManager::AdvancePanFades(uint32_t now) {
    for (auto it = panFades_.begin(); it != panFades_.end();) {
        SoundEntry& entry = **it;
        if (!RampOver(entry.panStart, entry.panDuration, now)) {
            entry.buffer->SetPan(Interpolate(entry.panFrom, entry.panTo, entry.panStart, entry.panDuration, now));
            ++it;
            continue;
        }
        it = panFades_.erase(it);
        entry.panDuration = 0;
        // Ends on the goal itself and erases no entry.
        entry.buffer->SetPan(entry.panTo);
    }
}

void CResourceManager::DropEndedFreePlays() {
    for (auto it = freeOnEnd_.begin(); it != freeOnEnd_.end();) {
        SoundEntry& entry = **it;
        if (entry.buffer->IsPlaying()) {
            ++it;
            continue;
        }
        // Removed first for the same reason as in AdvanceVolumeFades: Erase unlists the entry
        // again.
        it = freeOnEnd_.erase(it);
        Erase(entry.name);
    }
}

bool CResourceManager::RunWorkerPass() {
    std::lock_guard guard(lock_);
    AdvanceVolumeFades(Now());
    AdvancePanFades(Now());
    DropEndedFreePlays();
    // True means nothing is left to do and lets the worker take its long rest.
    return volumeFades_.empty() && panFades_.empty() && freeOnEnd_.empty();
}

void CResourceManager::ResumeWorker() {
    // Without this a new fade could wait up to a second for its first step. There is no worker yet
    // while it is being built.
    if (worker_) worker_->Wake();
}

}  // namespace zentrel
