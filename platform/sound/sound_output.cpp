#include <SDL.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/sound/mixer.h"
#include "platform/sound/wav_capture.h"
#include "platform/system/clock.h"
#include "platform/system/clock_task.h"

namespace platform {

namespace {

constexpr Uint16 kSdlBufferFrames = 1024;
// How often the clock-driven mixer looks at the clock when nobody calls into it. The virtual
// clock costs no real time, so there ends and low-water marks are seen to the millisecond.
constexpr uint32_t kClockPollMs = 5;
constexpr uint32_t kVirtualClockPollMs = 1;

void IgnoreSoundCardMessage(const char*, int, const char*, int, const char*, ...) {}

// The sound card library that SDL loads prints its own lines when the machine has no card or
// no default device, and stderr belongs to the message boxes; an output that cannot open is
// reported by SDL's result. The library's handler is process-wide: it is set before SDL loads
// the library, which then stays loaded so that the handler holds for SDL's later loads too.
void QuietSoundCardLibrary() {
    using MessageHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* library = dlopen("libasound.so.2", RTLD_NOW);
    if (!library) return;
    if (auto setHandler = reinterpret_cast<int (*)(MessageHandler)>(dlsym(library, "snd_lib_error_set_handler")))
        setHandler(IgnoreSoundCardMessage);
}

class MixerDevice final : public SoundDevice {
public:
    MixerDevice(const SoundOutputOptions& options, std::unique_ptr<WavCapture> capture, uint32_t originTick)
        : core_(std::make_shared<MixerCore>()), capture_(std::move(capture)) {
        if (capture_) StartCapture();
        bool clockDriven = options.headless || IsVirtualClock() || !OpenSdlOutput();
        if (clockDriven) StartClockDrivenMixing(originTick);
    }

    ~MixerDevice() override {
        if (sdlDevice_) SDL_CloseAudioDevice(sdlDevice_);
        clockTask_.reset();
        FinishCapture();
        core_->SetClock(nullptr);
    }

    void FinishCapture() {
        if (!capture_) return;
        core_->Lock();  // mixes up to the clock's present so the capture covers the whole run
        core_->SetSink(nullptr);
        capture_->Finish();
        capture_.reset();
    }

    std::shared_ptr<SoundBuffer> CreateBuffer(const PcmFormat& format, uint32_t bytes) override {
        return MakeSoundBuffer(core_, format, bytes);
    }
    std::shared_ptr<SoundStream> CreateStream(const PcmFormat& format, uint32_t capacityBytes) override {
        return MakeSoundStream(core_, format, capacityBytes);
    }
    void CatchUp() override { core_->Lock(); }
    uint64_t MixedFrames() const override { return core_->MixedFrames(); }

private:
    void StartCapture() {
        WavCapture* capture = capture_.get();
        core_->SetSink([capture](std::span<const int16_t> samples) { capture->Append(samples); });
    }

    bool OpenSdlOutput() {
        QuietSoundCardLibrary();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(kMixRate);
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = kSdlBufferFrames;
        want.callback = [](void* core, Uint8* stream, int bytes) {
            static_cast<MixerCore*>(core)->Render({reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / 2});
        };
        want.userdata = core_.get();
        sdlDevice_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (sdlDevice_ == 0) return false;
        SDL_PauseAudioDevice(sdlDevice_, 0);
        return true;
    }

    void StartClockDrivenMixing(uint32_t originTick) {
        auto follower = std::make_shared<ClockFollower>(originTick);
        core_->SetClock([follower] { return follower->DueFrames(); });
        // Ends and low-water marks must come even while no one calls in (a streaming thread waits).
        const uint32_t pollMs = IsVirtualClock() ? kVirtualClockPollMs : kClockPollMs;
        clockTask_ = std::make_unique<ClockTask>(
            [core = core_, pollMs] {
                core->Lock();
                return pollMs;
            },
            pollMs);
    }

    std::shared_ptr<MixerCore> core_;
    std::unique_ptr<WavCapture> capture_;
    SDL_AudioDeviceID sdlDevice_ = 0;
    std::unique_ptr<ClockTask> clockTask_;
};

struct SoundOutputState {
    std::mutex mutex;
    SoundOutputOptions options;
    uint32_t originTick = 0;
    bool closeAtExit = false;
    bool opened = false;  // a device closed before exit has already finished the capture
    std::unique_ptr<WavCapture> capture;  // made with the options, handed to the device
    std::unique_ptr<MixerDevice> device;
};

SoundOutputState& Output() {
    static SoundOutputState state;
    return state;
}

void FinishCaptureAtExit() {
    FinishSoundCapture();
    CloseSoundDevice();
}

}  // namespace

// A capture is written even when nothing ever played: it then holds the run's silence,
// mixed by the clock since there is nothing to hear.
void FinishSoundCapture() {
    SoundOutputState& s = Output();
    std::lock_guard lock(s.mutex);
    if (!s.opened && s.capture) {
        s.options.headless = true;
        s.device = std::make_unique<MixerDevice>(s.options, std::move(s.capture), s.originTick);
    }
    if (s.device) s.device->FinishCapture();
}

std::optional<std::string> SetSoundOutputOptions(const SoundOutputOptions& options) {
    SoundOutputState& s = Output();
    std::lock_guard lock(s.mutex);
    s.options = options;
    s.originTick = TickCount();
    s.capture = nullptr;
    if (options.captureFile.empty()) return std::nullopt;
    // The file is made now, so that a path that cannot be written is known before the game runs;
    // the caller asks only once no other copy runs and the command line holds, as a run that
    // never starts must leave an old capture as it was.
    s.capture = WavCapture::Create(options.captureFile);
    if (!s.capture) return "cannot write the audio file " + options.captureFile + ": " + std::strerror(errno);
    if (!s.closeAtExit) {
        s.closeAtExit = true;
        std::atexit(FinishCaptureAtExit);
    }
    return std::nullopt;
}

SoundDevice* OpenSoundDevice() {
    SoundOutputState& s = Output();
    std::lock_guard lock(s.mutex);
    if (!s.device) s.device = std::make_unique<MixerDevice>(s.options, std::move(s.capture), s.originTick);
    s.opened = true;
    return s.device.get();
}

SoundDevice* CurrentSoundDevice() {
    SoundOutputState& s = Output();
    std::lock_guard lock(s.mutex);
    return s.device.get();
}

void CloseSoundDevice() {
    std::unique_ptr<MixerDevice> closing;
    {
        SoundOutputState& s = Output();
        std::lock_guard lock(s.mutex);
        closing = std::move(s.device);
    }
}

}  // namespace platform
