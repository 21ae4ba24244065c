#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "audio/audio_readers.h"
#include "audio/byte_source.h"
#include "audio/sound_buffers.h"
#include "platform/system/clock_task.h"

namespace zentrel {

// Load modes.
constexpr int kLoadAutomatic = 0;
constexpr int kLoadStatic = 1;
constexpr int kLoadStreamed = 2;

enum class FadeState : int32_t {
    None = 0,
    FadeIn = 1,        // from silence to the saved volume
    FadeOutStop = 2,   // to silence, then the buffer stops
    FadeOutFree = 3,   // to silence, then the entry goes; hidden from Find meanwhile
    Ramp = 4,          // to a new volume
};

// One named sound. Volumes are kept on the internal scale -10000 (silent) .. 0 (full).
struct SoundEntry {
    std::string name;
    std::unique_ptr<CAudio_WaveReader> reader;
    std::unique_ptr<CSoundBuffer> buffer;  // declared after the reader: it reads from it until gone
    std::string fileName;
    bool looping = false;
    bool streamed = false;
    bool freeOnEnd = false;
    FadeState fadeState = FadeState::None;
    uint32_t fadeStart = 0, fadeDuration = 0;
    int32_t savedVolume = 0, fadeFrom = 0, fadeTo = 0;
    uint32_t panStart = 0, panDuration = 0;
    int32_t panFrom = 0, panTo = 0;
    // Silent because a fade-out to stop ended: the saved volume, not the buffer's, is its level.
    bool fadedOut = false;
};

// The host functions the plug-in calls; any may be missing.
struct HostModule {
    int (*doEvents)() = nullptr;
    ArchiveLookup getArchiveFile = nullptr;
    // Looks the exports up in the running program.
    void Bind();
};

// The plug-in's sounds by name, with the worker that runs fades and frees finished sounds.
// Every operation runs under one re-entrant lock.
class CResourceManager {
public:
    CResourceManager() = default;
    virtual ~CResourceManager();
    CResourceManager(const CResourceManager&) = delete;
    CResourceManager& operator=(const CResourceManager&) = delete;

    virtual bool Initialize();
    virtual bool Exists(const std::string& name);
    virtual bool Load(const std::string& name, const std::string& file, int mode);
    virtual bool Free(const std::string& name, int ms);
    virtual bool Play(const std::string& name, int ms);
    virtual bool IsPlaying(const std::string& name);
    virtual bool PlayFree(const std::string& name, int ms);
    virtual bool PlayLoop(const std::string& name, int ms);
    virtual bool Stop(const std::string& name, int ms);
    virtual bool SetPan(const std::string& name, int pan, int ms);
    virtual bool SetVolume(const std::string& name, int volume, int ms);
    virtual int GetLength(const std::string& name);
    virtual bool SaveState(std::string& record);
    virtual bool LoadState(const std::string& record);
    virtual bool ResetAll();
    virtual void MakeUniqueName(std::string& name);

    // Whether a sound findable for queries loops; nothing when there is none.
    std::optional<bool> LoopingOf(const std::string& name);
    // One pass of the worker; true when no fade or free-on-end play is left.
    bool RunWorkerPass();

protected:
    // Opens `file` (a region of it when `size` is not 0) into the entry: reader and buffer.
    bool OpenSoundEntry(SoundEntry& entry, const std::string& file, uint32_t offset, uint32_t size, int mode);
    SoundEntry& EntryForLoad(const std::string& name);
    void Erase(const std::string& name);

    std::recursive_mutex lock_;
    std::unordered_map<std::string, std::unique_ptr<SoundEntry>> sounds_;

private:
    using EntryList = std::list<SoundEntry*>;
    SoundEntry* Find(const std::string& name, bool forCommand);
    bool StartPlay(const std::string& name, int ms, bool loop, bool freeOnEnd);
    void BeginFadeIn(SoundEntry& entry, int ms);
    void FinishVolumeFade(SoundEntry& entry, FadeState state);
    void Unlist(SoundEntry& entry);
    void AdvanceVolumeFades(uint32_t now);
    void AdvancePanFades(uint32_t now);
    void DropEndedFreePlays();
    void ResumeWorker();

    EntryList volumeFades_, panFades_, freeOnEnd_;
    CDirectSound device_;
    std::unique_ptr<CStaticSoundBuffer> keepAlive_;
    std::unique_ptr<platform::ClockTask> worker_;
    bool initialized_ = false;
};

// The manager the plug-in uses: loads fall back to the host's archives, and a "<file>.sli"
// beside a sound sets its loop points.
class CResourceManagerZentrelExtension final : public CResourceManager {
public:
    explicit CResourceManagerZentrelExtension(const HostModule& host);
    ~CResourceManagerZentrelExtension() override = default;
    bool Load(const std::string& name, const std::string& file, int mode) override;

private:
    bool LoadFromArchives(const std::string& name, const std::string& file, int mode);
    void ApplyLoopFile(const std::string& name, const std::string& file);

    HostModule host_;
};

}  // namespace zentrel
